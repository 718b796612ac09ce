// The demo played for real: a new game through the shop to the first
// mission, its level with its display, W drives the car down the road to
// the force field caging its first checkpoint, which stops it there, Esc
// goes back to the shop and the program ends cleanly. A probe script
// beside the game's own writes the player's position every half second
// and the commands it hears.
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
#include "support/DemoSession.h"
#include "support/GameDir.h"
#include "support/Poll.h"
#include "support/QuietMission.h"
#include "support/Sanitizers.h"

namespace {

namespace fs = std::filesystem;


using namespace demo;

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
        if (!session.Available()) GTEST_SKIP() << "Xvfb could not start";
        // The shipped Data, with the probe's model and script added to it.
        const std::string game = kGameDir + "/Data";
        session.AddLevelScript("probe", kProbe);
        // The first mission with no enemies: walkers pushing the car would
        // turn it off its straight line.
        session.Folder().Write("Data/Levels/moon1.mis", QuietMission(ReadWholeFile(game + "/Levels/moon1.mis")));
    }

    std::string Probe() const { return session.Folder().Exists("probe.txt") ? session.Folder().Read("probe.txt") : ""; }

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

    DemoSession session{{"Scripts", "Meshes", "Levels"}};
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

TEST_F(DriveTest, DriveIntoTheFirstCheckpointsCageAndBackToTheShop)
{
    if (kUnderSanitizers) {
        // Relative mouse motion does not reach the slowed program's cursor on
        // this display (see the menu's test); the drive itself is covered by
        // the level's tests.
        GTEST_SKIP() << "relative mouse motion under the sanitizers";
    }
    ASSERT_TRUE(session.Start()) << session.Output();
    // A new game, through the shop to the first mission.
    session.Click(kNewGame);
    ASSERT_TRUE(session.WaitForLook(kShopMissions, ShownLook)) << session.Output();
    session.Click(kShopMissions);
    ASSERT_TRUE(session.WaitForLook(Mission(1), ShownLook)) << session.Output();
    session.Click(Mission(1));
    ASSERT_TRUE(WaitForProbe("pos ", 120)) << Probe() << session.Output();
    const std::vector<Position> before = Positions(Probe());
    ASSERT_FALSE(before.empty());
    const Position start = before.back();
    if (std::getenv("VEXMOOR_SCREENSHOT_START")) SaveShotIfAsked(session.Shot(), "VEXMOOR_SCREENSHOT_START");
    EXPECT_NEAR(start.x, 0, 1);
    EXPECT_NEAR(start.y, 60, 1);

    // W held: the car drives along its start heading (-y) for the first
    // checkpoint (0, -70), and the force field caging it stops the car
    // short of it: the car stands still, held at the cage's near pane
    // (y -62), and the checkpoint is not reached while its targets stand.
    session.Hold("w");
    std::vector<Position> driven;
    bool stopped = false;
    for (int i = 0; i < 600 && !stopped; ++i) {
        usleep(200000);
        driven = Positions(Probe());
        const std::size_t n = driven.size();
        stopped = n >= 6 && driven[n - 1].y < -50 && std::fabs(driven[n - 1].y - driven[n - 5].y) < 0.1f;
    }
    session.Release("w");
    ASSERT_TRUE(stopped) << Probe() << session.Output();
    // Pressed against the pane the car may slide along it, never past it.
    for (const Position& p : driven) {
        if (p.y > -55) {
            EXPECT_LT(std::fabs(p.x), 6) << "off the heading at y " << p.y;
        }
        EXPECT_LT(std::fabs(p.x), 10) << "round the cage at y " << p.y;
        EXPECT_GT(p.y, -62) << "inside the cage";
    }
    EXPECT_EQ(Probe().find("cmd check_point"), std::string::npos) << Probe();

    // On screen: the terrain, the car and the flag in the view, the minimap
    // in the lower right with the player's arrow in its middle.
    // A loaded machine may grab a frame the display has not drawn into yet:
    // a few grabs, a quarter second apart, until the panel shows.
    Screen shot;
    PollUntil([&] {
        shot = session.Shot();
        return shot.width < 640u || CountPixels(shot, 8, 410, 408, 416, PanelEdge) > 600;
    }, 60);
    ASSERT_GE(shot.width, 640u);
    SaveShotIfAsked(shot, "VEXMOOR_SCREENSHOT");
    EXPECT_GT(CountPixels(shot, 0, 0, 640, 280, Grass), 20000) << "no terrain";
    EXPECT_GT(CountPixels(shot, 160, 120, 480, 420, NotGround), 100) << "no car or flag";
    EXPECT_GT(CountPixels(shot, 447, 287, 594, 434, Grass), 3000) << "no minimap";
    EXPECT_GT(CountPixels(shot, 447 + 53, 287 + 53, 447 + 94, 287 + 94, ArrowYellow), 10) << "no player arrow";
    // The display's panel in the lower left, the selected gun's icon on it.
    EXPECT_GT(CountPixels(shot, 8, 410, 408, 416, PanelEdge), 600) << "no display panel\n" << session.Output();
    EXPECT_GT(CountPixels(shot, 20, 426, 84, 458, GunIcon), 200) << "no weapon icon";

    // Esc: back to the shop, then out through the menu.
    session.Key("Escape");
    ASSERT_TRUE(session.WaitForLook(kShopMissions, ShownLook)) << session.Output();
    session.Click(kShopMenu);
    EXPECT_EQ(session.ExitFromMainMenu(), 0) << session.Output();
    const std::string output = session.Output();
    EXPECT_NE(output.find("Shutdown complete"), std::string::npos) << output;
    for (const char* kind : {"of CPGameObject", "of CPCamera", "of CPLevelBranch", "of CPPlayer", "of CPMiniMap"})
        EXPECT_EQ(output.find(kind), std::string::npos) << kind << "\n" << output;
}

}  // namespace
