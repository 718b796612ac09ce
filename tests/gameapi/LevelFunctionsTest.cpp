// The level's script functions on the demo level: the start and stop in
// any order the scripts may call them, the camera pick, the time limit and
// the player's position.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/CPKernel.h"
#include "core/CPManagedObject.h"
#include "core/CPObjUpdater.h"
#include "core/CPSettings.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPhysics.h"
#include "support/LuaCall.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

class LevelFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory_symlink(std::string(VEXMOOR_GAME_DIR) + "/Data", dir.Path() + "/Data");
        kernel = new CPKernel();
        physics = new CPPhysics();
        data = new CPGameData();
        lua.RegisterGameFunctions();
    }

    void TearDown() override
    {
        delete GetLevel();
        physics = nullptr;
        CPManagedObject::CollectGarbage();
        delete kernel;
        delete data;
        CPManagedObject::CollectGarbage();
    }

    // Runs a chunk; its results as numbers (booleans as 0 and 1).
    std::vector<double> Run(const std::string& chunk) { return lua.Numbers(chunk); }

    // Tasks the kernel still runs: listed and not killed.
    std::size_t Running() const
    {
        std::size_t n = 0;
        CPLevel* level = GetLevel();
        const CPTask* tasks[] = {physics.Get(), level ? level->updateTask.Get() : nullptr,
                                 level ? level->lightTask.Get() : nullptr};
        for (const CPTask* task : tasks)
            if (task && kernel->IsActive(task) && !task->IsKilled()) ++n;
        return n;
    }

    ScratchDir dir;
    CPKernel* kernel = nullptr;
    CPPtr<CPPhysics> physics;
    CPGameData* data = nullptr;
    LuaCall lua;
};

TEST_F(LevelFunctionsTest, MisusedStartsAndStopsLeaveOneSetOfTasksAndOneWorld)
{
    // Nothing loaded: the functions do nothing.
    Run("StartLevel() StopLevel() DeleteLevel() ShowCheckPoint()");
    EXPECT_TRUE(Run("return GetPlayerPosition()").empty());

    Run("InitLevel('level1') StartLevel() StartLevel()");
    EXPECT_EQ(Running(), 3u);
    CPPtr<CPObjUpdater> oldUpdate = GetLevel()->updateTask;

    // A level loaded over a running one stops it first: its updaters die.
    Run("InitLevel('level1')");
    EXPECT_TRUE(oldUpdate->IsKilled());
    EXPECT_TRUE(physics->GetSimulator());
    Run("StartLevel()");
    EXPECT_EQ(Running(), 3u);

    Run("StopLevel() StopLevel()");
    EXPECT_EQ(Running(), 0u);
    EXPECT_FALSE(physics->GetSimulator());
    Run("StartLevel()");
    EXPECT_EQ(Running(), 0u);

    // Stopped and loaded again in one go: the world is the new level's.
    Run("InitLevel('level1')");
    physics->Stop();  // the kernel's own stop of the task it found killed
    ASSERT_TRUE(physics->GetSimulator());
    Run("StartLevel()");
    EXPECT_EQ(Running(), 3u);
    oldUpdate = GetLevel()->updateTask;
    Run("DeleteLevel()");
    EXPECT_FALSE(GetLevel());
    EXPECT_TRUE(oldUpdate->IsKilled());
}

TEST_F(LevelFunctionsTest, PickTimeAndPosition)
{
    screenWidth = 640;
    screenHeight = 480;
    Run("InitLevel('level1') StartLevel()");
    CPLevel* level = GetLevel();
    ASSERT_TRUE(level);

    // The middle of the screen looks along the camera's axis to its target.
    level->camera->target = {5, 7, 0};
    level->camera->Update();
    std::vector<double> pick = Run("return CrossInterfaceRay(0.5, 0.5)");
    ASSERT_EQ(pick.size(), 5u);
    EXPECT_NEAR(pick[2], 5, 1e-3);
    EXPECT_NEAR(pick[3], 7, 1e-3);
    EXPECT_EQ(pick[4], 0);

    // Looking level, the ray never meets the ground: its far end's ground point.
    const float zoom = g_cameraZoom;
    g_cameraZoom = 1;
    level->camera->Update();
    pick = Run("return CrossInterfaceRay(0.5, 0.5)");
    g_cameraZoom = zoom;
    ASSERT_EQ(pick.size(), 5u);
    EXPECT_TRUE(std::isfinite(pick[2]) && std::isfinite(pick[3]));

    data->levelTimeCoefficient = 1.5f;
    Run("SetLevelTime(100)");
    EXPECT_FLOAT_EQ(level->timeLeft, 150);

    const std::vector<double> at = Run("return GetPlayerPosition()");
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(at[1], 60, 1e-3);
    const std::vector<double> size = Run("return GetCurrentResolution()");
    ASSERT_EQ(size.size(), 2u);
    EXPECT_EQ(size[0], 640);

    Run("ChangeCheckpointPosition(3, 4)");
    EXPECT_FLOAT_EQ(level->currentCheckpoint->GetPosition().x, 3);
    Run("SetCameraZAngle(1.25) SetCameraPos(1, 2, 3)");
    EXPECT_FLOAT_EQ(level->camera->GetYaw(), 1.25f);
    EXPECT_FLOAT_EQ(level->camera->target.z, 3);
}

TEST_F(LevelFunctionsTest, APickBeforeTheLevelsFirstUpdateSeesTheViewTheFrameDraws)
{
    screenWidth = 640;
    screenHeight = 480;
    Run("InitLevel('level1') StartLevel()");
    CPLevel* level = GetLevel();
    ASSERT_TRUE(level);

    // The camera looks at the car, at (0, 60), from the load on (at a
    // point 0.1 above the ground, hence a little beyond it).
    std::vector<double> pick = Run("return CrossInterfaceRay(0.5, 0.5)");
    ASSERT_EQ(pick.size(), 5u);
    EXPECT_NEAR(pick[2], 0, 0.2);
    EXPECT_NEAR(pick[3], 60, 0.2);

    // A new yaw counts for a pick in the same frame, before the level's
    // update would bring the camera round.
    const std::vector<double> turned = Run("SetCameraZAngle(1.5707963) return CrossInterfaceRay(0.3, 0.2)");
    pick = Run("SetCameraZAngle(4.712389) return CrossInterfaceRay(0.3, 0.2)");
    ASSERT_EQ(turned.size(), 5u);
    ASSERT_EQ(pick.size(), 5u);
    // Half a turn apart, the same screen point lies on opposite sides of the car.
    EXPECT_NEAR(turned[2] + pick[2], 0, 0.01);
    EXPECT_NEAR(turned[3] + pick[3], 120, 0.01);
    level->camera->SetYaw(1.5707963f);
    level->camera->Update();
    pick = Run("return CrossInterfaceRay(0.3, 0.2)");
    EXPECT_NEAR(pick[2], turned[2], 1e-3);
    EXPECT_NEAR(pick[3], turned[3], 1e-3);
}

}  // namespace
