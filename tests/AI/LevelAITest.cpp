// The AI in the demo level: the load reads the kinds and builds the grid
// from the level's ray tests, paths go round the houses, the start runs
// the task at 100 with the player mirrored every update, a mission gives
// the kinds it names their models, and the stop clears and stops it.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "AI/AI_Task.h"
#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPManagedObject.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPhysics.h"
#include "script/CPScriptManager.h"
#include "support/ScratchDir.h"

namespace {

class LevelAITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.LinkFolder(std::string(VEXMOOR_GAME_DIR) + "/Data", "Data");
        kernel = new CPKernel();
        scripts = new CPScriptManager();
        data = new CPGameData();
        data->Load();
        physics = new CPPhysics();
        task = new AI_Task();
        g_frameTime = 0.02f;
    }

    void TearDown() override
    {
        delete level;
        task = nullptr;
        physics = nullptr;
        CPManagedObject::CollectGarbage();
        delete kernel;
        delete scripts;
        delete data;
        CPManagedObject::CollectGarbage();
        g_frameTime = 0;
        AI_LiveWalkerCount = 0;
    }

    // Grid coordinates of a world point on the demo level's 150 × 150 grid.
    static std::int32_t G(float world) { return static_cast<std::int32_t>(world + 150); }

    ScratchDir dir;
    CPKernel* kernel = nullptr;
    CPScriptManager* scripts = nullptr;
    CPGameData* data = nullptr;
    CPPtr<CPPhysics> physics;
    CPPtr<AI_Task> task;
    CPLevel* level = nullptr;
};

TEST_F(LevelAITest, TheDemoLevelBuildsTheGridAndRunsTheTaskFromStartToStop)
{
    level = new CPLevel();
    ASSERT_TRUE(level->Load("level1"));
    EXPECT_TRUE(task->dataLoaded);
    EXPECT_EQ(task->prototypes.Size(), 5u);
    EXPECT_EQ(task->GetGridWidth(), 150);
    EXPECT_EQ(task->GetGridHeight(), 150);
    EXPECT_EQ(task->cellSize, 2.0f);
    EXPECT_EQ(level->aiColumns, 150);

    // Open ground in the north-west, a house at (40, 0).
    EXPECT_TRUE(task->IsCellFree(-80, -80));
    EXPECT_FALSE(task->IsCellFree(40, 0));
    EXPECT_FALSE(task->IsCellFree(500, 0));

    // A path from west of the house to east of it goes round it.
    CPPtr<AI_Entity> e = new AI_Entity("walker", {0, 0, 0}, {0, 1, 0});
    ASSERT_EQ(task->FindPath(*e, G(20), G(0), G(60), G(0)), 1);
    ASSERT_GT(e->pathLength, 0);
    bool offTheRow = false;
    for (const AI_PathStep& s : e->path) {
        const float x = static_cast<float>(s.x) * 2 - 150 + 1, y = static_cast<float>(s.y) * 2 - 150 + 1;
        EXPECT_TRUE(task->IsCellFree(x, y)) << x << ", " << y;
        offTheRow = offTheRow || s.y != 75;
    }
    EXPECT_TRUE(offTheRow);
    EXPECT_EQ(e->path.back().x, 105);
    EXPECT_EQ(e->path.back().y, 75);

    // In play the task runs at 100 and mirrors the player.
    const std::size_t before = kernel->GetActiveCount();
    ASSERT_TRUE(level->Start());
    EXPECT_EQ(task->GetPriority(), 100);
    EXPECT_TRUE(kernel->IsActive(task.Get()));
    EXPECT_EQ(kernel->GetActiveCount(), before + 4);
    level->player->SetPosition({12, -7, 2.5f});
    level->player->UpdateTransform();
    level->Update();
    const Vector3 mirror = task->playerVehicle->GetPosition();
    EXPECT_FLOAT_EQ(mirror.x, 12);
    EXPECT_FLOAT_EQ(mirror.y, -7);
    EXPECT_GT(task->playerVehicle->GetRadius(), 0);
    task->Update();
    EXPECT_EQ(task->GetUpdateCount(), 1u);

    // A mission that names the walker alone: its prototype gets the shipped
    // model, and walkers can be placed.
    data->ReadMissionInfo("1 60 2 1 walker,100 0\n", &level->sourcePoints);
    AI_Entity& walker = **task->prototypes.Find("walker");
    ASSERT_TRUE(walker.body);
    EXPECT_EQ(walker.body->GetAIEntity(), &walker);
    EXPECT_FALSE((*task->prototypes.Find("scav"))->body);
    task->AddEnemy("walker", -60, -60);
    ASSERT_EQ(task->registry->GetCount(), 1u);
    const CPPtr<CPGameObject> body = task->registry->entities[0]->body;
    EXPECT_EQ(level->runTimeObjects.front(), body);
    EXPECT_EQ(AI_LiveWalkerCount, 1);

    // The stop clears the registry and takes the task out of the kernel.
    level->Stop();
    EXPECT_EQ(task->registry->GetCount(), 0u);
    EXPECT_EQ(AI_LiveWalkerCount, 0);
    EXPECT_TRUE(level->runTimeObjects.empty());
    EXPECT_TRUE(task->IsKilled());
    EXPECT_FALSE(task->IsRunning());

    // The next level reads no data again and builds its own grid.
    AI_Entity* prototype = task->prototypes.Find("walker")->Get();
    delete level;
    level = new CPLevel();
    ASSERT_TRUE(level->Load("level1"));
    EXPECT_EQ(task->prototypes.Find("walker")->Get(), prototype);
    EXPECT_EQ(task->searchStamp, 10);
}

// The first level's force fields leave the enemies their ways: none is
// placed in the pocket that the field closes (its floor is blocked), the
// field and the arena's gate block their own cells, and from outside the
// first checkpoint's arena there are paths in through the way in and
// between the posts of its west side, whose fields have no body before the
// checkpoint is reached.
TEST_F(LevelAITest, TheFirstLevelsFieldsLeaveTheEnemiesTheirWays)
{
    level = new CPLevel();
    ASSERT_TRUE(level->Load("level1"));
    for (const auto& [x, y] : {std::pair{44.0f, 22.0f}, {52.0f, 32.0f}, {62.0f, 42.0f}, {36.0f, 32.0f}, {-33.0f, -56.0f}})
        EXPECT_FALSE(task->IsCellFree(x, y)) << x << ", " << y;
    for (const auto& [x, y] : {std::pair{28.0f, 32.0f}, {0.0f, -44.0f}, {-40.0f, -80.0f}, {10.0f, -85.0f}})
        EXPECT_TRUE(task->IsCellFree(x, y)) << x << ", " << y;

    CPPtr<AI_Entity> e = new AI_Entity("walker", {0, 0, 0}, {0, 1, 0});
    struct Way {
        float fromX, fromY, toX, toY;
    };
    for (const Way& w : {Way{0, -20, 10, -85}, Way{-75, -80, 10, -85}, Way{-60, -50, 10, -85}}) {
        SCOPED_TRACE(std::to_string(w.fromX) + ", " + std::to_string(w.fromY));
        EXPECT_EQ(task->FindPath(*e, G(w.fromX), G(w.fromY), G(w.toX), G(w.toY)), 1);
    }
}

}  // namespace
