#include <gtest/gtest.h>

#include <signal.h>

#include "support/RunningGame.h"

namespace {

TEST(ShellTest, HeadlessRunClosesCleanly)
{
    RunningGame game;
    game.Start();
    ASSERT_TRUE(game.WaitFor("Main loop started", 30)) << game.Output();
    // SIGTERM reaches the program as the window's close message.
    EXPECT_EQ(game.Stop(SIGTERM), 0) << game.Output();
    EXPECT_NE(game.Output().find("Shutdown complete"), std::string::npos) << game.Output();
}

TEST(ShellTest, WindowUnderXHasTheTitleAndTheConfiguredSize)
{
    RunningGame game(RunningGame::Display::X);
    if (!game.Available()) GTEST_SKIP() << "Xvfb could not start";
    game.Start();
    ASSERT_TRUE(game.WaitFor("Main loop started", 30)) << game.Output();
    int rc = 0;
    const std::string geometry = game.X().WindowGeometry("Vexmoor", &rc);
    EXPECT_EQ(rc, 0) << geometry;
    EXPECT_NE(geometry.find("Geometry: 640x480"), std::string::npos) << geometry;
    EXPECT_EQ(game.Stop(SIGTERM), 0) << game.Output();
}

}  // namespace
