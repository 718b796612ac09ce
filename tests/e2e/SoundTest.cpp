#include <gtest/gtest.h>

#include <signal.h>

#include "support/RunningGame.h"

namespace {

// A machine without a sound device: the audio manager reports it once and
// the game starts, runs and shuts down silently.
TEST(SoundTest, WithoutASoundDeviceTheGameRunsAndShutsDownCleanly)
{
    RunningGame game;
    game.Start({"ALSOFT_DRIVERS=no-such-device"});
    ASSERT_TRUE(game.WaitFor("Main loop started", 60)) << game.Output();
    EXPECT_NE(game.Output().find("DXError if Sound\\NAudio"), std::string::npos) << game.Output();
    EXPECT_EQ(game.Stop(SIGTERM), 0) << game.Output();
    EXPECT_NE(game.Output().find("Shutdown complete"), std::string::npos) << game.Output();
}

}  // namespace
