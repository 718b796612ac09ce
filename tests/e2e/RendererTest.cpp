#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/ScratchDir.h"
#include "support/Xvfb.h"

namespace {

const std::string kGameDir = VEXMOOR_GAME_DIR;
const std::string kProgram = kGameDir + "/vexmoor";

std::uint32_t BigEndian(const std::vector<unsigned char>& b, std::size_t at)
{
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

// Pixels of the screen of pure blue, the statistics text's colour, from
// an xwd dump of the root window.
int BluePixels(const XvfbServer& x)
{
    int rc = 0;
    const std::string dump = RunAndCapture({"env", x.DisplayEnv(), "xwd", "-root", "-silent"}, &rc);
    const std::vector<unsigned char> b(dump.begin(), dump.end());
    if (rc != 0 || b.size() < 100) {
        std::fprintf(stderr, "xwd: exit %d, %zu bytes\n", rc, b.size());
        return -1;
    }
    const std::uint32_t headerSize = BigEndian(b, 0), width = BigEndian(b, 16), height = BigEndian(b, 20);
    const std::uint32_t bitsPerPixel = BigEndian(b, 44), bytesPerLine = BigEndian(b, 48), colours = BigEndian(b, 76);
    const std::size_t start = headerSize + colours * 12;
    if ((bitsPerPixel != 32 && bitsPerPixel != 24) || b.size() < start + std::size_t(bytesPerLine) * height) {
        std::fprintf(stderr, "xwd: %u bits, %zu bytes\n", bitsPerPixel, b.size());
        return -1;
    }
    int count = 0;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t px = 0; px < width; ++px) {
            const unsigned char* p = &b[start + y * bytesPerLine + px * (bitsPerPixel / 8)];
            // Little-endian dumps: blue, green, red.
            if (p[0] == 0xff && p[1] == 0 && p[2] == 0) ++count;
        }
    return count;
}

TEST(RendererTest, PresentsStatisticsSurvivesMinimiseAndWritesTheLoweredAnisotropyBack)
{
    XvfbServer x;
    if (!x.Available()) GTEST_SKIP() << "Xvfb could not start";
    ScratchDir dir;
    std::filesystem::create_directory_symlink(kGameDir + "/Data", dir.Path() + "/Data");
    dir.Write("config.cfg", "statistic = 1\r\naniso = 4096\r\n");
    dir.Write("Actions.cfg", "");

    TestProcess game({kProgram}, dir.Path(), GameEnvironment({x.DisplayEnv(), "-SDL_VIDEODRIVER"}));
    ASSERT_TRUE(game.WaitForOutput("Main loop started", 60)) << game.Output();
    int rc = 0;
    x.WindowGeometry("Vexmoor", &rc);
    ASSERT_EQ(rc, 0);
    int blue = 0;
    for (int i = 0; i < 40 && blue <= 0; ++i) {
        usleep(250000);
        blue = BluePixels(x);
    }
    EXPECT_GT(blue, 50) << "no statistics text on screen";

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
    for (int i = 0; i < 40 && after <= 0; ++i) {
        usleep(250000);
        after = BluePixels(x);
    }
    EXPECT_GT(after, 50) << "no frames after the restore";

    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(60), 0) << game.Output();
    const std::string written = dir.Read("config.cfg");
    const std::size_t at = written.find("aniso = ");
    ASSERT_NE(at, std::string::npos) << written;
    const int aniso = std::stoi(written.substr(at + 8));
    EXPECT_GE(aniso, 1);
    EXPECT_LT(aniso, 4096);
}

}  // namespace
