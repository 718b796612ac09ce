// The car's weapons and the mission's enemies on the real program: the
// shipped jeep, level and in-game display scripts, key bindings, weapons
// and enemy kinds, on a level of the test's whose one crate stands on the
// road ahead of the car and whose mission sends one walker from a point 65
// units up that road. Left Ctrl held fires the tracer gun of the demo car's
// first slot: its shots break the crate, which pays, and kill the walker,
// whose reward is paid; E, twice, switches on to the plasma gun, and the
// display's cross hair turns to the plasma's. The display's script, in the
// "level" category too, writes down what it and the level's scripts hear
// and each new cross hair.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "LevelWriter.h"
#include "support/CommandLogFile.h"
#include "support/RunningGame.h"
#include "support/ScreenShot.h"

namespace {

// The car at (0, 60) faces -y, down the road; the crate is 20 units ahead
// of it, the walkers' point 65.
const char* const kArenaLevel =
    "half 100 100\n"
    "light 0xFFF4E0 0.4 0.3 -1\n"
    "player 0 60 0 0\n"
    "sfw2_0_crate 0 40 0 0\n"
    "src_road 0 -5 0 0\n";

// One walker, from the road's point; where it dies an armour bonus drops
// (which pays nothing).
const char* const kArenaMission =
    "1.0 600 1 1 walker,100 100 armor_bonus,100\n"
    "sources\n"
    "road 1 1 0 walker,100\n";

// The display first, as the game's own menu starts a level.
const char* const kArenaMain = R"(InitLevel("arena")
LoadMissionInfo("arena.mis")
local hud = CreateInterface("gamemenu", 0)
ActivateInterface(hud)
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
Release(hud)
)";

// Put before the shipped display script: each command it reads (the car's
// income, told every frame, only when it changes), and at its refreshes
// each new cross hair and count of live enemies.
const char* const kLogging = R"(local out = io.open("probe.txt", "w")
local money = nil
local cursor = nil
local enemies = nil
local getCommand = GetCurrentCommand
GetCurrentCommand = function(object)
  local command = getCommand(object)
  local params = table.concat({GetCurrentParams(object)}, ",")
  if command ~= "change_money" or params ~= money then
    out:write(command, " ", params, "\n")
    out:flush()
  end
  if command == "set_money" or command == "change_money" then
    money = params
  end
  return command
end
local update = UpdateGameInterface
UpdateGameInterface = function(face)
  update(face)
  if GetCursor(face) ~= cursor then
    cursor = GetCursor(face)
    out:write("cursor ", cursor, "\n")
    out:flush()
  end
  if GetAICount() ~= enemies then
    enemies = GetAICount()
    out:write("enemies ", enemies, "\n")
    out:flush()
  end
end
)";

// Put before the shipped car script: no cursor to aim at, so the weapon
// looks ahead of the car, down the road to the crate and the walker (the
// cursor of a game just started stands in the screen's top left corner).
const char* const kAimAhead = "GetCursorPosition = function() end\n";

class JeepWeaponsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!game.Available()) GTEST_SKIP() << "Xvfb could not start";
        game.LinkData({"Scripts", "Meshes", "Levels"});
        LevelFile level;
        std::string error;
        ASSERT_TRUE(levelgen::ParseLevelSource(kArenaLevel, level, error)) << error;
        const std::vector<std::uint8_t> bytes = levelgen::EncodeLevel(level);
        game.Write("Data/Levels/arena.lvl", std::string(bytes.begin(), bytes.end()));
        game.Write("Data/Levels/arena.mis", kArenaMission);
        // The level's own model carries the shipped level script.
        game.Write("Data/Meshes/arena.rdf", "mesh = level1.msh\n[level1]\nscript = level\n");
        game.Write("Data/Scripts/list.dat", "main t_system main\n"
                                            "jeep t_level action_listener\n"
                                            "level t_level level\n"
                                            "gamemenu t_interface interface level\n");
        game.Write("Data/Scripts/main.lua", kArenaMain);
        game.Write("Data/Scripts/gamemenu.lua", kLogging + game.Read("Data/Scripts/gamemenu.lua"));
        game.Write("Data/Scripts/jeep.lua", kAimAhead + game.Read("Data/Scripts/jeep.lua"));
        game.Write("config.cfg", "screenWidth = 640\r\nscreenHeight = 480\r\nfullScreen = 0\r\nbloom = 0\r\n");
        // The bindings as the game ships them.
        game.Write("Actions.cfg", game.Read("Data/Actions.cfg"));
    }

    std::string Probe() const { return game.Exists("probe.txt") ? game.Read("probe.txt") : ""; }
    bool Heard(const std::string& line) const { return Probe().find(line) != std::string::npos; }

    void Xdotool(const std::vector<std::string>& args)
    {
        int rc = 0;
        const std::string output = game.X().Xdotool(args, &rc);
        ASSERT_EQ(rc, 0) << output;
    }

    RunningGame game{RunningGame::Display::X, RunningGame::Content::Own};
};

TEST_F(JeepWeaponsTest, TracersBreakTheCrateAndKillTheWalkerAndThePlasmaGunTakesOver)
{
    game.Start();
    ASSERT_TRUE(game.WaitUntil([&] { return Heard("init_game_interface"); }, 120)) << Probe() << game.Output();
    const std::string window = game.X().WindowId("Vexmoor");
    ASSERT_FALSE(window.empty());
    Xdotool({"windowfocus", "--sync", window});
    EXPECT_TRUE(Heard("cursor fire\n")) << Probe();
    // The level script sends the walker a second after the start.
    ASSERT_TRUE(game.WaitUntil([&] { return Heard("enemies 1\n"); }, 60)) << Probe();
    ASSERT_EQ(Money(Probe()).size(), 1u) << Probe();
    const double start = Money(Probe())[0];

    // Ctrl held: the tracers break the crate ahead, which pays its 40, then
    // meet the walker on the road or at the car, and it dies: the level's
    // scripts hear of it where it fell, and its reward of 50 is paid.
    Xdotool({"keydown", "Control_L"});
    const bool died = game.WaitUntil([&] { return Heard("enemy_death walker,"); }, 180);
    Xdotool({"keyup", "Control_L"});
    SaveShotIfAsked(GrabScreen(game.X()), "VEXMOOR_SHOT_WALKER");
    ASSERT_TRUE(died) << Probe() << game.Output();
    ASSERT_TRUE(game.WaitUntil([&] { return Money(Probe()).back() >= start + 90; }, 60)) << Probe();
    EXPECT_EQ(Money(Probe()), (std::vector<double>{start, start + 40, start + 90})) << Probe();

    // E twice: past the rocket launcher to the plasma gun, whose cross
    // hair the next refresh shows (the tracer gun and the launcher keep the
    // one there is); with Ctrl held it fires.
    Xdotool({"key", "e"});
    usleep(500000);
    Xdotool({"key", "e"});
    ASSERT_TRUE(game.WaitUntil([&] { return Heard("cursor plazma\n"); }, 90)) << Probe();
    const std::size_t switched = Probe().size();
    Xdotool({"keydown", "Control_L"});
    const bool fired = game.WaitUntil(
        [&] { return Probe().find("update_game_interface", switched) != std::string::npos; }, 90);
    Xdotool({"keyup", "Control_L"});
    EXPECT_TRUE(fired) << Probe();

    EXPECT_EQ(game.Stop(SIGTERM, 90), 0) << game.Output();
    EXPECT_NE(game.Output().find("Shutdown complete"), std::string::npos) << game.Output();
}

}  // namespace
