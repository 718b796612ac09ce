/*
 * Runs the real program on its own content with only a main script, checking two outcomes. A
 * script that counts 30 frames, writes the count and calls KillAllTasks ends the program by itself
 * with code 0. A script that fails to parse still lets the program report the error and shut down
 * on SIGTERM.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include "support/RunningGame.h"

namespace {

TEST(ScriptHostTest, MainScriptEndsTheProgramWithKillAllTasks)
{
    RunningGame game(RunningGame::Display::Offscreen, RunningGame::Content::Own);
    game.Write("Data/Scripts/list.dat", "main t_system\n");
    game.Write("Actions.cfg", "");
    game.Write("Data/Scripts/main.lua",
               "frames = 0\n"
               "while frames < 30 do frames = frames + 1 Update() end\n"
               "local f = io.open('frames.txt', 'w') f:write(frames) f:close()\n"
               "KillAllTasks()\n"
               "Update()\n");
    game.Start();
    EXPECT_EQ(game.Wait(), 0) << game.Output();
    EXPECT_NE(game.Output().find("Shutdown complete"), std::string::npos) << game.Output();
    // Each Update in the loop passes one frame, so "30" shows the script ran across frames before
    // KillAllTasks.
    EXPECT_EQ(game.Read("frames.txt"), "30");
}

TEST(ScriptHostTest, BrokenMainScriptStillStartsAndShutsDown)
{
    RunningGame game(RunningGame::Display::Offscreen, RunningGame::Content::Own);
    game.Write("Data/Scripts/list.dat", "main t_system\n");
    game.Write("Actions.cfg", "");
    game.Write("Data/Scripts/main.lua", "while true do Update( end\n");
    game.Start();
    // The unclosed call makes the script fail to parse; the program keeps running after reporting
    // it, so the test ends it with SIGTERM.
    ASSERT_TRUE(game.WaitFor("Script Error!", 60)) << game.Output();
    EXPECT_EQ(game.Stop(SIGTERM), 0) << game.Output();
    EXPECT_NE(game.Output().find("Shutdown complete"), std::string::npos) << game.Output();
}

}  // namespace
