// The demo played for real: Play in the menu starts the first level with
// its display, W drives the car to its first checkpoint, Esc goes back to
// the menu and the program ends cleanly. A probe script beside the game's own writes the
// player's position every half second and the commands it hears.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsTypes.h"
#include "support/DemoView.h"
#include "support/Process.h"
#include "support/ScreenShot.h"
#include "support/ScratchDir.h"
#include "support/Xvfb.h"

namespace {

namespace fs = std::filesystem;

const std::string kGameDir = VEXMOOR_GAME_DIR;
const std::string kProgram = kGameDir + "/vexmoor";

using namespace demo;

// The grass of the terrain and of the minimap's picture.
bool Grass(plat::Color c) { return Green(c) > Red(c) + 15 && Green(c) > Blue(c) + 15; }
// The minimap's player arrow.
bool ArrowYellow(plat::Color c) { return Red(c) > 200 && Green(c) > 170 && Blue(c) < 110; }
// The display's panel: its light top edge, and the grey-blue of the light
// gun's icon on it.
bool PanelEdge(plat::Color c) { return Red(c) > 180 && Green(c) > 190 && Blue(c) > 200; }
bool GunIcon(plat::Color c) { return Blue(c) > Red(c) + 25 && Blue(c) > 150 && Green(c) > 130; }
// Anything that is neither grass nor the sandy road: the car, the flag.
bool NotGround(plat::Color c) { return !Grass(c) && !(Red(c) > Blue(c) + 30 && Green(c) > Blue(c) + 20); }

const char* const kProbe = R"(-- Writes the player's position every half second and what it hears.
local out = io.open("probe.txt", "w")
local t = 0
local running = true
while running do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    local params = {GetCurrentParams(globalObject)}
    out:write("cmd ", command, " ", table.concat(params, ","), "\n")
    if command == "release_all" then
      running = false
    end
  end
  t = t + GetDeltaTime()
  if t >= 0.5 then
    t = 0
    local x, y = GetPlayerPosition()
    if x then
      out:write(string.format("pos %.3f %.3f\n", x, y))
    end
  end
  out:flush()
  if running then
    Update()
  end
end
out:close()
)";

class DriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!x.Available()) GTEST_SKIP() << "Xvfb could not start";
        // The shipped Data, with the probe's model and script added to it.
        const std::string game = kGameDir + "/Data";
        dir.LinkFolder(game, "Data", {"Scripts", "Meshes"});
        dir.Write("Data/Scripts/list.dat", ReadWholeFile(game + "/Scripts/list.dat") + "probe t_level level main\n");
        dir.Write("Data/Scripts/main.lua", "ActivateObject(LoadRenderObject(\"probe.rdf\", 20), 100)\n" +
                                               ReadWholeFile(game + "/Scripts/main.lua"));
        dir.Write("Data/Scripts/probe.lua", kProbe);
        dir.Write("Data/Meshes/probe.rdf", "mesh = level1.msh\n[level1]\nscript = probe\n");
        dir.Write("config.cfg", "screenWidth = 640\r\nscreenHeight = 480\r\nfullScreen = 0\r\nbloom = 0\r\nmouse = 0\r\n");
        dir.Write("Actions.cfg", ReadWholeFile(game + "/Actions.cfg"));
    }

    std::string Probe() const { return dir.Exists("probe.txt") ? dir.Read("probe.txt") : ""; }

    // Waits until the probe's file holds the text.
    bool WaitForProbe(const std::string& text, double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Probe().find(text) != std::string::npos) return true;
            usleep(200000);
        }
        return false;
    }

    void Xdotool(const std::vector<std::string>& args)
    {
        int rc = 0;
        const std::string output = x.Xdotool(args, &rc);
        ASSERT_EQ(rc, 0) << output;
    }

    // Waits for the Play button to show a look over at least atLeast pixels.
    Screen WaitForPlay(bool (*look)(plat::Color), int atLeast, int tries = 80)
    {
        return WaitForRegion(x, kButtonLeft, kPlayTop, kButtonRight, kPlayTop + kButtonHeight, look, atLeast, tries);
    }

    XvfbServer x{640, 480};
    ScratchDir dir;
};

struct Position {
    float x, y;
};

std::vector<Position> Positions(const std::string& probe)
{
    std::vector<Position> out;
    std::istringstream lines(probe);
    std::string line;
    while (std::getline(lines, line)) {
        Position p{};
        if (std::sscanf(line.c_str(), "pos %f %f", &p.x, &p.y) == 2) out.push_back(p);
    }
    return out;
}

TEST_F(DriveTest, PlayDriveToTheFirstCheckpointAndBackToTheMenu)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
    // Relative mouse motion does not reach the slowed program's cursor on
    // this display (see the menu's test); the drive itself is covered by
    // the level's tests.
    GTEST_SKIP() << "relative mouse motion under the sanitizers";
#endif
#endif
    TestProcess game({kProgram}, dir.Path(), GameEnvironment({x.DisplayEnv(), "-SDL_VIDEODRIVER"}));
    ASSERT_TRUE(game.WaitForOutput("Main loop started", 60)) << game.Output();
    const std::string window = x.WindowId("Vexmoor");
    ASSERT_FALSE(window.empty());
    Xdotool({"windowfocus", "--sync", window, "key", "space"});
    WaitForPlay(NormalLook, 4000);

    // Play: the cursor may land short under load; moved again until Play lights.
    for (int attempt = 0; attempt < 5; ++attempt) {
        x.MoveCursorTo(kButtonLeft + 30, kPlayTop + 20);
        if (ButtonPixels(WaitForPlay(HoverLook, 4000, 20), kPlayTop, HoverLook) > 4000) break;
    }
    Xdotool({"click", "1"});
    ASSERT_TRUE(WaitForProbe("pos ", 120)) << Probe() << game.Output();
    const std::vector<Position> before = Positions(Probe());
    ASSERT_FALSE(before.empty());
    const Position start = before.back();
    if (std::getenv("VEXMOOR_SCREENSHOT_START")) SaveShotIfAsked(GrabScreen(x), "VEXMOOR_SCREENSHOT_START");
    EXPECT_NEAR(start.x, 0, 1);
    EXPECT_NEAR(start.y, 60, 1);

    // W held: the car drives along its start heading (-y) to the first
    // checkpoint (0, 20), and a second later the next one shows.
    Xdotool({"windowfocus", "--sync", window, "keydown", "w"});
    const bool reached = WaitForProbe("cmd check_point", 90);
    Xdotool({"keyup", "w"});
    ASSERT_TRUE(reached) << Probe() << game.Output();
    const std::string probe = Probe();
    EXPECT_NE(probe.find("cmd check_point 1,0.000000,20.000000,0"), std::string::npos) << probe;
    EXPECT_TRUE(WaitForProbe("cmd say_show", 30)) << Probe();
    const std::vector<Position> driven = Positions(Probe());
    ASSERT_GT(driven.size(), before.size());
    float lowest = start.y;
    for (const Position& p : driven) {
        lowest = std::min(lowest, p.y);
        EXPECT_LT(std::fabs(p.x), 6) << "off the heading at y " << p.y;
    }
    EXPECT_LT(lowest, 24);

    // On screen: the terrain, the car and the flag in the view, the minimap
    // in the lower right with the player's arrow in its middle.
    const Screen shot = GrabScreen(x);
    ASSERT_GE(shot.width, 640u);
    SaveShotIfAsked(shot, "VEXMOOR_SCREENSHOT");
    EXPECT_GT(CountPixels(shot, 0, 0, 640, 280, Grass), 20000) << "no terrain";
    EXPECT_GT(CountPixels(shot, 160, 120, 480, 420, NotGround), 100) << "no car or flag";
    EXPECT_GT(CountPixels(shot, 447, 287, 594, 434, Grass), 3000) << "no minimap";
    EXPECT_GT(CountPixels(shot, 447 + 53, 287 + 53, 447 + 94, 287 + 94, ArrowYellow), 10) << "no player arrow";
    // The display's panel in the lower left, the selected gun's icon on it.
    EXPECT_GT(CountPixels(shot, 8, 410, 408, 416, PanelEdge), 600) << "no display panel";
    EXPECT_GT(CountPixels(shot, 20, 426, 84, 458, GunIcon), 200) << "no weapon icon";

    // Esc: back to the menu.
    Xdotool({"windowfocus", "--sync", window, "key", "Escape"});
    const Screen menu = WaitForPlay(NormalLook, 3000);
    EXPECT_GT(ButtonPixels(menu, kPlayTop, NormalLook) + ButtonPixels(menu, kPlayTop, HoverLook), 3000)
        << game.Output();

    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(90), 0) << game.Output();
    const std::string output = game.Output();
    EXPECT_NE(output.find("Shutdown complete"), std::string::npos) << output;
    for (const char* kind : {"of CPGameObject", "of CPCamera", "of CPLevelBranch", "of CPPlayer", "of CPMiniMap"})
        EXPECT_EQ(output.find(kind), std::string::npos) << kind << "\n" << output;
}

}  // namespace
