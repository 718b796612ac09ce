// The car's weapons on the real program, one level run each: the test's
// own player.dat fits the tracer gun in the first slot, and the main script
// fits in turn the rocket launcher, the homing launcher and the plasma gun
// there before it starts the level again. In each run the test's jeep
// script aims at a crate ahead of the car and fires (SetShot) until the
// crate has paid, then sends a walker down the road and fires until it has
// died. The scripts write down
// the phases, each new amount of money, every "damage" and "enemy_death"
// they hear: every step waits on what the scripts write, not on a count of
// frames, so that a slow build fires as long as it needs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "LevelWriter.h"
#include "support/RunningGame.h"
#include "support/ScreenShot.h"

namespace {

// The car at (0, 60) faces -y, down the road; the crate is 20 units ahead.
const char* kLevel =
    "half 100 100\n"
    "light 0xFFF4E0 0.4 0.3 -1\n"
    "player 0 60 0 0\n"
    "sfw2_0_crate 0 40 0 0\n";

// Only to load the walker's model: the test's scripts send the walkers.
const char* kMission = "1.0 1 1 0 walker,100 100 armor_bonus,100\n";

// The tracer gun in the first slot and an engine.
const char* kPlayer = "lgun\nnone\nnone\nnone\nnone\nnone\nengine1\nnone\n0\nnone\nnone\n0\n0\n0\n";

const char* kMain = R"(
local probe = LoadRenderObject('menuprobe.rdf', 20)
ActivateObject(probe, 100)
for i, weapon in ipairs({'lgun', 'rlauncher', 'ssrlauncher', 'firethrower'}) do
  if i > 1 then
    SetCarInfo(weapon, '', '', '', '', '', 'engine1', '', '', 0, '')
    CommitCarSettings()
  end
  InitLevel('shots')
  LoadMissionInfo('shots.mis')
  StartLevel()
  local running = true
  while running do
    while SetNextCommand(globalObject) do
      if GetCurrentCommand(globalObject) == 'next' then running = false end
    end
    Update()
  end
  StopLevel()
  DeleteLevel()
end
DeactivateObject(probe)
Release(probe)
KillAllTasks()
Update()
)";

// Phases per level: settle, crate, enemy, end. The
// rocket launcher lobs its rocket onto the aim: its aim sweeps the road
// from 28 units ahead to 6, so that a blast meets the walker on its way.
const char* kJeep = R"(
local weapons = {'lgun', 'rlauncher', 'ssrlauncher', 'firethrower'}
local phases = io.open('phases.txt', 'w')
local events = io.open('events.txt', 'w')
local function note(file, ...) file:write(table.concat({...}, ' '), '\n') file:flush() end
local function lines(name)
  local f = io.open(name)
  if not f then return 0 end
  local n = 0
  for _ in f:lines() do n = n + 1 end
  f:close()
  return n
end
local level = 0
local vehicle = nil
local phase, frames, elapsed, paid = nil, 0, 0, 0
local deaths, before = 0, 0
local function enter(name)
  phase, frames, elapsed = name, 0, 0
  note(phases, weapons[level], name)
end
local function aim(distance, z)
  local x, y = GetPlayerPosition()
  local heading = GetPlayerDirection()
  SetWeaponPos(x + distance * math.cos(heading), y + distance * math.sin(heading), z, nil)
end
local running = true
while running do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    local params = table.concat({GetCurrentParams(globalObject)}, ',')
    if command == 'add_object' then
      vehicle = StringToPointer(params)
      level = level + 1
      enter('settle')
    elseif command == 'delete_object' and vehicle then
      Release(vehicle)
      vehicle = nil
    elseif command == 'enemy_death' or command == 'damage' then
      deaths = deaths + (command == 'enemy_death' and 1 or 0)
      note(events, command, weapons[level] or '', phase or '', params)
    elseif command == 'release_all' then
      running = false
    end
  end
  if vehicle then
    frames = frames + 1
    elapsed = elapsed + GetDeltaTime()
    if phase == 'settle' and frames >= 10 and elapsed >= 1 then
      paid = lines('money.txt')
      enter('crate')
    elseif phase == 'crate' then
      SetWeaponPos(0, 40, 0.5, nil)
      SetShot(vehicle, true)
      if lines('money.txt') > paid then
        before = deaths
        enter('enemy')
        AddEnemy('walker', 0, 10)
      end
    elseif phase == 'enemy' then
      if weapons[level] == 'rlauncher' then aim(28 - (elapsed * 8) % 22, 0) else aim(40, 0.5) end
      SetShot(vehicle, true)
      if deaths > before then
        SetShot(vehicle, false)
        before = deaths
        enter('end')
        SendCommandByName('main', 'next', '')
      end
    end
  end
  if running then Update() end
end
if vehicle then Release(vehicle) end
)";

// Each new amount of money, with the weapon and phase of the jeep script.
const char* kMenu = R"(
local f = io.open('money.txt', 'w')
local last = nil
while true do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    if command == 'add_object' then Release(StringToPointer(GetCurrentParams(globalObject))) end
    if command == 'change_money' and GetCurrentParams(globalObject) ~= last then
      last = GetCurrentParams(globalObject)
      local phases = io.open('phases.txt')
      local phase = string.match(phases:read('*a'), '([%a ]+)\n$') or ''
      phases:close()
      f:write(last, ' ', phase, '\n') f:flush()
    end
  end
  Update()
end
)";

class ShotsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!game.Available()) GTEST_SKIP() << "Xvfb could not start";
        game.LinkData({"Meshes", "Scripts", "Levels"});
        // The in-game menu's stand-in: an object whose script is "gamemenu".
        game.Write("Data/Meshes/menuprobe.rdf", "mesh = level1.msh\n[level1]\nscript = gamemenu\n");
        LevelFile level;
        std::string error;
        ASSERT_TRUE(levelgen::ParseLevelSource(kLevel, level, error)) << error;
        const std::vector<std::uint8_t> bytes = levelgen::EncodeLevel(level);
        game.Write("Data/Levels/shots.lvl", std::string(bytes.begin(), bytes.end()));
        game.Write("Data/Levels/shots.mis", kMission);
        game.Write("Data/player.dat", kPlayer);
        game.Write("Data/Scripts/list.dat",
                   "main t_system main\n"
                   "jeep t_level action_listener level\n"
                   "gamemenu t_level\n");
        game.Write("Data/Scripts/main.lua", kMain);
        game.Write("Data/Scripts/jeep.lua", kJeep);
        game.Write("Data/Scripts/gamemenu.lua", kMenu);
        game.Write("config.cfg", "screenWidth = 640\r\nscreenHeight = 480\r\nfullScreen = 0\r\nbloom = 0\r\n");
        game.Write("Actions.cfg", "");
    }

    std::string Text(const char* name) const { return game.Exists(name) ? game.Read(name) : ""; }
    bool WaitForPhase(const std::string& phase, double seconds)
    {
        return game.WaitUntil([&] { return Text("phases.txt").find(phase + "\n") != std::string::npos; }, seconds);
    }

    RunningGame game{RunningGame::Display::X, RunningGame::Content::Own};
};

TEST_F(ShotsTest, EachWeaponBreaksACrateAndKillsAWalker)
{
    game.Start({"VEXMOOR_LOG=verbose"});
    // Shots along the ground show little of themselves from the chase
    // camera: what each weapon draws is checked where time can stand still
    // (the weapons scenario of test_game). Here the screen is kept on
    // request, to look at: the beam, the rocket's smoke, the bolt's streak.
    const struct {
        const char* weapon;
        const char* variable;
    } kShots[] = {{"lgun", "VEXMOOR_SHOT_TRACER"},
                  {"rlauncher", "VEXMOOR_SHOT_ROCKET"},
                  {"ssrlauncher", "VEXMOOR_SHOT_HOMING"},
                  {"firethrower", "VEXMOOR_SHOT_BOLT"}};
    for (const auto& shot : kShots) {
        SCOPED_TRACE(shot.weapon);
        ASSERT_TRUE(WaitForPhase(std::string(shot.weapon) + " enemy", 120)) << Text("phases.txt") << game.Output();
        usleep(600000);
        SaveShotIfAsked(GrabScreen(game.X()), shot.variable);
    }
    ASSERT_TRUE(WaitForPhase("firethrower end", 120)) << Text("phases.txt") << Text("events.txt");
    EXPECT_EQ(game.Wait(60), 0) << game.Output();

    const std::string phases = Text("phases.txt"), money = Text("money.txt"), events = Text("events.txt");
    for (const char* weapon : {"lgun", "rlauncher", "ssrlauncher", "firethrower"}) {
        SCOPED_TRACE(weapon);
        const std::string w = weapon;
        EXPECT_NE(phases.find(w + " end\n"), std::string::npos) << phases;
        // The crate pays while the weapon fires at it, the walker when it
        // dies under the weapon's fire.
        EXPECT_NE(money.find(" " + w + " crate\n"), std::string::npos) << money;
        EXPECT_NE(money.find(" " + w + " enemy\n"), std::string::npos) << money;
        EXPECT_NE(events.find("enemy_death " + w + " enemy walker,"), std::string::npos) << events;
    }

    // Nothing of the shots outlives the program.
    const std::string output = game.Output();
    EXPECT_NE(output.find("Live objects in all: 0"), std::string::npos) << output;
    EXPECT_EQ(output.find("of CPGameObject"), std::string::npos) << output;
}

}  // namespace
