// The enemies and their blasts on the real program under Xvfb, with the
// shipped level, car and level scripts and the shipped records: a mission
// that sends heavy and giant walkers, whose first arrivals the level names on
// the display; a small tank and a heavy walker that stand before the car and
// shoot at it, the tank's homing rocket bursting in an EMP and the walker's
// plasma in a quiet blast; a mine that goes off under a giant walker and
// throws its pieces out in a gib explosion, the walker splashing its green
// xelth. The test waits on the first launch of each record, which the
// program writes to its verbose log, and on what the display is told.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>

#include "support/CommandLogFile.h"
#include "support/MainScriptSteps.h"
#include "support/Poll.h"
#include "support/Process.h"
#include "support/ScreenShot.h"
#include "support/ScratchDir.h"
#include "support/Xvfb.h"

namespace {

const std::string kGameDir = VEXMOOR_GAME_DIR;
const std::string kProgram = kGameDir + "/vexmoor";

// The mission: its first stage sends one heavy walker; the second, which
// never comes, names the kinds the main script places (a kind gets its
// model from the mission that names it). No bonus drops.
const char* const kMission = "0.5 600 1 8 walker_2,100 0 time_bonus,100\n"
                             "0.5 600 1 8 walker3,50;tankjr,50 0 time_bonus,100\n";

// The main script: the level with the mission; the enemies set before the
// car (which faces -y as the level starts it), a mine among them; then it
// plays on until the test's file "go_end" is there.
const std::string kMain = kMainScriptSteps + std::string(R"(

local menu = LoadRenderObject('menulog.rdf', 20)
ActivateObject(menu, 100)
note('level ' .. tostring(InitLevel('level1')))
LoadMissionInfo('content.mis')
StartLevel()
SendCommandByName('level', 'mission', '0')
-- The mission's walker first.
local t = 0
while GetAICount() == 0 and t < 10 do Update() t = t + GetDeltaTime() end
local px, py = GetPlayerPosition()
note(string.format('player %.2f %.2f', px, py))
-- A mine dropped where a giant walker comes, ahead of the car.
Shot('mine1', menu, px + 3, py - 14, 0, 0, 0, 0)
wait(0.5)
local before = GetAICount()
AddEnemy('walker3', px + 3, py - 15)
-- Two that shoot at the car: a tank and a heavy walker.
AddEnemy('tankjr', px + 9, py - 24)
AddEnemy('walker_2', px - 6, py - 16)
note('staged ' .. GetAICount() - before)
t = 0
while not given('go_end') and t < 600 do
  Update()
  t = t + GetDeltaTime()
end
note(string.format('ended after %.1f', t))
StopLevel()
Update()
DeleteLevel()
DeactivateObject(menu)
Release(menu)
note('done')
out:close()
KillAllTasks()
Update()
)");

class EnemiesInPlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!x.Available()) GTEST_SKIP() << "Xvfb could not start";
        dir.LinkFolder(kGameDir + "/Data", "Data", {"Scripts", "Meshes", "Levels"});
        dir.Write("Data/Scripts/list.dat", "main t_system\njeep t_level action_listener\nlevel t_level level\n"
                                           "gamemenu t_interface interface\n");
        dir.Write("Data/Scripts/main.lua", kMain);
        dir.Write("Data/Scripts/gamemenu.lua", CommandLogFile("menu.txt", "mission_text = true"));
        dir.Write("Data/Meshes/menulog.rdf", "mesh = crate.msh\n[crate]\nscript = gamemenu\n");
        dir.Write("Data/Levels/content.mis", kMission);
        dir.Write("config.cfg", "screenWidth = 640\r\nscreenHeight = 480\r\nfullScreen = 0\r\nbloom = 0\r\n");
        dir.Write("Actions.cfg", "");
    }

    std::string Read(const char* name) const { return dir.Exists(name) ? dir.Read(name) : ""; }

    // Waits until the file holds the text.
    bool WaitForFile(const char* file, const std::string& text, double seconds) const
    {
        return PollUntil([&] { return Read(file).find(text) != std::string::npos; }, seconds, 100);
    }

    XvfbServer x{640, 480};
    ScratchDir dir;
};

TEST_F(EnemiesInPlayTest, EnemiesShootAndTheirBlastsGoOffInPlay)
{
    TestProcess game({kProgram}, dir.Path(),
                     GameEnvironment({x.DisplayEnv(), "-SDL_VIDEODRIVER", "VEXMOOR_LOG=verbose"}));
    ASSERT_TRUE(WaitForFile("main.txt", "staged", 120)) << Read("main.txt") << game.Output();

    // Each record's first launch, as the program notes it; a screenshot
    // of some of them, saved when the variable names a file.
    struct First {
        const char* record;
        const char* what;
        const char* shot;
        bool seen;
    } firsts[] = {{"mine_exp1", "the mine's blast under the giant walker", nullptr, false},
                  {"gib_explosion", "the giant walker's pieces", "VEXMOOR_SCREENSHOT_GIBS", false},
                  {"xelth1", "the giant walker's green blood", nullptr, false},
                  {"trasser23_1", "the tank's tracers", nullptr, false},
                  {"plazma_shot2", "the heavy walker's plasma", "VEXMOOR_SCREENSHOT_PLASMA", false},
                  {"plazma_burst", "the quiet burst of the plasma", "VEXMOOR_SCREENSHOT_BURST", false},
                  {"srocket2", "the tank's homing rocket", nullptr, false},
                  {"emp1", "the rocket's EMP", "VEXMOOR_SCREENSHOT_EMP", false}};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    for (int left = 8; left > 0 && std::chrono::steady_clock::now() < end;) {
        const std::string output = game.Output();
        for (First& f : firsts) {
            if (f.seen || output.find(std::string("First launch of \"") + f.record + "\"") == std::string::npos) continue;
            f.seen = true;
            --left;
            if (f.shot) SaveShotIfAsked(GrabScreen(x), f.shot);
        }
        usleep(100000);
    }
    for (const First& f : firsts) EXPECT_TRUE(f.seen) << f.what << " (" << f.record << ")\n" << Read("main.txt");

    // The mission's walker was named on the display as it came.
    EXPECT_TRUE(WaitForFile("menu.txt", "mission_text Heavy walker: ", 30)) << Read("menu.txt");

    dir.Write("go_end", "");
    EXPECT_EQ(game.Wait(120), 0) << game.Output();
    const std::string steps = Read("main.txt");
    EXPECT_NE(steps.find("level true"), std::string::npos) << steps;
    EXPECT_NE(steps.find("staged 3"), std::string::npos) << steps;
    EXPECT_NE(steps.find("done"), std::string::npos) << steps;
    const std::string output = game.Output();
    EXPECT_NE(output.find("Live objects in all: 0"), std::string::npos) << output;
}

}  // namespace
