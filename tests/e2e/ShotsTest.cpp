// The flying shots on the real program: the game's own weapons.dat, a level
// of the test's with a crate ahead of the car, and a jeep script of the
// test's that fires from the car, phase by phase, the tracer, the homing
// rocket and the plasma bolt off to its side, then tracers at the crate
// (through the script function Shot, from the car's nose along the
// ground). The scripts write the phases and the money the in-game menu
// hears to files: every phase must run, the crate must pay once, the
// program must end cleanly and nothing of the shots may be alive then.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "LevelWriter.h"
#include "support/RunningGame.h"
#include "support/ScreenShot.h"

namespace {

const char* kLevel =
    "half 100 100\n"
    "light 0xFFF4E0 0.4 0.3 -1\n"
    "player 0 60 0 0\n"
    // Sunk a little, so that a shot along the ground meets its side.
    "sfw2_0_crate 0 46 -0.5 0\n";

const char* kMain =
    "local probe = LoadRenderObject('menuprobe.rdf', 20)\n"
    "ActivateObject(probe, 100)\n"
    "InitLevel('shots')\n"
    "StartLevel()\n"
    "while true do\n"
    "  while SetNextCommand(globalObject) do\n"
    "    if GetCurrentCommand(globalObject) == 'done' then\n"
    "      StopLevel() DeleteLevel() DeactivateObject(probe) Release(probe) KillAllTasks()\n"
    "    end\n"
    "  end\n"
    "  Update()\n"
    "end\n";

// The car fires from 4 units ahead of its nose: each record for 120 frames
// (two seconds at full speed; counted in frames, so that a slow build fires
// as many shots) off to its side where nothing stands, then the tracers
// along it at the crate; first 120 frames for the car to settle on its
// wheels and 120 quiet ones, and a rest between.
const char* kJeep =
    "local vehicle = nil\n"
    "local frame = 0\n"
    "local log = io.open('phases.txt', 'w')\n"
    "local phases = {{'settle'}, {'quiet'}, {'tracer', 'trasser11', 4, 1}, {'rest'}, {'rocket', 'srocket1', 20, 1}, {'rest'},\n"
    "                {'bolt', 'plazma_shot1', 6, 1}, {'rest'}, {'crate', 'trasser11', 4, 0}, {'rest'}}\n"
    "local phase = 0\n"
    "local elapsed = 999\n"
    "while true do\n"
    "  while SetNextCommand(globalObject) do\n"
    "    local command = GetCurrentCommand(globalObject)\n"
    "    if command == 'add_object' then vehicle = StringToPointer(GetCurrentParams(globalObject)) end\n"
    "    if command == 'delete_object' and vehicle then Release(vehicle) vehicle = nil end\n"
    "  end\n"
    "  if vehicle then\n"
    "    elapsed = elapsed + 1\n"
    "    if elapsed >= 120 and phase < #phases then\n"
    "      phase = phase + 1\n"
    "      elapsed = 0\n"
    "      frame = 0\n"
    "      log:write(phases[phase][1], '\\n') log:flush()\n"
    "    elseif elapsed >= 120 and phase == #phases then\n"
    "      log:write('end\\n') log:flush()\n"
    "      phase = phase + 1\n"
    "      SendCommandByName('main', 'done', '')\n"
    "    end\n"
    "    local p = phases[phase]\n"
    "    if p and p[2] then\n"
    "      frame = frame + 1\n"
    "      if frame % p[3] == 1 then Shot(p[2], vehicle, 0, -4, 0, p[4], p[4] - 1, 0) end\n"
    "    end\n"
    "  end\n"
    "  Update()\n"
    "end\n";

// Each new amount of money, with the phase the jeep script was in then.
const char* kMenu =
    "local f = io.open('money.txt', 'w')\n"
    "local last = nil\n"
    "while true do\n"
    "  while SetNextCommand(globalObject) do\n"
    "    local command = GetCurrentCommand(globalObject)\n"
    "    if command == 'add_object' then Release(StringToPointer(GetCurrentParams(globalObject))) end\n"
    "    if command == 'change_money' and GetCurrentParams(globalObject) ~= last then\n"
    "      last = GetCurrentParams(globalObject)\n"
    "      local phases = io.open('phases.txt')\n"
    "      local phase = string.match(phases:read('*a'), '(%a+)\\n$') or ''\n"
    "      phases:close()\n"
    "      f:write(last, ' ', phase, '\\n') f:flush()\n"
    "    end\n"
    "  end\n"
    "  Update()\n"
    "end\n";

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
        game.Write("Data/Scripts/list.dat",
                   "main t_system main\n"
                   "jeep t_level action_listener\n"
                   "gamemenu t_level\n");
        game.Write("Data/Scripts/main.lua", kMain);
        game.Write("Data/Scripts/jeep.lua", kJeep);
        game.Write("Data/Scripts/gamemenu.lua", kMenu);
        game.Write("config.cfg", "screenWidth = 640\r\nscreenHeight = 480\r\nfullScreen = 0\r\nbloom = 0\r\n");
        game.Write("Actions.cfg", "");
    }

    std::string Phases() const { return game.Exists("phases.txt") ? game.Read("phases.txt") : ""; }
    // Waits until the jeep script has started the phase.
    bool WaitForPhase(const std::string& name, double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Phases().find(name + "\n") != std::string::npos) return true;
            usleep(100000);
        }
        return false;
    }

    RunningGame game{RunningGame::Display::X, RunningGame::Content::Own};
};

TEST_F(ShotsTest, TheTracerTheRocketAndTheBoltFlyHitAndPay)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
    // The phases are counted in frames, and the slowed program cannot run
    // them within the waits; the shots' rules are covered by the unit tests.
    GTEST_SKIP() << "frame-counted phases under the sanitizers";
#endif
#endif
    game.Start({"VEXMOOR_LOG=verbose"});
    ASSERT_TRUE(WaitForPhase("quiet", 90)) << game.Output();
    // Shots along the ground show little of themselves from the chase
    // camera, and the car's exhaust moves by itself: what each weapon draws
    // is checked where time can stand still (the weapons scenario of
    // test_game). Here the screen is kept on request, to look at.
    for (const char* phase : {"tracer", "rocket", "bolt"}) {
        SCOPED_TRACE(phase);
        ASSERT_TRUE(WaitForPhase(phase, 60)) << game.Output();
        usleep(1200000);
        SaveShotIfAsked(GrabScreen(game.X()), (std::string("VEXMOOR_SHOT_") + phase).c_str());
    }
    ASSERT_TRUE(WaitForPhase("end", 60)) << game.Output();
    EXPECT_EQ(game.Wait(60), 0) << game.Output();

    // Nothing fired off to the side has touched the crate; the tracers
    // along the car then break it, and its reward of 40 is paid once.
    const std::string money = game.Exists("money.txt") ? game.Read("money.txt") : "";
    EXPECT_NE(money.find("40.000000 crate\n"), std::string::npos) << money;
    EXPECT_EQ(money.find("40.000000", money.find("40.000000") + 1), std::string::npos) << money;
    EXPECT_EQ(money.find("80.000000"), std::string::npos) << money;
    // Nothing of the shots outlives the program.
    const std::string output = game.Output();
    EXPECT_NE(output.find("Live objects in all: 0"), std::string::npos) << output;
    EXPECT_EQ(output.find("of CPGameObject"), std::string::npos) << output;
}

}  // namespace
