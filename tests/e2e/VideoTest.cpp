#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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


// Pixels of the screen in the intro's band colour, from an xwd dump of the
// root window; -1 when the dump cannot be read.
int BandPixels(const XvfbServer& x)
{
    const Screen screen = GrabScreen(x);
    if (screen.Empty()) return -1;
    int count = 0;
    for (plat::Color c : screen.pixels) {
        // The video's compression moves flat colours by a few steps.
        if (std::abs(Blue(c) - kBandB) <= 10 && std::abs(Green(c) - kBandG) <= 10 && std::abs(Red(c) - kBandR) <= 10)
            ++count;
    }
    return count;
}

// Polls the screen until the band shows (or stops showing); the last count.
int WaitForBand(const XvfbServer& x, bool shown, double seconds)
{
    int count = -1;
    for (int i = 0; i < static_cast<int>(seconds * 5); ++i) {
        count = BandPixels(x);
        if (shown ? count > 20000 : count == 0) break;
        usleep(200000);
    }
    return count;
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
    void XDoTool(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {"env", m_x.DisplayEnv(), "xdotool", "search", "--name", "^Vexmoor$"};
        argv.insert(argv.end(), args.begin(), args.end());
        RunAndCapture(argv);
    }

    XvfbServer m_x;
    ScratchDir m_dir;
    std::unique_ptr<TestProcess> m_game;
};

TEST_F(VideoTest, TheIntroPlaysAtStartAndEndsByItself)
{
    // 800 x 600 shows the 320 x 240 intro whole: its band is the top sixth,
    // 100 rows of 800 pixels.
    EXPECT_GT(WaitForBand(m_x, true, 10), 40000) << "no frame of the intro on screen";
    // Four seconds long: "video_end" reaches the main script, which stops it.
    EXPECT_EQ(WaitForBand(m_x, false, 15), 0) << "the intro did not end";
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
        ASSERT_GT(WaitForBand(m_x, true, 10), 20000);
        XDoTool({"windowactivate", "--sync"});
        if (std::string(way) == "key")
            XDoTool({"key", "--window", "%1", "space"});
        else
            XDoTool({"mousemove", "--window", "%1", "400", "300", "click", "1"});
        EXPECT_EQ(WaitForBand(m_x, false, 6.0), 0) << "still showing after the " << way;
    }
}

}  // namespace
