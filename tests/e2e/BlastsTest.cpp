// Blasts, bonuses and the smart bomb in the demo level on the real program
// under Xvfb. The test's own main script starts the level and, step by step
// as the test takes its screenshots, sets off blasts ahead of the car (their
// flash, then their smoke), one beside the car, drops each bonus at the
// player with SetBonus2 and sets off the smart bomb; the menu and car
// scripts write down every "change_money", "mission_text2",
// "update_game_interface" and "damage" they are told. The level is stopped
// in the middle of the slow motion, which must leave the game at full
// speed, and nothing of it may outlive the program. A second run has the
// car drop a mine behind it and a walker come up from behind, over the
// mine. A third sets off blasts on the ground beside a target crate until it
// breaks and pays.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "LevelWriter.h"
#include "support/GameDir.h"
#include "support/MainScriptSteps.h"
#include "support/CommandLogFile.h"
#include "support/Process.h"
#include "support/RunningGame.h"
#include "support/ScreenShot.h"
#include "support/ScratchDir.h"
#include "support/Xvfb.h"

namespace {

namespace fs = std::filesystem;


// What the main scripts end with: the menu object let go, the step "done"
// and the program ended.
const char* const kEpilogue = R"(DeactivateObject(menu)
Release(menu)
note('done')
out:close()
KillAllTasks()
Update()
)";

// Each step waits for the test's go-ahead file, so that the screenshot is
// taken while the step's effect is on the screen; a blast or bomb goes on
// being set off until then.
const std::string kMain = kMainScriptSteps + std::string(R"(
-- Repeats fire every period seconds until the test's file is there.
local function keep(name, period, fire)
  local t = period
  for frame = 1, 20000 do
    if given(name) then return end
    if t >= period then fire() t = 0 end
    Update()
    t = t + GetDeltaTime()
  end
end

local menu = LoadRenderObject('menulog.rdf', 20)
ActivateObject(menu, 100)
note('level ' .. tostring(InitLevel('level1')))
StartLevel()
wait(1.5)
local px, py = GetPlayerPosition()
note(string.format('player %.2f %.2f', px, py))

note('ready')
keep('go_base', 1, function() end)
note('flashing')
keep('go_flash', 0.15, function() Shot('rocket_exp3', menu, px, py - 14, 0, 0, -1, 0) end)
wait(1.3)
note('smoking')
keep('go_smoke', 1, function() end)

-- A blast beside the car: its script hears of the damage.
Shot('rocket_exp1', menu, px + 2, py, 0, 1, 0, 0)
wait(0.5)
for _, name in ipairs({'money_bonus', 'super_bonus', 'laser_u', 'armor_bonus'}) do
  px, py = GetPlayerPosition()
  SetBonus2(px, py, name)
  wait(0.6)
end

note('bomb')
keep('go_bomb', 0.8, function() Shot('super', menu, px, py, 0, 1, 0, 0) end)
wait(2.5)

px, py = GetPlayerPosition()
SetBonus2(px, py, 'time_bonus')
wait(1.5)
note('slow')
StopLevel()
-- Two seconds of game time, which the test times by the clock.
note('clock0')
local game = 0
while game < 2 do Update() game = game + GetDeltaTime() end
note('clock1')
DeleteLevel()
)") + kEpilogue;

// The mine run: the walker's model comes with the level's mission; the car
// drops one mine (the car script does, once the file "drop" is there) and a
// walker comes up behind it, where the mine has landed.
const std::string kMineMain = kMainScriptSteps + std::string(R"(
local menu = LoadRenderObject('menulog.rdf', 20)
ActivateObject(menu, 100)
note('level ' .. tostring(InitLevel('level1')))
LoadMissionInfo('moon1.mis')
StartLevel()
wait(1.5)
local px, py = GetPlayerPosition()
note(string.format('player %.2f %.2f', px, py))
io.open('drop', 'w'):close()
local t = 0
while not given('dropped') and t < 10 do Update() t = t + GetDeltaTime() end
wait(2)
-- The car faces -y as the level starts it: behind it is +y.
AddEnemy('walker', px, py + 12)
note('walker ' .. GetAICount())
t = 0
while GetAICount() > 0 and t < 60 do Update() t = t + GetDeltaTime() end
note(string.format('left %d after %.1f', GetAICount(), t))
wait(1)
StopLevel()
DeleteLevel()
)") + kEpilogue;

// The car script of the mine run: one frame of the mine action once the
// main script asks, and every "damage" written down.
const char* const kMineCar = R"(
local out = io.open('car.txt', 'w')
local running = true
local vehicle = nil
local dropped = false
while running do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    local params = {GetCurrentParams(globalObject)}
    if command == 'damage' then out:write(command, ' ', table.concat(params, ','), '\n') out:flush() end
    if command == 'add_object' then
      vehicle = StringToPointer(params[1])
    elseif command == 'delete_object' and vehicle then
      SetMineShot(vehicle, false)
      Release(vehicle)
      vehicle = nil
    elseif command == 'release_all' then
      running = false
    end
  end
  if vehicle then
    local drop = false
    if not dropped then
      local f = io.open('drop')
      if f then
        f:close()
        drop = true
        dropped = true
      end
    elseif dropped == true then
      io.open('dropped', 'w'):close()
      dropped = 'told'
    end
    SetMineShot(vehicle, drop)
  end
  if running then Update() end
end
out:close()
)";

// The crate run: the test's own level, a target crate standing on the
// ground 10 units ahead of the car and to its right, and no mission. The
// main script sets off "rocket_exp1" (size 3, a reach of 4.5, 10 damage a
// unit of depth) on the ground 2 units beside the crate, twice a second,
// until the crate's reward is paid or twelve volleys have gone off.
const char* const kCrateLevel =
    "half 100 100\n"
    "light 0xFFF4E0 0.4 0.3 -1\n"
    "player 0 60 0 0\n"
    "sfw2_0_crate -5 50 0 0\n";

const std::string kCrateMain = kMainScriptSteps + std::string(R"(
local menu = LoadRenderObject('menulog.rdf', 20)
ActivateObject(menu, 100)
note('level ' .. tostring(InitLevel('blasts')))
StartLevel()
wait(1)
local start = GetMoney()
local volleys, t = 0, 0.5
while GetMoney() < start + 40 and volleys < 12 do
  if t >= 0.5 then
    Shot('rocket_exp1', menu, -3, 50, 0, 1, 0, 0)
    volleys = volleys + 1
    t = 0
  end
  Update()
  t = t + GetDeltaTime()
end
wait(0.5)
note(string.format('paid %d after %d volleys', GetMoney() - start, volleys))
StopLevel()
DeleteLevel()
)") + kEpilogue;

bool Bright(plat::Color c) { return Red(c) > 220 && Green(c) > 190; }
bool Smoke(plat::Color c)
{
    const int r = Red(c), g = Green(c), b = Blue(c);
    return std::abs(r - g) < 22 && std::abs(g - b) < 22 && r > 40 && r < 200;
}
bool ColdFlash(plat::Color c) { return Blue(c) > 150 && Blue(c) >= Red(c); }

class BlastsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!x.Available()) GTEST_SKIP() << "Xvfb could not start";
        dir.LinkFolder(kGameDir + "/Data", "Data", {"Scripts", "Meshes"});
        dir.Write("Data/Scripts/list.dat", "main t_system\njeep t_level action_listener\nlevel t_level level\n"
                                           "gamemenu t_interface interface\n");
        dir.Write("Data/Scripts/main.lua", kMain);
        dir.Write("Data/Scripts/gamemenu.lua", CommandLogFile("menu.txt", "change_money = true, mission_text2 = true, "
                                                                          "update_game_interface = true"));
        dir.Write("Data/Scripts/jeep.lua", CommandLogFile("car.txt", "damage = true"));
        dir.Write("Data/Meshes/menulog.rdf", "mesh = crate.msh\n[crate]\nscript = gamemenu\n");
        dir.Write("config.cfg", "screenWidth = 640\r\nscreenHeight = 480\r\nfullScreen = 0\r\nbloom = 0\r\n");
        dir.Write("Actions.cfg", "");
    }

    std::string Read(const char* name) const { return dir.Exists(name) ? dir.Read(name) : ""; }

    bool WaitForStep(const std::string& step, double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Read("main.txt").find(step + "\n") != std::string::npos) return true;
            usleep(100000);
        }
        return false;
    }

    // The screen once the main script has come to the step, the first shot
    // (of up to 40, a quarter second apart) that shows at least atLeast
    // pixels passing look in the middle; then the script may go on. An empty
    // screen when the step never came. The variable names a file the shot is
    // saved to, if set.
    Screen Shoot(const std::string& step, bool (*look)(plat::Color), int atLeast, const char* go, const char* variable)
    {
        if (!WaitForStep(step, 120)) return {};
        const Screen shot = WaitForRegion(x, kLeft, kTop, kRight, kBottom, look, atLeast);
        SaveShotIfAsked(shot, variable);
        dir.Write(go, "");
        return shot;
    }

    // The middle of the screen, where the blasts ahead of the car show.
    static constexpr int kLeft = 80, kTop = 40, kRight = 560, kBottom = 400;
    static int Middle(const Screen& s, bool (*test)(plat::Color)) { return CountPixels(s, kLeft, kTop, kRight, kBottom, test); }

    XvfbServer x{640, 480};
    ScratchDir dir;
};

TEST_F(BlastsTest, FlashSmokeBonusesAndTheSmartBombInTheDemoLevel)
{
    TestProcess game({kProgram}, dir.Path(),
                     GameEnvironment({x.DisplayEnv(), "-SDL_VIDEODRIVER", "VEXMOOR_LOG=verbose"}));
    const Screen base = Shoot("ready", Bright, 0, "go_base", "VEXMOOR_SCREENSHOT_BASE");
    ASSERT_FALSE(base.Empty()) << Read("main.txt") << game.Output();
    const int baseBright = Middle(base, Bright);
    const Screen flash = Shoot("flashing", Bright, baseBright + 4000, "go_flash", "VEXMOOR_SCREENSHOT_FLASH");
    const Screen smoke = Shoot("smoking", Smoke, Middle(base, Smoke) + 800, "go_smoke", "VEXMOOR_SCREENSHOT_SMOKE");
    const Screen bomb = Shoot("bomb", ColdFlash, (kRight - kLeft) * (kBottom - kTop) * 7 / 10, "go_bomb",
                              "VEXMOOR_SCREENSHOT_BOMB");
    ASSERT_FALSE(bomb.Empty()) << Read("main.txt") << game.Output();

    // Stopped in the middle of the slow motion, the level gives the game
    // its speed back: two seconds of game time take two seconds.
    ASSERT_TRUE(WaitForStep("clock0", 90)) << Read("main.txt");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitForStep("clock1", 90)) << Read("main.txt");
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(real, 1.5);
    EXPECT_LT(real, 3.3);

    EXPECT_EQ(game.Wait(180), 0) << game.Output();
    const std::string output = game.Output();
    const std::string steps = Read("main.txt");
    EXPECT_NE(steps.find("level true"), std::string::npos) << steps;
    EXPECT_NE(steps.find("done"), std::string::npos) << steps << output;

    // The flash lights the middle of the view; a second later it is gone
    // and grey smoke stands where it was.
    const int flashBright = Middle(flash, Bright), smokeBright = Middle(smoke, Bright);
    EXPECT_GT(flashBright, baseBright + 4000) << baseBright << " " << flashBright;
    EXPECT_LT(smokeBright, baseBright + (flashBright - baseBright) / 4) << smokeBright;
    EXPECT_GT(Middle(smoke, Smoke), Middle(base, Smoke) + 800) << Middle(base, Smoke) << " " << Middle(smoke, Smoke);
    // The smart bomb's overlay tints the whole screen a cold white.
    EXPECT_GT(SharePixels(bomb, 0, 0, 640, 480, ColdFlash), 0.6) << SharePixels(base, 0, 0, 640, 480, ColdFlash);
    EXPECT_LT(SharePixels(base, 0, 0, 640, 480, ColdFlash), 0.3);

    // What the scripts were told.
    const std::string menu = Read("menu.txt");
    EXPECT_NE(menu.find("change_money "), std::string::npos) << menu;
    for (const char* text : {"mission_text2 Mines refilled", "mission_text2 Super weapon charge",
                             "mission_text2 Slow motion", "update_game_interface"})
        EXPECT_NE(menu.find(text), std::string::npos) << text << "\n" << menu;
    // At full health the armour stays where it is.
    EXPECT_EQ(menu.find("Armour"), std::string::npos) << menu;
    const std::string car = Read("car.txt");
    EXPECT_NE(car.find("damage "), std::string::npos) << car;

    EXPECT_NE(output.find("Live objects in all: 0"), std::string::npos) << output;
    EXPECT_NE(output.find("Shutdown complete"), std::string::npos) << output;
}

TEST_F(BlastsTest, AMineDroppedBehindTheCarGoesOffUnderAWalkerComingUpFromBehind)
{
    dir.Write("Data/Scripts/main.lua", kMineMain);
    dir.Write("Data/Scripts/jeep.lua", kMineCar);
    dir.Write("Data/Scripts/level.lua", CommandLogFile("level.txt", "enemy_death = true"));
    TestProcess game({kProgram}, dir.Path(),
                     GameEnvironment({x.DisplayEnv(), "-SDL_VIDEODRIVER", "VEXMOOR_LOG=verbose"}));
    EXPECT_EQ(game.Wait(240), 0) << game.Output();
    const std::string steps = Read("main.txt");
    ASSERT_NE(steps.find("done"), std::string::npos) << steps << game.Output();
    EXPECT_NE(steps.find("walker 1"), std::string::npos) << steps;
    // Killed by the blast well before a mine that no enemy trips would
    // have lain out its minute.
    EXPECT_NE(steps.find("left 0 after"), std::string::npos) << steps;
    const std::string level = Read("level.txt");
    EXPECT_NE(level.find("enemy_death walker"), std::string::npos) << level;
    // The walker's reward reached the display.
    EXPECT_NE(Read("menu.txt").find("change_money "), std::string::npos) << Read("menu.txt");
    // The mine landed some nine units behind the car, beyond its blast's
    // reach: the car heard of no hit, or of none that cost it anything.
    std::istringstream hits(Read("car.txt"));
    for (std::string line; std::getline(hits, line);) {
        float amount = 0;
        if (std::sscanf(line.c_str(), "damage %f", &amount) == 1) {
            EXPECT_LT(amount, 0.5f) << line;
        }
    }
    EXPECT_NE(game.Output().find("Live objects in all: 0"), std::string::npos) << game.Output();
}

TEST(BlastsOnTheGround, ABlastBesideATargetCrateBreaksItAndPays)
{
    // The shelter ray of a blast on the ground runs along the ground to an
    // object standing there: it must still find the crate it aims at.
    RunningGame game(RunningGame::Display::Offscreen, RunningGame::Content::Own);
    game.LinkData({"Meshes", "Scripts", "Levels"});
    LevelFile level;
    std::string error;
    ASSERT_TRUE(levelgen::ParseLevelSource(kCrateLevel, level, error)) << error;
    const std::vector<std::uint8_t> bytes = levelgen::EncodeLevel(level);
    game.Write("Data/Levels/blasts.lvl", std::string(bytes.begin(), bytes.end()));
    game.Write("Data/Meshes/blasts.rdf", "mesh = level1.msh\n[level1]\neffectfile = holey.fx\n"
                                         "texturefile1 = checker.tga\ntype = 17\nshadow = 0\n");
    game.Write("Data/Meshes/crate.rdf", game.Read("Data/Meshes/crate.rdf") + "script = crate\n");
    game.Write("Data/Meshes/menulog.rdf", "mesh = crate.msh\n[crate]\nscript = gamemenu\n");
    game.Write("Data/Scripts/list.dat", "main t_system main\njeep t_level action_listener level\ncrate t_level\n"
                                        "gamemenu t_interface interface\n");
    game.Write("Data/Scripts/main.lua", kCrateMain);
    game.Write("Data/Scripts/jeep.lua", CommandLogFile("car.txt", "damage = true"));
    game.Write("Data/Scripts/crate.lua", CommandLogFile("crate.txt", "damage = true"));
    game.Write("Data/Scripts/gamemenu.lua", CommandLogFile("menu.txt", "change_money = true"));
    game.Write("config.cfg", "screenWidth = 640\r\nscreenHeight = 480\r\nfullScreen = 0\r\nbloom = 0\r\n");
    game.Write("Actions.cfg", "");
    game.Start({"VEXMOOR_LOG=verbose"});
    EXPECT_EQ(game.Wait(240), 0) << game.Output();

    auto text = [&](const char* name) { return game.Exists(name) ? game.Read(name) : std::string(); };
    const std::string steps = text("main.txt");
    ASSERT_NE(steps.find("level true"), std::string::npos) << steps << game.Output();
    ASSERT_NE(steps.find("done"), std::string::npos) << steps << game.Output();
    // 2.5 units deep, 25 a blast: the second breaks the crate of 40.
    EXPECT_NE(steps.find("paid 40 after 2 volleys"), std::string::npos) << steps << text("crate.txt");
    EXPECT_NE(text("crate.txt").find("damage 25.000000"), std::string::npos) << text("crate.txt");
    EXPECT_NE(text("menu.txt").find("change_money 40"), std::string::npos) << text("menu.txt");
    // The car 10 units off is out of the blasts' reach.
    EXPECT_EQ(text("car.txt").find("damage "), std::string::npos) << text("car.txt");
    EXPECT_NE(game.Output().find("Live objects in all: 0"), std::string::npos) << game.Output();
}

}  // namespace
