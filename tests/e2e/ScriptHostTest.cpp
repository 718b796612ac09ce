#include <gtest/gtest.h>

#include <signal.h>

#include "support/Process.h"
#include "support/ScratchDir.h"

namespace {

const std::string kProgram = std::string(VEXMOOR_GAME_DIR) + "/vexmoor";

TEST(ScriptHostTest, MainScriptEndsTheProgramWithKillAllTasks)
{
    ScratchDir game;
    game.Write("Data/Scripts/list.dat", "main t_system\n");
    game.Write("Actions.cfg", "");
    game.Write("Data/Scripts/main.lua",
               "frames = 0\n"
               "while frames < 30 do frames = frames + 1 Update() end\n"
               "local f = io.open('frames.txt', 'w') f:write(frames) f:close()\n"
               "KillAllTasks()\n"
               "Update()\n");
    TestProcess run({kProgram}, game.Path(), GameEnvironment({"SDL_VIDEODRIVER=offscreen"}));
    EXPECT_EQ(run.Wait(60), 0) << run.Output();
    EXPECT_NE(run.Output().find("Shutdown complete"), std::string::npos) << run.Output();
    EXPECT_EQ(game.Read("frames.txt"), "30");
}

TEST(ScriptHostTest, BrokenMainScriptStillStartsAndShutsDown)
{
    ScratchDir game;
    game.Write("Data/Scripts/list.dat", "main t_system\n");
    game.Write("Actions.cfg", "");
    game.Write("Data/Scripts/main.lua", "while true do Update( end\n");
    TestProcess run({kProgram}, game.Path(), GameEnvironment({"SDL_VIDEODRIVER=offscreen"}));
    ASSERT_TRUE(run.WaitForOutput("Script Error!", 30)) << run.Output();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(30), 0) << run.Output();
    EXPECT_NE(run.Output().find("Shutdown complete"), std::string::npos) << run.Output();
}

}  // namespace
