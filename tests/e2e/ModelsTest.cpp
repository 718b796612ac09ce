#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsTypes.h"
#include "support/GameDir.h"
#include "support/Poll.h"
#include "support/DemoView.h"
#include "support/Process.h"
#include "support/ScreenShot.h"
#include "support/ScratchDir.h"
#include "support/Xvfb.h"

namespace {

// The crate's planks: strongly orange. The grass: green above red.
bool Orange(plat::Color c) { return Red(c) > Green(c) + 30 && Green(c) > Blue(c) + 20; }
bool DarkWood(plat::Color c) { return Red(c) < 170 && Red(c) > Green(c) + 20 && Green(c) >= Blue(c); }
bool SceneGrass(plat::Color c) { return Green(c) > Red(c) + 10 && Green(c) > Blue(c) + 20; }

// Share of the pixels in a square of half side r around where the ground
// point (x, y) shows that pass.
double Share(const Screen& s, float x, float y, int r, bool (*test)(plat::Color))
{
    const int cx = demo::GroundToScreenX(x), cy = demo::GroundToScreenY(y);
    return SharePixels(s, cx - r, cy - r, cx + r + 1, cy + r + 1, test);
}

TEST(ModelsTest, DemoScriptShowsItsModelsLitAndTexturedWhereItPlacesThem)
{
    XvfbServer x(640, 480);
    if (!x.Available()) GTEST_SKIP() << "Xvfb could not start";
    ScratchDir dir;
    std::filesystem::create_directory_symlink(kGameDir + "/Data", dir.Path() + "/Data");
    dir.Write("config.cfg", "screenWidth = 640\r\nscreenHeight = 480\r\nfullScreen = 0\r\nbloom = 0\r\n");
    dir.Write("Actions.cfg", "");

    TestProcess game({kProgram}, dir.Path(), GameEnvironment({x.DisplayEnv(), "-SDL_VIDEODRIVER"}));
    ASSERT_TRUE(game.WaitForOutput("Main loop started", 60)) << game.Output();
    int rc = 0;
    x.WindowGeometry("Vexmoor", &rc);
    ASSERT_EQ(rc, 0);

    // The crate stands at (−9, −5), 3 units across; the grass fills the rest.
    Screen shot;
    double crate = 0;
    PollUntil([&] {
        shot = GrabScreen(x);
        if (shot.width >= 640 && shot.height >= 480) crate = Share(shot, -9, -5, 12, Orange);
        return crate >= 0.5;
    }, 60);
    ASSERT_GE(shot.width, 640u);
    SaveShotIfAsked(shot, "VEXMOOR_SCREENSHOT");
    EXPECT_GT(crate, 0.5) << "no crate at its place";
    // Textured: the planks are framed and crossed by darker wood.
    EXPECT_GT(Share(shot, -9, -5, 30, DarkWood), 0.03) << "the crate shows no texture";
    // The ground is grass around it, and there is no crate far from it.
    EXPECT_GT(Share(shot, -3, -8, 10, SceneGrass), 0.5);
    EXPECT_LT(Share(shot, 4, 8, 10, Orange), 0.05);

    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(60), 0) << game.Output();
}

}  // namespace
