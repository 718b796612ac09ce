// vexgen: writes the generated binary demo assets into a Data folder.
#include <cstdio>

#include "BlastAssets.h"
#include "Scores.h"
#include "ParticleTextures.h"
#include "DemoModels.h"
#include "IntroVideo.h"
#include "DemoAnimations.h"
#include "EnemyModels.h"
#include "LevelAssets.h"
#include "SoundAssets.h"
#include "Textures.h"
#include "MenuAssets.h"
#include "HudAssets.h"
#include "LevelPlayAssets.h"
#include "JeepWeapons.h"
#include "WeaponAssets.h"

// Writes every generated asset group into the Data folder given as the only argument, and exits
// with 2 after printing usage when the argument count is wrong. Each writer is called before the
// `&& ok` test, so a failure does not skip the writers after it. The exit code is 0 only if every
// writer succeeded, otherwise 1.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vexgen <Data folder>\n");
        return 2;
    }
    bool ok = true;
    ok = WriteSoundAssets(argv[1]) && ok;
    ok = WriteTextures(argv[1]) && ok;
    ok = WriteDefaultScores(argv[1]) && ok;
    ok = WriteParticleTextures(argv[1]) && ok;
    ok = WriteDemoModels(argv[1]) && ok;
    ok = WriteIntroVideo(argv[1]) && ok;
    ok = WriteDemoAnimations(argv[1]) && ok;
    ok = WriteEnemyModels(argv[1]) && ok;
    ok = WriteLevelAssets(argv[1]) && ok;
    ok = WriteMenuAssets(argv[1]) && ok;
    ok = WriteHudAssets(argv[1]) && ok;
    ok = WriteLevelPlayAssets(argv[1]) && ok;
    ok = WriteJeepWeaponTextures(argv[1]) && ok;
    ok = WriteWeaponAssets(argv[1]) && ok;
    ok = WriteBlastAssets(argv[1]) && ok;
    return ok ? 0 : 1;
}
