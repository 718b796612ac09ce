#include <gtest/gtest.h>

#include <filesystem>

#include "core/CPManagedObject.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "support/ScratchDir.h"

namespace {

// The demo level as the build generated it, read by the game's reader.
TEST(DemoLevel, HoldsItsStartSourcesGroupsAndSleepingCrates)
{
    ScratchDir dir;
    std::filesystem::create_directory_symlink(std::string(VEXMOOR_GAME_DIR) + "/Data", dir.Path() + "/Data");
    {
        CPLevel level;
        ASSERT_TRUE(level.Load("level1"));
        EXPECT_EQ(level.mapWidth, 200);
        EXPECT_EQ(level.startPosition.x, 0);
        EXPECT_EQ(level.startPosition.y, 60);
        for (const char* key : {"north", "south", "east", "west"}) EXPECT_TRUE(level.sourcePoints.Find(key)) << key;
        EXPECT_EQ(level.groups[GroupStageBarriers][0].size(), 1u);
        EXPECT_EQ(level.groups[GroupCheckpointGates][0].size(), 1u);
        EXPECT_EQ(level.groups[GroupStageObjects][1].size(), 1u);
        EXPECT_EQ(level.groups[GroupStageTargets][1].size(), 1u);
        EXPECT_EQ(level.groups[GroupTargetBarriers][0].size(), 1u);
        EXPECT_EQ(level.groups[GroupTargetGroups][0].size(), 1u);
        EXPECT_TRUE(level.groups[GroupStageBarriers][0].front()->FindChild("glass"));
        std::size_t sleeping = 0;
        for (const auto& cell : level.sleepGrid) sleeping += cell.size();
        EXPECT_EQ(sleeping, 5u);  // the two loose crates and the three barrels
        // The light shines down.
        EXPECT_LT(level.light.direction.z, 0);

        RayQuery q;
        q.origin = {20, 0, 2};
        q.direction = {1, 0, 0};
        q.length = 40;
        EXPECT_TRUE(level.CrossRay(q));
        EXPECT_NEAR(q.end.x, 36, 1e-3f);

        // The missions place their enemies at the level's source points.
        CPGameData data;
        data.LoadMissionInfo("mars1.mis");
        ASSERT_TRUE(data.enemySources.Find("1"));
        EXPECT_EQ(data.enemySources.Find("1")->front().position.y, 90);
    }
    CPManagedObject::CollectGarbage();
}

}  // namespace
