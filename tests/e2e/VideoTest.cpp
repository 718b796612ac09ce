#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "IntroVideo.h"
#include "platform/video/VideoWriter.h"
#include "support/GameDir.h"
#include "support/Process.h"
#include "support/RunningGame.h"
#include "support/ScratchDir.h"
#include "support/ScreenShot.h"
#include "support/Xvfb.h"

namespace {

// The band along the top of every frame of the intro (tools/vexgen).
constexpr int kBandR = (kIntroBandColour >> 16) & 0xff, kBandG = (kIntroBandColour >> 8) & 0xff,
              kBandB = kIntroBandColour & 0xff;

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

// Grabs the screen until the band shows (or stops showing), for as long as
// the clock allows however slow each grab is; the last shot.
Screen WaitForBand(const XvfbServer& x, bool shown, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Screen shot;
    do {
        shot = GrabScreen(x);
        const int count = FindBand(shot).count;
        if (!shot.Empty() && (shown ? count > 20000 : count == 0)) break;
        usleep(100000);
    } while (std::chrono::steady_clock::now() < end);
    return shot;
}

// An intro of the shipped one's size and band, with a dusk colour under the
// band, that lasts long enough to be seen by grabs of a loaded machine,
// which may take seconds each (the shipped one plays for four).
void WriteIntro(const std::string& path, int seconds)
{
    plat::VideoSource source;
    source.width = kIntroWidth;
    source.height = kIntroHeight;
    source.framesPerSecond = 5;
    source.frameCount = 5 * seconds;
    source.drawFrame = [](int, std::uint32_t* pixels) {
        for (int y = 0; y < kIntroHeight; ++y)
            std::fill(pixels + y * kIntroWidth, pixels + (y + 1) * kIntroWidth,
                      y < kIntroBandHeight ? kIntroBandColour : 0xff8a5a6eu);
    };
    std::string detail;
    ASSERT_TRUE(plat::WriteVideo(path, source, detail)) << detail;
}

// A short intro of any size whose top row is the band: three frames.
void WriteSmallIntro(const std::string& path, int width, int height)
{
    plat::VideoSource source;
    source.width = width;
    source.height = height;
    source.framesPerSecond = 5;
    source.frameCount = 3;
    source.drawFrame = [=](int, std::uint32_t* pixels) {
        std::fill(pixels, pixels + width, kIntroBandColour);
        std::fill(pixels + width, pixels + width * height, 0xff8a5a6eu);
    };
    std::string detail;
    ASSERT_TRUE(plat::WriteVideo(path, source, detail)) << detail;
}

class VideoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_x.Available()) GTEST_SKIP() << "Xvfb could not start";
        m_dir.LinkFolder(kGameDir + "/Data", "Data", {"Video"});
        m_dir.Write("config.cfg", "screenWidth = 800\r\nscreenHeight = 600\r\nbloom = 1\r\n");
        m_dir.Write("Actions.cfg", "fire;Fire;mlb\r\n");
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

    // As large as the game's window, so that each grab is no larger.
    XvfbServer m_x{800, 600};
    ScratchDir m_dir;
    std::unique_ptr<TestProcess> m_game;
};

TEST_F(VideoTest, TheIntroPlaysAtStartThroughItsInterfaceAndEndsByItself)
{
    WriteIntro(m_dir.Path() + "/Data/Video/intro.avi", 6);
    StartGame();
    // The intro's interface stretches its one window, which shows the
    // "video" texture, over the 800 x 600 screen: the picture's band is its
    // top sixth, 100 rows of 800 pixels, and the rest of the picture fills
    // the window under it.
    const Screen shot = WaitForBand(m_x, true, 60);
    SaveShotIfAsked(shot, "VEXMOOR_SCREENSHOT");
    const Band band = FindBand(shot);
    ASSERT_GT(band.count, 40000) << "no frame of the intro on screen";
    EXPECT_NEAR(band.right - band.left + 1, 800, 3);
    EXPECT_NEAR(band.bottom - band.top + 1, 100, 4);
    EXPECT_GT(SharePixels(shot, band.left, band.bottom + 10, band.right + 1, band.top + 590, NotBlack), 0.95);
    // Six seconds long: "video_end" reaches the main script, which stops it.
    EXPECT_EQ(FindBand(WaitForBand(m_x, false, 6 + 60)).count, 0) << "the intro did not end";
}

TEST_F(VideoTest, AKeyOrAClickSkipsTheIntro)
{
    // Long enough that only the skip ends it while the test looks.
    WriteIntro(m_dir.Path() + "/Data/Video/intro.avi", 300);
    for (const char* way : {"key", "click"}) {
        SCOPED_TRACE(way);
        // From the start: a run of the game for each way.
        StopGame();
        StartGame();
        ASSERT_GT(FindBand(WaitForBand(m_x, true, 60)).count, 20000);
        XDoTool({"windowactivate", "--sync"});
        if (std::string(way) == "key")
            XDoTool({"key", "--window", "%1", "space"});
        else
            XDoTool({"mousemove", "--window", "%1", "400", "300", "click", "1"});
        EXPECT_EQ(FindBand(WaitForBand(m_x, false, 60)).count, 0) << "still showing after the " << way;
    }
}

// Frames the scaler once wrote past the end of: a script plays each video
// in turn through the intro's interface, hears each end and then ends the
// game, which exits as usual.
TEST(VideoSizesTest, VideosOfTinyAndOddSizesPlayToTheirEnd)
{
    RunningGame game(RunningGame::Display::Offscreen, RunningGame::Content::Own);
    game.LinkData({"Scripts", "Video"});
    std::string names, expected;
    for (const auto& [width, height] : {std::pair{2, 2}, std::pair{17, 3}, std::pair{318, 240}}) {
        const std::string name = std::to_string(width) + "x" + std::to_string(height) + ".avi";
        ASSERT_NO_FATAL_FAILURE(WriteSmallIntro(game.Folder() + "/Data/Video/" + name, width, height));
        names += "'" + name + "', ";
        expected += name + "\n";
    }
    game.Write("Data/Scripts/main.lua",
               "local face = CreateInterface('intro', 0)\n"
               "ActivateInterface(face)\n"
               "for _, name in ipairs({" + names + "}) do\n"
               "  PlayVideo(name)\n"
               "  local ended = false\n"
               "  while not ended do\n"
               "    while SetNextCommand(globalObject) do\n"
               "      if GetCurrentCommand(globalObject) == 'video_end' then ended = true end\n"
               "    end\n"
               "    Update()\n"
               "  end\n"
               "  StopVideo()\n"
               "  local out = io.open('ended.txt', 'a') out:write(name, '\\n') out:close()\n"
               "end\n"
               "DeactivateInterface(face) Release(face) KillAllTasks()\n"
               "Update()\n");
    game.Start();
    EXPECT_EQ(game.Wait(180), 0) << game.Output();
    EXPECT_EQ(game.Exists("ended.txt") ? game.Read("ended.txt") : "", expected) << game.Output();
    EXPECT_EQ(game.Output().find("Sanitizer"), std::string::npos) << game.Output();
}

}  // namespace
