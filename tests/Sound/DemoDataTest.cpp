/*
 * Switches the working directory to the generated game folder and opens audio there. It checks
 * that each named sound, each file loaded through the sound cache and each music track actually
 * loads. Afterwards it clears the named sounds, deletes the audio manager, collects garbage and
 * restores the old directory.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/CPManagedObject.h"
#include "Sound/CNAudio.h"
#include "Sound/CNSoundCache.h"
#include "Sound/CPMusic.h"
#include "support/SoundCapture.h"
#include "support/WaveOutput.h"

namespace {

// The generated game folder holds every sound the game asks for by name
// or by file, and the music tracks.
TEST(DemoDataTest, EverySoundAndTrackLoads)
{
    const auto oldDir = std::filesystem::current_path();
    // Sounds.dat and the sound file names are relative paths, so they resolve against this
    // directory.
    std::filesystem::current_path(VEXMOOR_GAME_DIR);
    auto* audio = new CNAudio();
    audio->Init(nullptr);
    for (const char* name : {"big_exp", "motor_high", "change_weapon", "undo_weapon", "explosion", "hit"}) {
        CPPtr<CNSound> sound = audio->GetSound(name);
        ASSERT_TRUE(sound) << name;
        EXPECT_NE(sound->GetBuffer(), nullptr) << name;
    }
    for (const char* file : {"fire_gun_flame.wav", "rocket2.wav", "rocket3.wav", "hmgun1.wav", "hmgun2.wav",
                             "hmgun3.wav", "plazma1.wav", "plazma2.wav", "plazma3.wav"})
        EXPECT_NE(g_soundCache->GetSound(file, false, false)->GetBuffer(), nullptr) << file;
    CPPtr<CPMusic> music = new CPMusic();
    for (const char* track : {"menu.wav", "level.wav"}) EXPECT_TRUE(music->Open(track, true)) << track;
    music = nullptr;
    audio->GetNamedSounds().Clear();
    delete audio;
    CPManagedObject::CollectGarbage();
    // The old directory is restored last so that later tests find their own files.
    std::filesystem::current_path(oldDir);
}

}  // namespace
