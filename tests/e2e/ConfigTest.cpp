#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "support/Process.h"
#include "support/ScratchDir.h"
#include "support/Xvfb.h"

namespace {

const std::string kGameDir = VEXMOOR_GAME_DIR;
const std::string kProgram = kGameDir + "/vexmoor";

TEST(ConfigTest, WindowTakesTheConfiguredWidthAndTheFileIsWrittenBack)
{
    XvfbServer x;
    if (!x.Available()) GTEST_SKIP() << "Xvfb could not start";
    // A working folder of its own, so other runs' config.cfg stays apart.
    ScratchDir dir;
    std::filesystem::create_directory_symlink(kGameDir + "/Data", dir.Path() + "/Data");
    dir.Write("config.cfg", "screenWidth = 800\r\nnotASetting = 1\r\n");
    dir.Write("Actions.cfg", "");

    TestProcess game({kProgram}, dir.Path(), GameEnvironment({x.DisplayEnv(), "-SDL_VIDEODRIVER"}));
    ASSERT_TRUE(game.WaitForOutput("Main loop started", 30)) << game.Output();
    int rc = 0;
    const std::string geometry = x.WindowGeometry("Vexmoor", &rc);
    EXPECT_EQ(rc, 0) << geometry;
    EXPECT_NE(geometry.find("Geometry: 800x480"), std::string::npos) << geometry;
    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(30), 0) << game.Output();

    const std::string written = dir.Read("config.cfg");
    EXPECT_EQ(written.rfind("fullScreen = 0\r\n", 0), 0u) << written;
    EXPECT_NE(written.find("\r\nscreenWidth = 800\r\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("notASetting"), std::string::npos) << written;
}

}  // namespace
