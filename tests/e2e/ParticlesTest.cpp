#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

#include "support/GameDir.h"
#include "support/Process.h"
#include "support/ScratchDir.h"

namespace {

// The game started in a folder, closed again; its output.
std::string RunGame(const std::string& folder, int& exitCode)
{
    TestProcess game({kProgram}, folder, GameEnvironment({"SDL_VIDEODRIVER=offscreen"}));
    EXPECT_TRUE(game.WaitForOutput("Main loop started", 60)) << game.Output();
    game.Signal(SIGTERM);
    exitCode = game.Wait(30);
    return game.Output();
}

TEST(ParticlesTest, TheGameStartsItsParticlesAndRunsWithoutThemWhenAFileIsMissing)
{
    int exitCode = -1;
    std::string output = RunGame(kGameDir, exitCode);
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_EQ(output.find("particle"), std::string::npos) << output;

    // The same game folder without flames.dat: the player is told which
    // file, and the game plays on without particles.
    ScratchDir dir;
    std::filesystem::create_directory(dir.Path() + "/Data");
    for (const auto& entry : std::filesystem::directory_iterator(kGameDir + "/Data"))
        if (entry.path().filename() != "flames.dat")
            std::filesystem::create_symlink(entry.path(), dir.Path() + "/Data/" + entry.path().filename().string());
    std::filesystem::copy_file(kGameDir + "/Actions.cfg", dir.Path() + "/Actions.cfg");
    output = RunGame(dir.Path(), exitCode);
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_NE(output.find("Data\\flames.dat could not be read"), std::string::npos) << output;
    EXPECT_NE(output.find("Shutdown complete"), std::string::npos) << output;
}

}  // namespace
