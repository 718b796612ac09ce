/*
 * Starts the game on an X display with the statistics text on and an anisotropy of 4096 asked for.
 * It checks, in order, that pure-blue text is drawn, that it is drawn again after the window is
 * hidden and restored, and that the anisotropy written back at the quit is lowered but still at
 * least 1.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/Poll.h"
#include "support/RunningGame.h"

namespace {

// Pixels of the screen of pure blue, the statistics text's colour.
int BluePixels(const XvfbServer& x)
{
    return x.CountScreenPixels(0x0000ff);
}

TEST(RendererTest, PresentsStatisticsSurvivesMinimiseAndWritesTheLoweredAnisotropyBack)
{
    RunningGame game(RunningGame::Display::X);
    if (!game.Available()) GTEST_SKIP() << "Xvfb could not start";
    const XvfbServer& x = game.X();
    game.Write("config.cfg", "statistic = 1\r\naniso = 4096\r\n");
    game.Write("Actions.cfg", "");

    game.Start();
    ASSERT_TRUE(game.WaitFor("Main loop started", 60)) << game.Output();
    int rc = 0;
    x.WindowGeometry("Vexmoor", &rc);
    ASSERT_EQ(rc, 0);
    int blue = 0;
    PollUntil([&] { return (blue = BluePixels(x)) > 0; }, 60);
    EXPECT_GT(blue, 50) << "no statistics text on screen";

    // Runs xdotool on the test's own display against the window titled exactly Vexmoor; what it
    // prints is not looked at.
    auto xdotool = [&](const std::string& action) {
        RunAndCapture({"env", x.DisplayEnv(), "xdotool", "search", "--name", "^Vexmoor$", action});
    };
    xdotool("windowminimize");
    xdotool("windowunmap");
    usleep(300000);
    xdotool("windowmap");
    xdotool("windowactivate");
    xdotool("windowfocus");
    int after = 0;
    PollUntil([&] { return (after = BluePixels(x)) > 0; }, 60);
    EXPECT_GT(after, 50) << "no frames after the restore";

    EXPECT_EQ(game.Stop(SIGTERM), 0) << game.Output();
    const std::string written = game.Read("config.cfg");
    const std::size_t at = written.find("aniso = ");
    ASSERT_NE(at, std::string::npos) << written;
    // The number follows the eight characters of "aniso = ", and std::stoi stops at the line's
    // \r\n, so "aniso = 16\r\n" gives 16.
    const int aniso = std::stoi(written.substr(at + 8));
    EXPECT_GE(aniso, 1);
    EXPECT_LT(aniso, 4096);
}

}  // namespace
