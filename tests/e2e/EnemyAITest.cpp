// The enemy AI on the real program: the scripts load the demo level (whose
// load builds the AI grid from the level), name the walker in a mission
// (its prototype gets its model), start the level for some frames, stop it
// and delete it; the AI task runs at priority 100 in between, stops with
// the level, and nothing of the AI is left alive at exit.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/RunningGame.h"

namespace {

TEST(EnemyAIEndToEnd, TheLevelBuildsTheGridAndTheTaskRunsFromStartToStop)
{
    RunningGame game(RunningGame::Display::Offscreen, RunningGame::Content::Own);
    game.LinkData({"Scripts"});
    game.Write("Data/Scripts/list.dat", "main t_system\n");
    game.Write("Actions.cfg", "");
    game.Write("Data/Scripts/main.lua",
               "local loaded = InitLevel('level1')\n"
               "LoadMissionInfo('moon1.mis')\n"
               "StartLevel()\n"
               "for i = 1, 30 do Update() end\n"
               "StopLevel()\n"
               "Update()\n"
               "DeleteLevel()\n"
               "local f = io.open('result.txt', 'w') f:write(tostring(loaded), '\\n') f:close()\n"
               "KillAllTasks()\n"
               "Update()\n");
    game.Start({"VEXMOOR_LOG=verbose"});
    EXPECT_EQ(game.Wait(90), 0) << game.Output();
    const std::string output = game.Output();
    EXPECT_EQ(game.Read("result.txt"), "true\n");

    // The demo level's 300 × 300 units in cells of 2, its houses, towers
    // and rocks blocking some.
    std::smatch grid;
    ASSERT_TRUE(std::regex_search(output, grid, std::regex("AI grid: 150 x 150 cells, ([0-9]+) blocked"))) << output;
    EXPECT_GT(std::stoi(grid[1]), 20);
    EXPECT_LT(std::stoi(grid[1]), 5000);

    EXPECT_NE(output.find("The AI task runs at priority 100"), std::string::npos) << output;
    std::smatch stop;
    ASSERT_TRUE(std::regex_search(output, stop, std::regex("The AI task stopped after ([0-9]+) updates; 0 enemies cleared")))
        << output;
    EXPECT_GE(std::stoi(stop[1]), 20);
    EXPECT_LE(std::stoi(stop[1]), 31);

    // Nothing of the AI outlives the program's end.
    EXPECT_NE(output.find("Live objects in all: 0"), std::string::npos) << output;
    for (const char* kind : {"of AI_", "of SimpleVehicle", "of CPGameObject"})
        EXPECT_EQ(output.find(kind), std::string::npos) << kind << "\n" << output;
    EXPECT_NE(output.find("Shutdown complete"), std::string::npos) << output;
}

}  // namespace
