#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/CPManagedObject.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPLevelBranch.h"
#include "game/CPPhysicData.h"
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

// The first level's force fields: a pane closes a pocket of rock off the
// road until the two generators of target group 1 are destroyed, and
// target group 2 stands inside; the first checkpoint's arena has a gate on
// the way on, standing and solid from the start, and stage barriers round
// it whose posts stand while their glass lies hidden and without a body
// until the checkpoint is reached.
TEST_F(DemoLevelTest, TheFirstHasAFieldClosingAPocketAndAnArenaRoundTheFirstCheckpoint)
{
    CPLevel level;
    ASSERT_TRUE(level.Load("level1"));
    auto group = [&](LevelGroup g, std::size_t i) -> const CPLevel::ObjectList& { return level.groups[g][i]; };

    const CPLevel::ObjectList& pocketField = group(GroupTargetBarriers, 0);
    ASSERT_EQ(pocketField.size(), 1u);
    EXPECT_TRUE(pocketField.front()->HasCollision());
    EXPECT_TRUE(pocketField.front()->IsVisible());
    EXPECT_EQ(pocketField.front()->GetName(), "glass");
    ASSERT_EQ(group(GroupTargetGroups, 0).size(), 2u);
    for (const CPPtr<CPGameObject>& generator : group(GroupTargetGroups, 0)) {
        EXPECT_EQ(generator->GetName(), "generator");
        EXPECT_EQ(generator->objectClass, 3);  // destructible
        EXPECT_GT(generator->reward, 0);
        EXPECT_TRUE(level.IsCurrentTarget(generator.Get()));
        ASSERT_TRUE(generator->GetPhysicData());
        EXPECT_LT(generator->GetPhysicData()->mass, 0);  // it stops the car
    }
    // What the field keeps: rewards, targets once it is down.
    EXPECT_EQ(group(GroupTargetGroups, 1).size(), 4u);
    for (const CPPtr<CPGameObject>& target : group(GroupTargetGroups, 1)) {
        EXPECT_EQ(target->objectClass, 3);
        EXPECT_FALSE(level.IsCurrentTarget(target.Get()));
        const Vector3& p = target->GetPosition();
        EXPECT_GT(p.x, pocketField.front()->GetPosition().x) << "outside the pocket";
    }

    ASSERT_EQ(group(GroupCheckpointGates, 0).size(), 1u);
    const CPPtr<CPGameObject>& gate = group(GroupCheckpointGates, 0).front();
    EXPECT_TRUE(gate->HasCollision());
    ASSERT_TRUE(gate->FindChild("glass"));
    EXPECT_TRUE(gate->FindChild("glass")->IsVisible());
    ASSERT_EQ(group(GroupStageBarriers, 0).size(), 3u);
    for (const CPPtr<CPGameObject>& barrier : group(GroupStageBarriers, 0)) {
        EXPECT_FALSE(barrier->HasCollision());
        EXPECT_TRUE(barrier->IsVisible());  // the posts
        ASSERT_TRUE(barrier->FindChild("glass"));
        EXPECT_FALSE(barrier->FindChild("glass")->IsVisible());
    }

    // Nothing else: the numbering of each kind of group starts where the
    // level counts it from.
    for (std::size_t i = 0; i < static_cast<std::size_t>(kGroupsPerArray); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(group(GroupTargetBarriers, i).empty(), i != 0);
        EXPECT_EQ(group(GroupTargetGroups, i).empty(), i > 1);
        EXPECT_EQ(group(GroupCheckpointGates, i).empty(), i != 0);
        EXPECT_EQ(group(GroupStageBarriers, i).empty(), i != 0);
    }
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
        std::vector<std::vector<Vector3>> roads;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string word, colour;
            float width = 0, x = 0, y = 0;
            if (!(words >> word) || word != "road" || !(words >> colour >> width)) continue;
            roads.emplace_back();
            while (words >> x >> y) {
                within(x, y, "the road");
                roads.back().push_back({x, y, 0});
            }
        }
        EXPECT_GE(roads.size(), 1u);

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

        // The force fields that stand in the way come down in play: a gate
        // of checkpoint n goes when the next checkpoint shows, so there is
        // one; the stage barriers of checkpoint n rise when it is reached,
        // so it is there, and they stand far enough from it not to rise
        // on the car; they lie down (no body, their glass hidden) until
        // then. A target barrier goes when its target group falls: the
        // group has targets.
        const auto checkpointCount = static_cast<std::int32_t>(level.checkpoints.size());
        for (std::int32_t i = 0; i < kGroupsPerArray; ++i) {
            SCOPED_TRACE(i);
            const auto at = static_cast<std::size_t>(i);
            if (!level.groups[GroupCheckpointGates][at].empty()) {
                EXPECT_LT(i + 1, checkpointCount) << "a gate that never opens";
            }
            if (!level.groups[GroupTargetBarriers][at].empty()) {
                ASSERT_FALSE(level.groups[GroupTargetGroups][at].empty()) << "a field that never goes";
                for (const CPPtr<CPGameObject>& target : level.groups[GroupTargetGroups][at])
                    EXPECT_EQ(target->objectClass, 3);
            }
            const CPLevel::ObjectList& barriers = level.groups[GroupStageBarriers][at];
            if (barriers.empty()) continue;
            ASSERT_LE(i + 1, checkpointCount) << "stage barriers that never rise";
            const Vector3& c = std::next(level.checkpoints.begin(), i)->object->GetPosition();
            for (const CPPtr<CPGameObject>& barrier : barriers) {
                EXPECT_FALSE(barrier->HasCollision());
                ASSERT_TRUE(barrier->FindChild("glass"));
                EXPECT_FALSE(barrier->FindChild("glass")->IsVisible());
                const Vector3& p = barrier->GetPosition();
                EXPECT_GT(std::hypot(p.x - c.x, p.y - c.y), 15) << "rises on the car at its checkpoint";
            }
        }

        // Along the road, a car's width of it, nothing stops the car but a
        // checkpoint's cage or gate: no rock, generator or field that
        // stays. (Stage barriers have no body until their checkpoint.)
        auto inGroup = [&](LevelGroup g, const CPGameObject* object) {
            for (const CPLevel::ObjectList& list : level.groups[g])
                for (const CPPtr<CPGameObject>& member : list)
                    if (member.Get() == object) return true;
            return false;
        };
        for (const CPPtr<CPGameObject>& object : level.treeRoot->GetObjects()) {
            const CPPtr<CPPhysicData> body = object->GetPhysicData();
            if (!object->HasCollision() || !body || body->mass >= 0 || body->geometries.empty()) continue;
            if (inGroup(GroupStageObjects, object.Get()) || inGroup(GroupCheckpointGates, object.Get())) continue;
            for (const std::vector<Vector3>& road : roads)
                for (std::size_t k = 1; k < road.size(); ++k)
                    for (float side : {-1.5f, 0.0f, 1.5f}) {
                        const float dx = road[k].x - road[k - 1].x, dy = road[k].y - road[k - 1].y;
                        const float length = std::hypot(dx, dy);
                        RayQuery q;
                        q.origin = {road[k - 1].x - dy / length * side, road[k - 1].y + dx / length * side, 1};
                        q.direction = {dx / length, dy / length, 0};
                        q.length = length;
                        EXPECT_FALSE(object->IntersectRay(q))
                            << object->GetName() << " at " << object->GetPosition().x << ", "
                            << object->GetPosition().y << " across the road";
                    }
        }
    }
}

}  // namespace
