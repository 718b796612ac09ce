#include <gtest/gtest.h>

#include <signal.h>

#include "support/Process.h"

namespace {

const std::string kGameDir = VEXMOOR_GAME_DIR;
const std::string kProgram = kGameDir + "/vexmoor";

// A machine without a sound device: the audio manager reports it once and
// the game starts, runs and shuts down silently.
TEST(SoundTest, WithoutASoundDeviceTheGameRunsAndShutsDownCleanly)
{
    TestProcess game({kProgram}, kGameDir,
                     GameEnvironment({"SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=no-such-device"}));
    ASSERT_TRUE(game.WaitForOutput("Main loop started", 30)) << game.Output();
    EXPECT_NE(game.Output().find("DXError if Sound\\NAudio"), std::string::npos) << game.Output();
    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(30), 0) << game.Output();
    EXPECT_NE(game.Output().find("Shutdown complete"), std::string::npos) << game.Output();
}

}  // namespace
