#include <gtest/gtest.h>

#include "game/CPGameData.h"
#include "support/Process.h"
#include "support/ScratchDir.h"

namespace {

const std::string kGenerator = std::string(VEXMOOR_BINARY_DIR) + "/tools/vexgen";

// The generator writes the default table as the game saves it, and a
// rebuild leaves the player's own table alone.
TEST(ScoresToolTest, DefaultTableOnlyWhereThereIsNone)
{
    ScratchDir dir;
    dir.Write("Data/.keep", "");
    int rc = -1;
    const std::string out = RunAndCapture({kGenerator, dir.Path() + "/Data"}, &rc, 120);
    ASSERT_EQ(rc, 0) << out;
    const CPGameData defaults;
    {
        CPGameData game;
        ASSERT_TRUE(game.LoadScores());
        EXPECT_EQ(game.FormatScores(), defaults.FormatScores());
        game.highScores[0] = {"Mine", 123456};
        ASSERT_TRUE(game.SaveScores());
    }
    const std::string players = dir.Read("Data/scores.dat");
    RunAndCapture({kGenerator, dir.Path() + "/Data"}, &rc, 120);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(dir.Read("Data/scores.dat"), players);
}

}  // namespace
