// The car's weapons and the mission's enemies on the real program: the
// shipped jeep and level scripts, key bindings, weapons and enemy kinds, on
// a level of the test's whose one crate stands on the road ahead of the car
// and whose mission sends one walker from a point 65 units up that road.
// Left Ctrl held fires the tracer gun of the demo car's first slot: its
// shots break the crate, which pays; the walker comes down the road, bites
// the car and dies under the tracers, and its reward is paid; E switches to
// the rocket launcher, which fires far more slowly. A "gamemenu" probe, in
// the "level" category too, writes down what the in-game display and the
// level's scripts hear and how many enemies live.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "LevelWriter.h"
#include "support/RunningGame.h"
#include "support/ScreenShot.h"

namespace {

// The car at (0, 60) faces -y, down the road; the crate is 20 units ahead
// of it, the walkers' point 65.
const char* const kLevel =
    "half 100 100\n"
    "light 0xFFF4E0 0.4 0.3 -1\n"
    "player 0 60 0 0\n"
    "sfw2_0_crate 0 40 0 0\n"
    "src_road 0 -5 0 0\n";

// One walker, from the road's point; where it dies an armour bonus drops
// (which pays nothing).
const char* const kMission =
    "1.0 1 1 0 walker,100 100 armor_bonus,100\n"
    "sources\n"
    "road 1 1 0 walker,100\n";

const char* const kMain = R"(ActivateObject(LoadRenderObject("gamemenu.rdf", 20), 100)
InitLevel("arena")
LoadMissionInfo("arena.mis")
StartLevel()
local running = true
while running do
  while SetNextCommand(globalObject) do
    if GetCurrentCommand(globalObject) == "release_all" then
      running = false
    end
  end
  if running then
    Update()
  end
end
)";

const char* const kProbe = R"(local out = io.open("probe.txt", "w")
local running = true
local enemies = -1
local money = nil
while running do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    local params = table.concat({GetCurrentParams(globalObject)}, ",")
    if command == "add_object" then
      Release(StringToPointer(params))
    elseif command == "release_all" then
      running = false
    elseif command ~= "change_money" or params ~= money then
      out:write(command, " ", params, "\n")
    end
    if command == "set_money" or command == "change_money" then
      money = params
    end
  end
  if GetAICount() ~= enemies then
    enemies = GetAICount()
    out:write("enemies ", enemies, "\n")
  end
  out:flush()
  if running then
    Update()
  end
end
out:close()
)";

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The amounts of money the display has been told, in order: the one the
// level starts with, then each change (the car's income, none here, is
// told every frame: the probe writes down only new amounts).
std::vector<double> Money(const std::string& log)
{
    std::vector<double> amounts;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        for (const char* command : {"set_money ", "change_money "})
            if (line.rfind(command, 0) == 0) amounts.push_back(std::stod(line.substr(std::string(command).size())));
    return amounts;
}

class JeepWeaponsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!game.Available()) GTEST_SKIP() << "Xvfb could not start";
        game.LinkData({"Scripts", "Meshes", "Levels"});
        LevelFile level;
        std::string error;
        ASSERT_TRUE(levelgen::ParseLevelSource(kLevel, level, error)) << error;
        const std::vector<std::uint8_t> bytes = levelgen::EncodeLevel(level);
        game.Write("Data/Levels/arena.lvl", std::string(bytes.begin(), bytes.end()));
        game.Write("Data/Levels/arena.mis", kMission);
        // The level's own model carries the shipped level script.
        game.Write("Data/Meshes/arena.rdf", "mesh = level1.msh\n[level1]\nscript = level\n");
        game.Write("Data/Meshes/gamemenu.rdf", "mesh = level1.msh\n[level1]\nscript = gamemenu\n");
        // The probe stands in for the in-game display.
        game.Write("Data/Scripts/list.dat", "main t_system main\n"
                                            "jeep t_level action_listener\n"
                                            "level t_level level\n"
                                            "gamemenu t_level level\n");
        game.Write("Data/Scripts/main.lua", kMain);
        game.Write("Data/Scripts/gamemenu.lua", kProbe);
        game.Write("config.cfg", "screenWidth = 640\r\nscreenHeight = 480\r\nfullScreen = 0\r\nbloom = 0\r\n");
        // The bindings as the game ships them.
        game.Write("Actions.cfg", game.Read("Data/Actions.cfg"));
    }

    std::string Probe() const { return game.Exists("probe.txt") ? game.Read("probe.txt") : ""; }
    int Refreshes() const { return Count(Probe(), "update_game_interface \n"); }

    void Xdotool(const std::vector<std::string>& args)
    {
        int rc = 0;
        const std::string output = game.X().Xdotool(args, &rc);
        ASSERT_EQ(rc, 0) << output;
    }

    // Seconds for the display to hear of n more shots with Ctrl held.
    double SecondsForShots(int n)
    {
        const int before = Refreshes();
        const auto start = std::chrono::steady_clock::now();
        Xdotool({"keydown", "Control_L"});
        const bool fired = game.WaitUntil([&] { return Refreshes() >= before + n; }, 60);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        Xdotool({"keyup", "Control_L"});
        EXPECT_TRUE(fired) << Probe();
        return took.count();
    }

    RunningGame game{RunningGame::Display::X, RunningGame::Content::Own};
};

TEST_F(JeepWeaponsTest, TracersBreakTheCrateAndKillTheWalkerAndTheRocketLauncherFiresSlower)
{
    game.Start();
    ASSERT_TRUE(game.WaitUntil([&] { return Probe().find("init_game_interface") != std::string::npos; }, 120))
        << Probe() << game.Output();
    const std::string window = game.X().WindowId("Vexmoor");
    ASSERT_FALSE(window.empty());
    Xdotool({"windowfocus", "--sync", window});
    // The level script sends the walker a second after the start.
    ASSERT_TRUE(game.WaitUntil([&] { return Probe().find("enemies 1\n") != std::string::npos; }, 60)) << Probe();

    ASSERT_EQ(Money(Probe()).size(), 1u) << Probe();
    const double start = Money(Probe())[0];

    // Ctrl held: the tracers break the crate ahead, which pays its 40.
    Xdotool({"keydown", "Control_L"});
    const bool crate = game.WaitUntil([&] { return Money(Probe()).size() > 1; }, 60);
    Xdotool({"keyup", "Control_L"});
    ASSERT_TRUE(crate) << Probe() << game.Output();
    const double paid = Money(Probe()).back();
    EXPECT_EQ(paid, start + 40) << Probe();

    // Nothing fires and nothing reloads: what the display hears now is a
    // hit on the car, the walker's bite (unless a tracer past the broken
    // crate has met the walker on the road already).
    sleep(1);
    const int quiet = Refreshes();
    auto dead = [&] { return Probe().find("enemy_death walker,") != std::string::npos; };
    ASSERT_TRUE(game.WaitUntil([&] { return Refreshes() > quiet || dead(); }, 120)) << Probe() << game.Output();
    SaveShotIfAsked(GrabScreen(game.X()), "VEXMOOR_SHOT_WALKER");

    // The tracers kill it: the level's scripts hear of its death where it
    // fell, and its reward of 50 is paid.
    Xdotool({"keydown", "Control_L"});
    const bool died = game.WaitUntil(dead, 60);
    Xdotool({"keyup", "Control_L"});
    ASSERT_TRUE(died) << Probe() << game.Output();
    ASSERT_TRUE(game.WaitUntil([&] { return Money(Probe()).back() > paid; }, 10)) << Probe();
    EXPECT_EQ(Money(Probe()).back(), paid + 50) << Probe();

    // The tracer gun fires eight shots a second; E switches to the rocket
    // launcher, 1.2 a second. Both measured alike, under whatever load.
    const double tracers = SecondsForShots(6);
    Xdotool({"key", "e"});
    sleep(1);
    const double rockets = SecondsForShots(6);
    EXPECT_GT(rockets, 3 * tracers) << "tracers " << tracers << " s, rockets " << rockets << " s";

    EXPECT_EQ(game.Stop(SIGTERM, 90), 0) << game.Output();
    EXPECT_NE(game.Output().find("Shutdown complete"), std::string::npos) << game.Output();
}

}  // namespace
