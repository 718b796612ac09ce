#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsTypes.h"
#include "support/DemoView.h"
#include "support/GameDir.h"
#include "support/Process.h"
#include "support/Sanitizers.h"
#include "support/ScratchDir.h"
#include "support/ScreenShot.h"
#include "support/Xvfb.h"

namespace {

using namespace demo;


bool White(plat::Color c) { return Red(c) > 200 && Green(c) > 200 && Blue(c) > 200; }

// The options' Keys and Back buttons, 200 × 40.
constexpr int kKeysLeft = 220, kKeysTop = 300, kBackTop = 360;

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!x.Available()) GTEST_SKIP() << "Xvfb could not start";
        std::filesystem::create_directory_symlink(kGameDir + "/Data", dir.Path() + "/Data");
        dir.Write("config.cfg", "screenWidth = 640\r\nscreenHeight = 480\r\nfullScreen = 0\r\nbloom = 0\r\nmouse = 0\r\n");
        dir.Write("Actions.cfg", "");
    }

    void Xdotool(const std::vector<std::string>& args)
    {
        int rc = 0;
        const std::string output = x.Xdotool(args, &rc);
        ASSERT_EQ(rc, 0) << output;
    }

    // Waits for a button to show a look over most of it.
    Screen WaitForButton(int top, bool (*look)(plat::Color), int tries = 240)
    {
        return WaitForRegion(x, kButtonLeft, top, kButtonRight, top + kButtonHeight, look, 4000, tries);
    }

    // Moves the cursor to (cx, cy) until the box there lights (a move can
    // land short on a busy machine: the corner and the step may reach the
    // game in one frame), then clicks.
    void HoverAndClick(const Box& b, int cx, int cy)
    {
        bool lit = false;
        for (int attempt = 0; attempt < 3 && !lit; ++attempt) {
            x.MoveCursorTo(cx, cy);
            const Screen shot = WaitForRegion(x, b.x, b.y, b.x + b.w, b.y + b.h, HoverLook, b.w * b.h / 2, 40);
            lit = BoxPixels(shot, b, HoverLook) * 2 >= b.w * b.h;
        }
        ASSERT_TRUE(lit) << "the button at " << b.x << ", " << b.y << " never lit";
        Xdotool({"click", "1"});
    }

    std::string StartGame(TestProcess& game)
    {
        if (!game.WaitForOutput("Main loop started", 60)) return "";
        const std::string id = x.WindowId("Vexmoor");
        if (id.empty()) return "";
        // The intro plays before the menu; a key skips it, so the menu does
        // not wait on how fast the intro's frames come.
        x.Xdotool({"windowfocus", "--sync", id, "key", "space"});
        return id;
    }

    XvfbServer x{640, 480};
    ScratchDir dir;
};

TEST_F(MenuTest, HoverClickAndExit)
{
    TestProcess game({kProgram}, dir.Path(), GameEnvironment({x.DisplayEnv(), "-SDL_VIDEODRIVER"}));
    const std::string window = StartGame(game);
    ASSERT_FALSE(window.empty()) << game.Output();
    Xdotool({"windowfocus", "--sync", window});

    // The menu: five buttons in their normal look (Continue stays hidden
    // until a game is under way, and the column closes up), the title in
    // white.
    Screen shot = WaitForButton(kNewTop, NormalLook);
    SaveShotIfAsked(shot, "VEXMOOR_SCREENSHOT");
    for (int top : {kNewTop, kLoadTop, kOptionsTop, kScoresTop, kExitTop})
        EXPECT_GT(ButtonPixels(shot, top, NormalLook), 4000) << "button at " << top;
    // No row stands empty: the title and New game are down in Continue's.
    EXPECT_LT(ButtonPixels(shot, kFirstRowTop, NormalLook), 4000) << "Continue shown before a game is under way";
    EXPECT_GT(CountPixels(shot, 160, 130, 480, 190, White), 100) << "no title over New game";
    EXPECT_GT(CountPixels(shot, 260, kNewTop, 380, kNewTop + 48, White), 40) << "no button text";

    // Over New game: its hover look.
    if (kUnderSanitizers) {
        // Under the sanitizers the relative motion that xdotool sends does not
        // reach the slowed program's cursor on this display; the routing itself
        // is covered by the interface tests.
        game.Signal(SIGTERM);
        game.Wait(60);
        GTEST_SKIP() << "relative mouse motion under the sanitizers";
    }
    x.MoveCursorTo(kButtonLeft + 30, kNewTop + 20);
    shot = WaitForButton(kNewTop, HoverLook);
    EXPECT_GT(ButtonPixels(shot, kNewTop, HoverLook), 4000) << game.Output();
    EXPECT_LT(ButtonPixels(shot, kExitTop, HoverLook), 100);

    // A click on Options reaches the menu script, and the options show;
    // their Back goes back.
    ASSERT_NO_FATAL_FAILURE(HoverAndClick(MenuButton(kOptionsTop), kButtonLeft + 60, kOptionsTop + 20));
    // Keys shows under the resting cursor, lit at once.
    shot = WaitForRegion(x, kKeysLeft, kKeysTop, kKeysLeft + 200, kKeysTop + 40, HoverLook, 4000);
    EXPECT_GT(CountPixels(shot, kKeysLeft, kKeysTop, kKeysLeft + 200, kKeysTop + 40, HoverLook), 4000)
        << "no options after the click, or the button under the cursor unlit";
    ASSERT_NO_FATAL_FAILURE(HoverAndClick(Box{kKeysLeft, kBackTop, 200, 40}, kKeysLeft + 30, kBackTop + 20));
    WaitForButton(kExitTop, NormalLook);

    // Exit ends the program through its whole shutdown.
    ASSERT_NO_FATAL_FAILURE(HoverAndClick(MenuButton(kExitTop), kButtonLeft + 30, kExitTop + 20));
    EXPECT_EQ(game.Wait(60), 0) << game.Output();
    EXPECT_NE(game.Output().find("Shutdown complete"), std::string::npos) << game.Output();
}

TEST_F(MenuTest, NewGameOpensTheShop)
{
    TestProcess game({kProgram}, dir.Path(), GameEnvironment({x.DisplayEnv(), "-SDL_VIDEODRIVER"}));
    const std::string window = StartGame(game);
    ASSERT_FALSE(window.empty()) << game.Output();
    Xdotool({"windowfocus", "--sync", window});
    WaitForButton(kNewTop, NormalLook);

    // The cursor follows relative motion; on a slowed program a move can
    // land short, so it is made again (each given some ten seconds) until
    // New game shows its hover look.
    bool hovered = false;
    for (int attempt = 0; attempt < 3 && !hovered; ++attempt) {
        x.MoveCursorTo(kButtonLeft + 30, kNewTop + 20);
        hovered = ButtonPixels(WaitForButton(kNewTop, HoverLook, 40), kNewTop, HoverLook) > 4000;
    }
    if (!hovered && kUnderSanitizers) {
        // As in the test above: there the motion may never reach the cursor.
        game.Signal(SIGTERM);
        game.Wait(60);
        GTEST_SKIP() << "relative mouse motion under the sanitizers";
    }
    Xdotool({"click", "1"});
    // The shop in its place: its Missions button where the menu had none,
    // and the menu's title gone.
    const Screen shot = WaitForRegion(x, kShopMissions.x, kShopMissions.y, kShopMissions.x + kShopMissions.w,
                                      kShopMissions.y + kShopMissions.h, NormalLook, 3000);
    EXPECT_GT(BoxPixels(shot, kShopMissions, NormalLook), 3000) << game.Output();
    EXPECT_LT(CountPixels(shot, 160, 72, 480, 136, HoverLook), 100) << "the menu's title still shows";
    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(60), 0) << game.Output();
}

}  // namespace
