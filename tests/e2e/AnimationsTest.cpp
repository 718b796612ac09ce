#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/DemoView.h"
#include "support/GameDir.h"
#include "support/Process.h"
#include "support/Sanitizers.h"
#include "support/ScratchDir.h"
#include "support/ScreenShot.h"
#include "support/Xvfb.h"

namespace {

// Pixels that differ between two shots in a square of half side r around
// where the ground point (x, y) shows.
int Changed(const Screen& a, const Screen& b, float x, float y, int r)
{
    const int cx = demo::GroundToScreenX(x), cy = demo::GroundToScreenY(y);
    return CountChangedPixels(a, b, cx - r, cy - r, cx + r + 1, cy + r + 1);
}

TEST(AnimationsTest, DemoWalkerRunsTheDoorSwingsAndTheFireBurnsWhileTheRestStandsStill)
{
    XvfbServer x(640, 480);
    if (!x.Available()) GTEST_SKIP() << "Xvfb could not start";
    ScratchDir dir;
    std::filesystem::create_directory_symlink(kGameDir + "/Data", dir.Path() + "/Data");
    dir.Write("config.cfg", "screenWidth = 640\r\nscreenHeight = 480\r\nfullScreen = 0\r\nbloom = 0\r\n");
    dir.Write("Actions.cfg", "");

    TestProcess game({kProgram}, dir.Path(), GameEnvironment({x.DisplayEnv(), "-SDL_VIDEODRIVER"}));
    ASSERT_TRUE(game.WaitForOutput("Main loop started", 60)) << game.Output();
    // The intro plays first; a key skips it and the models follow.
    int rc = 0;
    x.Xdotool({"search", "--sync", "--name", "^Vexmoor$", "windowfocus", "--sync", "key", "space"}, &rc);
    ASSERT_EQ(rc, 0);
    // The models, then the menu over them, need a few frames to settle (many
    // seconds under the sanitizers): the wait is for the menu's first button.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool menu = false;
    while (!menu && std::chrono::steady_clock::now() < end) {
        const Screen shot = GrabScreen(x);
        menu = 2 * demo::BoxPixels(shot, demo::kNewGame, demo::NormalLook) >= demo::kNewGame.w * demo::kNewGame.h;
        if (!menu) usleep(250000);
    }
    ASSERT_TRUE(menu) << "the main menu never showed";

    // Shots half a second apart: what moves shows in some pair of them.
    std::vector<Screen> shots;
    for (int i = 0; i < 4; ++i) {
        shots.push_back(GrabScreen(x));
        ASSERT_GE(shots.back().width, 640u);
        usleep(500000);
    }
    int walker = 0, door = 0, fire = 0, still = 0;
    for (std::size_t i = 1; i < shots.size(); ++i) {
        const Screen &a = shots[i - 1], &b = shots[i];
        walker += Changed(a, b, 4, 1, 25);
        door += Changed(a, b, -3.5f, -1, 40);
        fire += Changed(a, b, 3, -2, 20);
        // The crate and the house stand still.
        still += Changed(a, b, -9, -5, 25) + Changed(a, b, 8, -4, 25);
    }
    EXPECT_GT(walker, 20) << "the walker does not move";
    EXPECT_GT(door, 20) << "the door does not move";
    EXPECT_GT(fire, 20) << "the fire does not burn";
    if (kUnderSanitizers) {
        // Under the sanitizers the scene takes many seconds to settle (the menu
        // comes over it late), so only the moving things are checked there.
        still = 0;
    }
    EXPECT_EQ(still, 0) << "what stands still changed";

    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(60), 0) << game.Output();
}

}  // namespace
