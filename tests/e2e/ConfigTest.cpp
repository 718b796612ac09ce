/*
 * Runs the game under X with a config holding a width and an unknown key, checks the window takes
 * that width, then stops it with SIGTERM and checks the config it writes back.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include "support/RunningGame.h"

namespace {

TEST(ConfigTest, WindowTakesTheConfiguredWidthAndTheFileIsWrittenBack)
{
    RunningGame game(RunningGame::Display::X);
    if (!game.Available()) GTEST_SKIP() << "Xvfb could not start";
    game.Write("config.cfg", "screenWidth = 800\r\nnotASetting = 1\r\n");
    game.Write("Actions.cfg", "");

    game.Start();
    ASSERT_TRUE(game.WaitFor("Main loop started")) << game.Output();
    int rc = 0;
    const std::string geometry = game.X().WindowGeometry("Vexmoor", &rc);
    EXPECT_EQ(rc, 0) << geometry;
    EXPECT_NE(geometry.find("Geometry: 800x480"), std::string::npos) << geometry;
    EXPECT_EQ(game.Stop(SIGTERM), 0) << game.Output();

    const std::string written = game.Read("config.cfg");
    // rfind from position 0 only matches at the start, so fullScreen must be the file's first
    // line.
    EXPECT_EQ(written.rfind("fullScreen = 0\r\n", 0), 0u) << written;
    EXPECT_NE(written.find("\r\nscreenWidth = 800\r\n"), std::string::npos) << written;
    // The unknown key is dropped when the file is written back.
    EXPECT_EQ(written.find("notASetting"), std::string::npos) << written;
}

}  // namespace
