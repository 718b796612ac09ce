#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "core/CPManagedObject.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "support/ScratchDir.h"

namespace {

// The demo levels as the build generated them, read by the game's reader.
class DemoLevelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory_symlink(std::string(VEXMOOR_GAME_DIR) + "/Data", dir.Path() + "/Data");
    }

    void TearDown() override { CPManagedObject::CollectGarbage(); }

    ScratchDir dir;
};

TEST_F(DemoLevelTest, TheFirstHoldsItsStartSourcesGroupsAndSleepingCrates)
{
    CPLevel level;
    ASSERT_TRUE(level.Load("level1"));
    EXPECT_EQ(level.mapWidth, 300);
    EXPECT_EQ(level.startPosition.x, 0);
    EXPECT_EQ(level.startPosition.y, 60);
    for (const char* key : {"north", "south", "east", "west"}) EXPECT_TRUE(level.sourcePoints.Find(key)) << key;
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
    data.LoadMissionInfo("moon1.mis");
    ASSERT_TRUE(data.enemySources.Find("1"));
    EXPECT_EQ(data.enemySources.Find("1")->front().position.y, -90);
}

// Every level: the start, the road and every checkpoint 60 units or more
// inside each edge; each checkpoint caged by four panes of its stage that
// stop the car, near enough for meeting them to tell the player what to
// do, and two or more targets of its stage outside the cage.
TEST_F(DemoLevelTest, EveryLevelKeepsItsRouteInsideTheFieldAndCagesEachCheckpoint)
{
    for (const char* name : {"level1", "level2", "level3", "level4", "level5", "level6"}) {
        SCOPED_TRACE(name);
        CPLevel level;
        ASSERT_TRUE(level.Load(name));
        const float inside = level.mapWidth / 2 - 60;
        EXPECT_EQ(level.mapWidth, level.mapHeight);
        auto within = [&](float x, float y, const std::string& what) {
            EXPECT_LE(std::fabs(x), inside) << what << " at " << x << ", " << y;
            EXPECT_LE(std::fabs(y), inside) << what << " at " << x << ", " << y;
        };
        within(level.startPosition.x, level.startPosition.y, "the start");

        // The road as its source paints it.
        std::istringstream lines(ReadWholeFile(dir.Path() + "/Data/Levels/" + name + ".lvl.txt"));
        std::string line;
        int roads = 0;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string word, colour;
            float width = 0, x = 0, y = 0;
            if (!(words >> word) || word != "road" || !(words >> colour >> width)) continue;
            ++roads;
            while (words >> x >> y) within(x, y, "the road");
        }
        EXPECT_GE(roads, 1);

        ASSERT_GE(level.checkpoints.size(), 3u);
        int stage = 0;
        for (const CheckpointRecord& record : level.checkpoints) {
            const Vector3& c = record.object->GetPosition();
            within(c.x, c.y, "checkpoint " + record.numberText);
            const CPLevel::ObjectList& cage = level.groups[GroupStageObjects][static_cast<std::size_t>(stage)];
            ASSERT_EQ(cage.size(), 4u) << record.numberText;
            for (const CPPtr<CPGameObject>& pane : cage) {
                const Vector3& p = pane->GetPosition();
                const float d = std::hypot(p.x - c.x, p.y - c.y);
                EXPECT_GT(d, 4.5f);
                EXPECT_LT(d + 2.5f, std::sqrt(200.0f));
                ASSERT_TRUE(pane->GetPhysicData()) << "a pane without a body";
                EXPECT_LT(pane->GetPhysicData()->mass, 0);
            }
            const CPLevel::ObjectList& targets = level.groups[GroupStageTargets][static_cast<std::size_t>(stage)];
            EXPECT_GE(targets.size(), 2u) << record.numberText;
            for (const CPPtr<CPGameObject>& target : targets) {
                EXPECT_EQ(target->stage, stage);
                EXPECT_EQ(target->objectClass, 3);  // destructible
                const Vector3& t = target->GetPosition();
                EXPECT_GT(std::hypot(t.x - c.x, t.y - c.y), 14) << "a target in the cage";
            }
            ++stage;
        }
    }
}

}  // namespace
