#include <gtest/gtest.h>

#include <signal.h>

#include <sstream>

#include "support/Process.h"
#include "support/Xvfb.h"

namespace {

const std::string kGameDir = VEXMOOR_GAME_DIR;
const std::string kProgram = kGameDir + "/vexmoor";

TEST(ShellTest, HeadlessRunClosesCleanly)
{
    TestProcess game({kProgram}, kGameDir, GameEnvironment({"SDL_VIDEODRIVER=offscreen"}));
    ASSERT_TRUE(game.WaitForOutput("Main loop started", 30)) << game.Output();
    // SIGTERM reaches the program as the window's close message.
    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(30), 0) << game.Output();
    EXPECT_NE(game.Output().find("Shutdown complete"), std::string::npos) << game.Output();
}

TEST(ShellTest, WindowUnderXHasTheTitleAndTheConfiguredSize)
{
    XvfbServer x;
    if (!x.Available()) GTEST_SKIP() << "Xvfb could not start";
    TestProcess game({kProgram}, kGameDir, GameEnvironment({x.DisplayEnv(), "-SDL_VIDEODRIVER"}));
    ASSERT_TRUE(game.WaitForOutput("Main loop started", 30)) << game.Output();
    int rc = 0;
    const std::string geometry = x.WindowGeometry("Vexmoor", &rc);
    EXPECT_EQ(rc, 0) << geometry;
    EXPECT_NE(geometry.find("Geometry: 640x480"), std::string::npos) << geometry;
    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(30), 0) << game.Output();
}

}  // namespace
