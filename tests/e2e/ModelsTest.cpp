#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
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





// The crate's planks: strongly orange. The grass: green above red.
bool Orange(plat::Color c) { return Red(c) > Green(c) + 30 && Green(c) > Blue(c) + 20; }
bool DarkWood(plat::Color c) { return Red(c) < 170 && Red(c) > Green(c) + 20 && Green(c) >= Blue(c); }
bool Grass(plat::Color c) { return Green(c) > Red(c) + 10 && Green(c) > Blue(c) + 20; }

// Share of the pixels in a square of half side r around (cx, cy) that pass.
double Share(const Screen& s, int cx, int cy, int r, bool (*test)(plat::Color))
{
    int hits = 0, total = 0;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x) {
            if (x < 0 || y < 0 || x >= static_cast<int>(s.width) || y >= static_cast<int>(s.height)) continue;
            ++total;
            hits += test(s.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))) ? 1 : 0;
        }
    return total ? static_cast<double>(hits) / total : 0;
}

// The default camera: 120.5 units above the origin, 10° high, so that a
// point (x, y) on the ground shows at the centre plus (x, y) × scale.
int ScreenX(float x, int width, int height)
{
    return width / 2 + static_cast<int>(x * (height / 2.0f) / (120.5f * 0.08748866f));
}
int ScreenY(float y, int height)
{
    return height / 2 + static_cast<int>(y * (height / 2.0f) / (120.5f * 0.08748866f));
}

TEST(ModelsTest, DemoScriptShowsItsModelsLitAndTexturedWhereItPlacesThem)
{
    XvfbServer x(640, 480);
    if (!x.Available()) GTEST_SKIP() << "Xvfb could not start";
    ScratchDir dir;
    std::filesystem::create_directory_symlink(kGameDir + "/Data", dir.Path() + "/Data");
    dir.Write("config.cfg", "screenWidth = 640\r\nscreenHeight = 480\r\nfullScreen = 0\r\nbloom = 0\r\n");
    dir.Write("Actions.cfg", "");

    TestProcess game({kProgram}, dir.Path(), GameEnvironment({x.DisplayEnv(), "-SDL_VIDEODRIVER"}));
    ASSERT_TRUE(game.WaitForOutput("Main loop started", 60)) << game.Output();
    int rc = 0;
    x.WindowGeometry("Vexmoor", &rc);
    ASSERT_EQ(rc, 0);

    // The crate stands at (−9, −5), 3 units across; the grass fills the rest.
    const int crateX = ScreenX(-9, 640, 480), crateY = ScreenY(-5, 480);
    Screen shot;
    double crate = 0;
    for (int i = 0; i < 40 && crate < 0.5; ++i) {
        usleep(250000);
        shot = GrabScreen(x);
        if (shot.width >= 640 && shot.height >= 480) crate = Share(shot, crateX, crateY, 12, Orange);
    }
    ASSERT_GE(shot.width, 640u);
    if (const char* out = std::getenv("VEXMOOR_SCREENSHOT")) {
        const std::vector<std::uint8_t> png = plat::EncodePng(shot.width, shot.height, shot.pixels.data());
        if (FILE* f = std::fopen(out, "wb")) {
            std::fwrite(png.data(), 1, png.size(), f);
            std::fclose(f);
        }
    }
    EXPECT_GT(crate, 0.5) << "no crate at its place";
    // Textured: the planks are framed and crossed by darker wood.
    EXPECT_GT(Share(shot, crateX, crateY, 30, DarkWood), 0.03) << "the crate shows no texture";
    // The ground is grass around it, and there is no crate far from it.
    EXPECT_GT(Share(shot, ScreenX(-3, 640, 480), ScreenY(-8, 480), 10, Grass), 0.5);
    EXPECT_LT(Share(shot, ScreenX(4, 640, 480), ScreenY(8, 480), 10, Orange), 0.05);

    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(60), 0) << game.Output();
}

}  // namespace
