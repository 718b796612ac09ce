// The car's shooting weapons on the real program, one run of the program
// each: the test's own Data\player.dat fits in turn the tracer gun, the
// rocket launcher, the homing launcher and the plasma gun in the first
// slot. The level is the test's, on the demo level's ground: the car, and
// a crate off the road ahead. The test's jeep script waits for the car to
// settle, then fires (SetShot) off the road to the right until the test has
// seen the shots on the screen, then at the crate until it has paid, then
// at a walker it sends down the road until it has died. The scripts write
// down what they hear: the crate every "damage", the in-game menu's
// stand-in each new amount of "change_money", the jeep its own "damage"
// and every "enemy_death". Each step waits on what the scripts write, not
// on a count of frames, so that a slow build fires as long as it needs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "LevelWriter.h"
#include "support/Poll.h"
#include "support/CommandLogFile.h"
#include "support/RunningGame.h"
#include "support/Sanitizers.h"
#include "support/ScreenShot.h"
#include "support/TextCount.h"

namespace {

// The car at (0, 60) faces -y, down the road. The crate stands at the road's
// edge, its near side 10 units from the weapons: within the 15 units a
// player's plasma bolt flies (and the three steps it looks ahead), and its 3
// units of height take the shots that fly level from the roof.
const char* const kLevel =
    "half 100 100\n"
    "light 0xFFF4E0 0.4 0.3 -1\n"
    "player 0 60 0 0\n"
    "sfw2_0_crate -5 50 0 0\n";

// Only to load the walker's kind: the jeep script sends the walker.
const char* const kMission = "1.0 1 1 0 walker,100 100 armor_bonus,100\n";

const char* const kShotsMain = R"(
local menu = LoadRenderObject('menulog.rdf', 20)
ActivateObject(menu, 100)
InitLevel('shots')
LoadMissionInfo('shots.mis')
StartLevel()
local running = true
while running do
  while SetNextCommand(globalObject) do
    if GetCurrentCommand(globalObject) == 'done' then running = false end
  end
  Update()
end
StopLevel()
DeleteLevel()
DeactivateObject(menu)
Release(menu)
KillAllTasks()
Update()
)";

// The steps: settle (a second on its wheels), ready (still, for the test's
// screen without shots), show (firing off the road to the right until the
// test has seen the shots), crate (firing at the crate until its reward is
// paid), enemy (a walker sent from 15 units down the road, fired at along
// the road until it dies), done.
//
// A rocket's own hit does a walker no harm (it is quiet: only the kinds
// that bleed oil feel it), its blast does; and the walker's ray box stands
// four times its height, so that a rocket lobbed onto the walker bursts
// high above its head. The rocket launcher therefore lobs onto the road
// just short of the walker: its aim sweeps from 1.5 to 7.5 units ahead of
// the car, again and again, where the walker comes to bite (and pushes the
// car back). The homing launcher's blast falls a third of the way to what
// its rocket met: it harms the walker once that stands at the car.
const char* const kJeep = R"(
local weapon = GetCarInfo()
local out = io.open('jeep.txt', 'w')
local function note(...) out:write(table.concat({...}, ' '), '\n') out:flush() end
local function given(name)
  local f = io.open(name)
  if f then f:close() return true end
  return false
end
local vehicle = nil
local phase, frames, elapsed, money = nil, 0, 0, 0
local function enter(name)
  phase, frames, elapsed = name, 0, 0
  note('phase', name)
end
local running = true
while running do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    local params = table.concat({GetCurrentParams(globalObject)}, ',')
    if command == 'add_object' then
      vehicle = StringToPointer(params)
      enter('settle')
    elseif command == 'delete_object' and vehicle then
      Release(vehicle)
      vehicle = nil
    elseif command == 'damage' or command == 'enemy_death' then
      note(command, params, phase or '')
      if command == 'enemy_death' and phase == 'enemy' then
        SetShot(vehicle, false)
        enter('done')
        SendCommandByName('main', 'done', '')
      end
    elseif command == 'release_all' then
      running = false
    end
  end
  if vehicle then
    frames = frames + 1
    elapsed = elapsed + GetDeltaTime()
    local x, y = GetPlayerPosition()
    local heading = GetPlayerDirection()
    local function ahead(d) SetWeaponPos(x + d * math.cos(heading), y + d * math.sin(heading), 0, nil) end
    if phase == 'settle' and frames >= 10 and elapsed >= 1 then
      enter('ready')
    elseif phase == 'ready' and given('go_ready') then
      enter('show')
    elseif phase == 'show' then
      SetWeaponPos(10, 46, 0, nil)
      SetShot(vehicle, true)
      if given('go_show') then
        SetShot(vehicle, false)
        money = GetMoney()
        enter('crate')
      end
    elseif phase == 'crate' then
      SetWeaponPos(-5, 50, 0, nil)
      SetShot(vehicle, true)
      if GetMoney() >= money + 40 then
        AddEnemy('walker', 0, 45)
        enter('enemy')
      end
    elseif phase == 'enemy' then
      ahead(weapon == 'rlauncher' and 1.5 + elapsed % 6 or 30)
      SetShot(vehicle, true)
    end
  end
  if running then Update() end
end
if vehicle then Release(vehicle) end
out:close()
)";

// The tracer's beam and the bolt's streak burn white-hot over the ground;
// the rockets' smoke is grey.
bool Hot(plat::Color c) { return Red(c) > 235 && Green(c) > 215; }
bool RocketSmoke(plat::Color c)
{
    const int r = Red(c), g = Green(c), b = Blue(c);
    return std::abs(r - g) < 16 && std::abs(g - b) < 16 && r > 90 && r < 210;
}

struct Weapon {
    const char* name;
    // What its shots show, and how many more pixels than before they fire
    // (none: the screen is only kept on request).
    bool (*look)(plat::Color);
    int atLeast;
    const char* variable;
    // What the crate's script hears of each hit, at least so many times;
    // or, for a rocket, what it never hears: the rocket's own hit is quiet.
    const char* crateDamage;
    int crateHits;
};

// The tracer gun's catalogue deals 4 a shot, the plasma gun's bolt 20: the
// crate of 40 hears ten and two of them. The lobbed rocket's own hit deals
// 40, the homing rocket's 25, both unheard; only their blasts are heard.
const Weapon kWeapons[] = {
    {"lgun", Hot, 40, "VEXMOOR_SHOT_TRACER", "damage 4.000000\n", 10},
    {"rlauncher", RocketSmoke, 400, "VEXMOOR_SHOT_ROCKET", "damage 40.000000\n", 0},
    {"ssrlauncher", nullptr, 0, "VEXMOOR_SHOT_HOMING", "damage 25.000000\n", 0},
    {"firethrower", Hot, 12, "VEXMOOR_SHOT_BOLT", "damage 20.000000\n", 2},
};

class ShotsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!game.Available()) GTEST_SKIP() << "Xvfb could not start";
        game.LinkData({"Meshes", "Scripts", "Levels", "Textures"});
        LevelFile level;
        std::string error;
        ASSERT_TRUE(levelgen::ParseLevelSource(kLevel, level, error)) << error;
        const std::vector<std::uint8_t> bytes = levelgen::EncodeLevel(level);
        game.Write("Data/Levels/shots.lvl", std::string(bytes.begin(), bytes.end()));
        game.Write("Data/Levels/shots.mis", kMission);
        // The demo level's ground and its textures, without its script.
        game.Write("Data/Meshes/shots.rdf",
                   "mesh = level1.msh\n[level1]\neffectfile = holey.fx\ntexturefile1 = checker.tga\ntype = 17\n"
                   "shadow = 0\n");
        std::filesystem::create_directory_symlink(std::string(VEXMOOR_GAME_DIR) + "/Data/Textures/level1",
                                                  game.Folder() + "/Data/Textures/shots");
        // The crate as shipped, with a script to hear its damage.
        game.Write("Data/Meshes/crate.rdf", game.Read("Data/Meshes/crate.rdf") + "script = crate\n");
        game.Write("Data/Meshes/menulog.rdf", "mesh = crate.msh\n[crate]\nscript = gamemenu\n");
        game.Write("Data/Scripts/list.dat", "main t_system main\n"
                                            "jeep t_level action_listener level\n"
                                            "crate t_level\n"
                                            "gamemenu t_interface interface\n");
        game.Write("Data/Scripts/main.lua", kShotsMain);
        game.Write("Data/Scripts/jeep.lua", kJeep);
        game.Write("Data/Scripts/crate.lua", CommandLogFile("crate.txt", "damage = true"));
        game.Write("Data/Scripts/gamemenu.lua", CommandLogFile("menu.txt", "change_money = true"));
        game.Write("config.cfg", "screenWidth = 1024\r\nscreenHeight = 768\r\nfullScreen = 0\r\nbloom = 0\r\n");
        game.Write("Actions.cfg", "");
    }

    std::string Text(const char* name) const { return game.Exists(name) ? game.Read(name) : ""; }
    bool WaitForPhase(const std::string& phase, double seconds)
    {
        return game.WaitUntil([&] { return Text("jeep.txt").find("phase " + phase + "\n") != std::string::npos; },
                              seconds);
    }

    // Pixels passing look in the window (in the middle of the server's
    // screen) but for the box round the car in its middle, where the muzzle
    // flashes and the plasma charge glows.
    static int Away(const Screen& s, bool (*look)(plat::Color))
    {
        const int cx = static_cast<int>(s.width) / 2, cy = static_cast<int>(s.height) / 2;
        return CountPixels(s, cx - 512, cy - 384, cx + 512, cy + 384, look) -
               CountPixels(s, cx - 100, cy - 75, cx + 100, cy + 75, look);
    }

    RunningGame game{RunningGame::Display::X, RunningGame::Content::Own};
};

TEST_F(ShotsTest, EachWeaponShowsItsShotsBreaksTheCrateAndKillsTheWalker)
{
    if (kUnderSanitizers) {
        // The slowed program takes minutes over the four runs, and its screen
        // lags behind its shots; the shots' rules are covered by the unit tests.
        GTEST_SKIP() << "four program runs under the sanitizers";
    }
    for (const Weapon& weapon : kWeapons) {
        SCOPED_TRACE(weapon.name);
        for (const char* file : {"go_ready", "go_show", "jeep.txt", "crate.txt", "menu.txt"})
            std::remove((game.Folder() + "/" + file).c_str());
        // The weapon in the first slot and an engine; no other weapon, mine,
        // armour or equipment.
        game.Write("Data/player.dat", std::string(weapon.name) +
                                          "\nnone\nnone\nnone\nnone\nnone\nengine1\nnone\n0\nnone\nnone\n0\n0\n0\n");
        game.Start({"VEXMOOR_LOG=verbose"});

        ASSERT_TRUE(WaitForPhase("ready", 90)) << Text("jeep.txt") << game.Output();
        const Screen base = GrabScreen(game.X());
        ASSERT_FALSE(base.Empty());
        game.Write("go_ready", "");
        ASSERT_TRUE(WaitForPhase("show", 90)) << Text("jeep.txt");
        Screen shot;
        if (weapon.look) {
            // Shots fly and fade: up to 40 screens a quarter second apart.
            const int before = Away(base, weapon.look);
            PollUntil([&] {
                shot = GrabScreen(game.X());
                return Away(shot, weapon.look) >= before + weapon.atLeast;
            }, 60);
            EXPECT_GE(Away(shot, weapon.look), before + weapon.atLeast) << before;
        } else {
            usleep(1000000);
            shot = GrabScreen(game.X());
        }
        SaveShotIfAsked(shot, weapon.variable);
        game.Write("go_show", "");

        ASSERT_TRUE(WaitForPhase("done", 120)) << Text("jeep.txt") << Text("menu.txt") << game.Output();
        EXPECT_EQ(game.Wait(60), 0) << game.Output();
        const std::string jeep = Text("jeep.txt"), crate = Text("crate.txt"), menu = Text("menu.txt");

        // Every step in its turn; the walker dies under the weapon's fire.
        std::size_t at = 0;
        for (const char* phase : {"settle", "ready", "show", "crate", "enemy", "done"}) {
            at = jeep.find(std::string("phase ") + phase + "\n", at);
            EXPECT_NE(at, std::string::npos) << phase << "\n" << jeep;
        }
        EXPECT_NE(jeep.find("enemy_death walker,"), std::string::npos) << jeep;
        EXPECT_EQ(jeep.find("enemy_death walker,"), jeep.rfind("enemy_death ")) << jeep;
        // The money: none at the start, the crate's 40, the walker's 50;
        // nothing paid for the shots off the road.
        EXPECT_EQ(Money(menu), (std::vector<double>{0, 40, 90})) << menu;
        // The crate's script hears each hit of a tracer or a bolt, and
        // never a rocket's own.
        if (weapon.crateHits > 0) {
            EXPECT_GE(Count(crate, weapon.crateDamage), weapon.crateHits) << crate;
        } else {
            EXPECT_EQ(Count(crate, weapon.crateDamage), 0) << crate;
        }

        // Nothing of the shots outlives the program.
        const std::string output = game.Output();
        EXPECT_NE(output.find("Live objects in all: 0"), std::string::npos) << output;
        EXPECT_EQ(output.find("of CPGameObject"), std::string::npos) << output;
    }
}

}  // namespace
