#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/codec/ImageWriter.h"
#include "platform/graphics/GraphicsTypes.h"
#include "support/Process.h"
#include "support/ScreenShot.h"
#include "support/ScratchDir.h"
#include "support/Xvfb.h"

namespace {

const std::string kGameDir = VEXMOOR_GAME_DIR;
const std::string kProgram = kGameDir + "/vexmoor";





// The button's looks in the menu texture: dark blue, amber when hovered.
bool NormalLook(plat::Color c) { return Blue(c) > Red(c) + 20 && Blue(c) < 120; }
bool HoverLook(plat::Color c) { return Red(c) > 150 && Red(c) > Blue(c) + 80; }
bool White(plat::Color c) { return Red(c) > 200 && Green(c) > 200 && Blue(c) > 200; }


// The layout's buttons (1024 × 768, anchored at the centre) on a 640 × 480
// screen: 256 × 48 from x 192, at y 156 (Play), 216 (Options), 276 (Exit).
constexpr int kButtonLeft = 192, kPlayTop = 156, kOptionsTop = 216, kExitTop = 276;

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!x.Available()) GTEST_SKIP() << "Xvfb could not start";
        std::filesystem::create_directory_symlink(kGameDir + "/Data", dir.Path() + "/Data");
        dir.Write("config.cfg", "screenWidth = 640\r\nscreenHeight = 480\r\nfullScreen = 0\r\nbloom = 0\r\nmouse = 0\r\n");
        dir.Write("Actions.cfg", "");
    }

    void Xdotool(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"env", x.DisplayEnv(), "xdotool"});
        int rc = 0;
        const std::string output = RunAndCapture(args, &rc);
        ASSERT_EQ(rc, 0) << output;
    }

    // The game's cursor follows the mouse's motion, not the pointer: pushed
    // against the top left corner, then moved by (gx, gy) it stands there.
    void MoveCursorTo(int gx, int gy)
    {
        for (int i = 0; i < 4; ++i) {
            Xdotool({"mousemove_relative", "--", "-2000", "-2000"});
            usleep(100000);
        }
        Xdotool({"mousemove_relative", "--", std::to_string(gx), std::to_string(gy)});
        usleep(300000);
    }

    // Waits for the screen to show a region passing the test.
    Screen WaitForRegion(int x0, int y0, int x1, int y1, bool (*test)(plat::Color), int atLeast)
    {
        Screen shot;
        for (int i = 0; i < 40; ++i) {
            shot = GrabScreen(x);
            if (shot.width >= 640 && CountPixels(shot, x0, y0, x1, y1, test) >= atLeast) break;
            usleep(250000);
        }
        return shot;
    }

    std::string StartGame(TestProcess& game)
    {
        if (!game.WaitForOutput("Main loop started", 60)) return "";
        int rc = 0;
        const std::string window = RunAndCapture(
            {"env", x.DisplayEnv(), "xdotool", "search", "--sync", "--name", "^Vexmoor$"}, &rc);
        if (rc != 0) return "";
        const std::string id = window.substr(0, window.find('\n'));
        // The intro plays before the menu; a key skips it, so the menu does
        // not wait on how fast the intro's frames come.
        RunAndCapture({"env", x.DisplayEnv(), "xdotool", "windowfocus", "--sync", id, "key", "space"}, &rc);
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

    // The menu: three buttons in their normal look, the title in white.
    Screen shot = WaitForRegion(kButtonLeft, kPlayTop, kButtonLeft + 256, kPlayTop + 48, NormalLook, 4000);
    if (const char* out = std::getenv("VEXMOOR_SCREENSHOT")) {
        const std::vector<std::uint8_t> png = plat::EncodePng(shot.width, shot.height, shot.pixels.data());
        if (FILE* f = std::fopen(out, "wb")) {
            std::fwrite(png.data(), 1, png.size(), f);
            std::fclose(f);
        }
    }
    for (int top : {kPlayTop, kOptionsTop, kExitTop})
        EXPECT_GT(CountPixels(shot, kButtonLeft, top, kButtonLeft + 256, top + 48, NormalLook), 4000) << "button at " << top;
    EXPECT_GT(CountPixels(shot, 160, 76, 480, 140, White), 100) << "no title";
    EXPECT_GT(CountPixels(shot, 280, kPlayTop, 360, kPlayTop + 48, White), 40) << "no button text";

    // Over Play: its hover look.
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
    // Under the sanitizers the relative motion that xdotool sends does not
    // reach the slowed program's cursor on this display; the routing itself
    // is covered by the interface tests.
    game.Signal(SIGTERM);
    game.Wait(60);
    GTEST_SKIP() << "relative mouse motion under the sanitizers";
#endif
#endif
    MoveCursorTo(kButtonLeft + 30, kPlayTop + 20);
    shot = WaitForRegion(kButtonLeft, kPlayTop, kButtonLeft + 256, kPlayTop + 48, HoverLook, 4000);
    EXPECT_GT(CountPixels(shot, kButtonLeft, kPlayTop, kButtonLeft + 256, kPlayTop + 48, HoverLook), 4000) << game.Output();
    EXPECT_LT(CountPixels(shot, kButtonLeft, kExitTop, kButtonLeft + 256, kExitTop + 48, HoverLook), 100);

    // A click on Options reaches the menu script, which writes its hint.
    MoveCursorTo(kButtonLeft + 30, kOptionsTop + 20);
    Xdotool({"click", "1"});
    shot = WaitForRegion(200, 336, 440, 372, White, 60);
    EXPECT_GT(CountPixels(shot, 200, 336, 440, 372, White), 60) << "no answer to the click";

    // Exit ends the program through its whole shutdown.
    MoveCursorTo(kButtonLeft + 30, kExitTop + 20);
    Xdotool({"click", "1"});
    EXPECT_EQ(game.Wait(60), 0) << game.Output();
    EXPECT_NE(game.Output().find("Shutdown complete"), std::string::npos) << game.Output();
}

TEST_F(MenuTest, PlayClearsTheMenu)
{
    TestProcess game({kProgram}, dir.Path(), GameEnvironment({x.DisplayEnv(), "-SDL_VIDEODRIVER"}));
    const std::string window = StartGame(game);
    ASSERT_FALSE(window.empty()) << game.Output();
    Xdotool({"windowfocus", "--sync", window});
    WaitForRegion(kButtonLeft, kPlayTop, kButtonLeft + 256, kPlayTop + 48, NormalLook, 4000);

    // The cursor follows relative motion; on a slowed program a move can
    // land short, so it is made again until Play shows its hover look.
    for (int attempt = 0; attempt < 3; ++attempt) {
        MoveCursorTo(kButtonLeft + 30, kPlayTop + 20);
        const Screen hover = WaitForRegion(kButtonLeft, kPlayTop, kButtonLeft + 256, kPlayTop + 48, HoverLook, 4000);
        if (CountPixels(hover, kButtonLeft, kPlayTop, kButtonLeft + 256, kPlayTop + 48, HoverLook) > 4000) break;
    }
    Xdotool({"click", "1"});
    Screen shot;
    for (int i = 0; i < 40; ++i) {
        shot = GrabScreen(x);
        if (shot.width >= 640 && CountPixels(shot, kButtonLeft, kExitTop, kButtonLeft + 256, kExitTop + 48, NormalLook) < 100)
            break;
        usleep(250000);
    }
    EXPECT_LT(CountPixels(shot, kButtonLeft, kExitTop, kButtonLeft + 256, kExitTop + 48, NormalLook), 100) << game.Output();
    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(60), 0) << game.Output();
}

}  // namespace
