#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/ScratchDir.h"
#include "support/ScreenShot.h"
#include "support/Xvfb.h"

namespace {

const std::string kGameDir = VEXMOOR_GAME_DIR;
const std::string kProgram = kGameDir + "/vexmoor";

// The band along the top of every frame of the intro (tools/vexgen).
constexpr int kBandR = 0x20, kBandG = 0x40, kBandB = 0xa0;

bool InBand(plat::Color c)
{
    // The video's compression moves flat colours by a few steps.
    return std::abs(Blue(c) - kBandB) <= 10 && std::abs(Green(c) - kBandG) <= 10 && std::abs(Red(c) - kBandR) <= 10;
}

bool NotBlack(plat::Color c) { return Red(c) + Green(c) + Blue(c) > 60; }

// The pixels of the screen in the band's colour and the box around them.
struct Band {
    int count = 0;
    int left = std::numeric_limits<int>::max(), top = std::numeric_limits<int>::max(), right = -1, bottom = -1;
};

Band FindBand(const Screen& screen)
{
    Band band;
    for (std::uint32_t y = 0; y < screen.height; ++y)
        for (std::uint32_t x = 0; x < screen.width; ++x) {
            if (!InBand(screen.At(x, y))) continue;
            ++band.count;
            band.left = std::min(band.left, static_cast<int>(x));
            band.right = std::max(band.right, static_cast<int>(x));
            band.top = std::min(band.top, static_cast<int>(y));
            band.bottom = std::max(band.bottom, static_cast<int>(y));
        }
    return band;
}

// Polls the screen until the band shows (or stops showing); the last shot.
Screen WaitForBand(const XvfbServer& x, bool shown, double seconds)
{
    Screen shot;
    for (int i = 0; i < static_cast<int>(seconds * 5); ++i) {
        shot = GrabScreen(x);
        const int count = FindBand(shot).count;
        if (!shot.Empty() && (shown ? count > 20000 : count == 0)) break;
        usleep(200000);
    }
    return shot;
}

class VideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_x.Available()) GTEST_SKIP() << "Xvfb could not start";
        std::filesystem::create_directory_symlink(kGameDir + "/Data", m_dir.Path() + "/Data");
        m_dir.Write("config.cfg", "screenWidth = 800\r\nscreenHeight = 600\r\nbloom = 1\r\n");
        m_dir.Write("Actions.cfg", "fire;Fire;mlb\r\n");
        StartGame();
    }
    void TearDown() override { StopGame(); }

    void StartGame()
    {
        m_game = std::make_unique<TestProcess>(std::vector<std::string>{kProgram}, m_dir.Path(),
                                               GameEnvironment({m_x.DisplayEnv(), "-SDL_VIDEODRIVER",
                                                                "ALSOFT_DRIVERS=null"}));
        ASSERT_TRUE(m_game->WaitForOutput("Main loop started", 60)) << m_game->Output();
        int rc = 0;
        m_x.WindowGeometry("Vexmoor", &rc);
        ASSERT_EQ(rc, 0);
    }
    void StopGame()
    {
        if (!m_game) return;
        m_game->Signal(SIGTERM);
        EXPECT_EQ(m_game->Wait(60), 0) << m_game->Output();
        m_game.reset();
    }
    // xdotool on the game's window, "%1" in args.
    void XDoTool(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"search", "--name", "^Vexmoor$"});
        m_x.Xdotool(args);
    }

    XvfbServer m_x;
    ScratchDir m_dir;
    std::unique_ptr<TestProcess> m_game;
};

TEST_F(VideoTest, TheIntroPlaysAtStartThroughItsInterfaceAndEndsByItself)
{
    // The intro's interface stretches its one window, which shows the
    // "video" texture, over the 800 x 600 screen: the picture's band is its
    // top sixth, 100 rows of 800 pixels, and the rest of the picture (a dusk
    // sky over hills) fills the window under it.
    const Screen shot = WaitForBand(m_x, true, 10);
    SaveShotIfAsked(shot, "VEXMOOR_SCREENSHOT");
    const Band band = FindBand(shot);
    ASSERT_GT(band.count, 40000) << "no frame of the intro on screen";
    EXPECT_NEAR(band.right - band.left + 1, 800, 3);
    EXPECT_NEAR(band.bottom - band.top + 1, 100, 4);
    EXPECT_GT(SharePixels(shot, band.left, band.bottom + 10, band.right + 1, band.top + 590, NotBlack), 0.95);
    // Four seconds long: "video_end" reaches the main script, which stops it.
    EXPECT_EQ(FindBand(WaitForBand(m_x, false, 15)).count, 0) << "the intro did not end";
}

TEST_F(VideoTest, AKeyOrAClickSkipsTheIntro)
{
    for (const char* way : {"key", "click"}) {
        SCOPED_TRACE(way);
        if (std::string(way) == "click") {
            // Again from the start: a second run of the game.
            StopGame();
            StartGame();
        }
        ASSERT_GT(FindBand(WaitForBand(m_x, true, 10)).count, 20000);
        XDoTool({"windowactivate", "--sync"});
        if (std::string(way) == "key")
            XDoTool({"key", "--window", "%1", "space"});
        else
            XDoTool({"mousemove", "--window", "%1", "400", "300", "click", "1"});
        EXPECT_EQ(FindBand(WaitForBand(m_x, false, 6.0)).count, 0) << "still showing after the " << way;
    }
}

}  // namespace
