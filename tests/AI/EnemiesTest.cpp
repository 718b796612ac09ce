// The live enemies: clones of a prototype placed in the level and the
// physics, the registry's pass and its clearing at level stop, the live
// counts with each kind's loop sound, what AddEnemy refuses, the model
// preload, the AI's mirror of the player and the task's life in the kernel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "AI/AI_Task.h"
#include "AI/VectorExpect.h"
#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPManagedObject.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPhysicData.h"
#include "game/CPPhysics.h"
#include "scene/CPParticleSystem.h"
#include "Sound/CNAudio.h"
#include "support/PhysicsScene.h"

namespace {

// The shipped game folder (its sounds and models), a kernel, the game data,
// a physics world on the test ground, an empty level and the AI task with
// three kinds: "walker", "scav" and "tankjr".
class EnemiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(VEXMOOR_GAME_DIR);
        kernel = new CPKernel();
        data = new CPGameData();
        physics = new CPPhysics();
        ground = BuildTestGround(mesh);
        physics->AddLevelMesh(mesh);
        physics->CreateWorld();
        level = new CPLevel();
        task = new AI_Task();
        task->ReadAIData(
            "walker 30 1.2 4 60 2 0 0 1 bite 2 0.5 0 -1 0 walker.dat blood1 walker_loop 50 1\n"
            "scav 40 1 6 60 30 8 1 0 hmgun 1 0.5 0 -1 0 scav.dat blood1 none 80 1.2\n"
            "tankjr 120 0.8 2.5 70 40 12 1 0 rocket 1 1.5 0 -1 0 tankjr.dat oil1 tank_loop 200 1\n");
        for (const char* kind : {"walker", "scav", "tankjr"}) GiveBody(kind);
        AI_LiveWalkerCount = 0;
        g_frameTime = 1.0f / 60.0f;
    }

    void TearDown() override
    {
        delete level;
        task = nullptr;
        CPManagedObject::CollectGarbage();
        physics->DestroyWorld();
        physics = nullptr;
        ground = nullptr;
        mesh = nullptr;
        CPManagedObject::CollectGarbage();
        if (audio) {
            audio->GetNamedSounds().Clear();
            delete audio;
        }
        delete data;
        delete kernel;
        CPManagedObject::CollectGarbage();
        g_frameTime = 0;
        AI_LiveWalkerCount = 0;
        std::filesystem::current_path(previous);
    }

    // A box body with a rigid body's description and one part box.
    void GiveBody(const char* kind)
    {
        CPPtr<CPGameObject> body = BuildTestBox(kind, 1, 1, 2, 1.0f, {0, 0, 0});
        body->GetPartBoxes().push_back(CPObb({0, 0, 1, 0}, {0.5f, 0.75f, 1, 0}));
        body->SetDirty();
        body->UpdateTransform();
        Prototype(kind).AttachGameObject(body);
    }

    AI_Entity& Prototype(const char* kind) { return **task->prototypes.Find(kind); }
    AI_Entity& Live(std::size_t i) { return *task->registry->entities[i]; }
    bool InLevel(const CPPtr<CPGameObject>& body) const
    {
        return std::find(level->runTimeObjects.begin(), level->runTimeObjects.end(), body) !=
               level->runTimeObjects.end();
    }
    bool InPhysics(const CPPtr<CPGameObject>& body) const { return physics->GetMovingObjects().count(body.Get()) != 0; }
    std::int32_t Count(const char* kind) { return task->liveCounts.Find(kind) ? *task->liveCounts.Find(kind) : -99; }
    CPPtr<CNSound> Sound(const char* name)
    {
        if (!audio) {
            audio = new CNAudio();
            audio->Init(nullptr);
        }
        return audio->GetSound(name);
    }

    std::filesystem::path previous;
    CPKernel* kernel = nullptr;
    CPGameData* data = nullptr;
    CNAudio* audio = nullptr;
    CPPtr<CPPhysics> physics;
    CPPtr<TestMesh> mesh;
    CPPtr<CPGameObject> ground;
    CPLevel* level = nullptr;
    CPPtr<AI_Task> task;
};

TEST_F(EnemiesTest, AnEnemyIsAClonePlacedInTheLevelAndThePhysics)
{
    data->enemyHealthCoefficient = 1.5f;
    AI_Entity& prototype = Prototype("walker");
    task->AddEnemy("walker", 10, 20);
    ASSERT_EQ(task->registry->GetCount(), 1u);
    AI_Entity& e = Live(0);
    EXPECT_NE(&e, &prototype);
    EXPECT_EQ(e.kind, "walker");
    EXPECT_EQ(e.health, 45);
    EXPECT_EQ(e.maxHealth, 45);
    EXPECT_EQ(prototype.health, 30);
    EXPECT_EQ(e.sightRange, 120);
    EXPECT_EQ(e.fireRange, 3);
    EXPECT_TRUE(e.melee);
    EXPECT_EQ(e.weaponWord, "bite");
    EXPECT_EQ(e.meleeCount, 2);
    EXPECT_EQ(e.groundHeight, 1.2f);
    EXPECT_EQ(e.splashWord, "blood1");
    EXPECT_EQ(e.reward, 50);
    EXPECT_EQ(e.meleeAttack2.damage, prototype.meleeAttack2.damage);
    ExpectNear(e.baseDirection, {0, -1, 0});
    ASSERT_TRUE(e.sounds.Find("melee1"));
    EXPECT_EQ(*e.sounds.Find("melee1"), *prototype.sounds.Find("melee1"));

    // Its own vehicle, limited by the kind's speed.
    ASSERT_TRUE(e.vehicle);
    EXPECT_NE(e.vehicle.Get(), prototype.vehicle.Get());
    EXPECT_EQ(e.vehicle->GetMaxSpeed(), 4);
    EXPECT_EQ(e.vehicle->GetMaxForce(), 4);
    EXPECT_EQ(e.vehicle->GetSpeed(), 0);
    ExpectNear(e.vehicle->GetForward(), {0, -1, 0});
    EXPECT_EQ(task->registry->vehicles.size(), 1u);
    EXPECT_EQ(task->registry->vehicles[0], e.vehicle.Get());

    // Its own body at (x, y, ground height), in the level and the physics.
    ASSERT_TRUE(e.body);
    EXPECT_NE(e.body.Get(), prototype.body.Get());
    ExpectNear(e.body->GetPosition(), {10, 20, 1.2f});
    EXPECT_EQ(e.body->GetAIEntity(), &e);
    EXPECT_EQ(level->runTimeObjects.front(), e.body);
    EXPECT_TRUE(InPhysics(e.body));
    CPPtr<CPPhysicData> physicData = e.body->GetPhysicData();
    ASSERT_TRUE(physicData);
    EXPECT_TRUE(physicData->rigidBody);
    EXPECT_TRUE(physicData->addController);
    EXPECT_TRUE(physicData->controller);
    EXPECT_TRUE(e.smoke);

    // Boxes four times as tall; the vehicle's radius is measured after.
    const float prototypeHalf = prototype.body->GetPartsBox().halfSize.z;
    EXPECT_NEAR(e.body->GetPartsBox().halfSize.z, 4 * prototypeHalf, 1e-4f);
    EXPECT_NEAR(e.body->GetPartsBox().maximum.z - e.body->GetPartsBox().minimum.z, 8 * prototypeHalf, 1e-4f);
    EXPECT_NEAR(e.body->GetPartBoxes()[0].halfSize.z, 4, 1e-5f);
    EXPECT_NEAR(e.vehicle->GetRadius(), 4 * prototypeHalf, 1e-4f);
    EXPECT_NEAR(prototype.vehicle->GetRadius(), prototypeHalf, 1e-4f);

    // A second clone shares nothing with the first.
    task->AddEnemy("walker", -10, 5);
    ASSERT_EQ(task->registry->GetCount(), 2u);
    AI_Entity& f = Live(1);
    EXPECT_NE(f.vehicle.Get(), e.vehicle.Get());
    EXPECT_NE(f.body.Get(), e.body.Get());
    f.health = 1;
    f.sounds["melee1"] = "other";
    EXPECT_EQ(e.health, 45);
    EXPECT_NE(*e.sounds.Find("melee1"), "other");
    EXPECT_EQ(level->runTimeObjects.front(), f.body);
    EXPECT_TRUE(task->HasEntity(&e));
    EXPECT_TRUE(task->HasEntity(&f));
    EXPECT_FALSE(task->HasEntity(&prototype));
    EXPECT_FALSE(task->HasEntity(nullptr));
}

// The entity after a removed one is updated in the same pass, once.
TEST_F(EnemiesTest, ThePassRemovesFlaggedEnemiesAndKeepsTheOthersInOrder)
{
    for (float x : {0.0f, 10.0f, 20.0f}) task->AddEnemy("scav", x, 0);
    CPPtr<AI_Entity> a = &Live(0), b = &Live(1), c = &Live(2);
    const CPPtr<CPGameObject> bBody = b->body;
    b->removeMe = true;
    // Each entity's update turns its working parity once.
    const bool aParity = a->tickParity, cParity = c->tickParity;
    task->registry->UpdateAll();
    EXPECT_NE(a->tickParity, aParity);
    EXPECT_NE(c->tickParity, cParity);
    ASSERT_EQ(task->registry->GetCount(), 2u);
    EXPECT_EQ(&Live(0), a.Get());
    EXPECT_EQ(&Live(1), c.Get());
    EXPECT_EQ(task->registry->vehicles, (std::vector<SimpleVehicle*>{a->vehicle.Get(), c->vehicle.Get()}));
    EXPECT_FALSE(InLevel(bBody));
    EXPECT_TRUE(InLevel(a->body));
    EXPECT_FALSE(task->HasEntity(b.Get()));
    EXPECT_TRUE(task->HasEntity(c.Get()));

    // The last one flagged: removed, and the pass ends.
    c->removeMe = true;
    task->registry->UpdateAll();
    ASSERT_EQ(task->registry->GetCount(), 1u);
    EXPECT_EQ(&Live(0), a.Get());
    EXPECT_EQ(task->registry->vehicles.size(), 1u);

    // An entity let go by the registry lets go of its body too.
    b = nullptr;
    CPManagedObject::CollectGarbage();
    EXPECT_EQ(bBody->GetAIEntity(), nullptr);
}

TEST_F(EnemiesTest, ALoopSoundPlaysFromTheSecondLiveEnemyOfAKindUntilTheLastLeaves)
{
    CPPtr<CNSound> loop = Sound("walker_loop");
    ASSERT_TRUE(loop);
    task->AddEnemy("walker", 0, 0);
    EXPECT_EQ(Count("walker"), 1);
    EXPECT_EQ(AI_LiveWalkerCount, 1);
    EXPECT_FALSE(loop->IsPlaying());
    task->AddEnemy("walker", 5, 0);
    EXPECT_EQ(Count("walker"), 2);
    EXPECT_EQ(AI_LiveWalkerCount, 2);
    EXPECT_TRUE(loop->IsPlaying());

    task->OnEnemyRemoved("walker");
    EXPECT_TRUE(loop->IsPlaying());
    task->OnEnemyRemoved("walker");
    EXPECT_EQ(Count("walker"), 0);
    EXPECT_EQ(AI_LiveWalkerCount, 0);
    EXPECT_FALSE(loop->IsPlaying());

    // With the count at 0 the next one starts it at once.
    task->AddEnemy("walker", 5, 5);
    EXPECT_EQ(Count("walker"), 1);
    EXPECT_TRUE(loop->IsPlaying());

    // Other kinds: a scav's "none" plays nothing; counts are per kind.
    task->AddEnemy("scav", 0, 9);
    task->AddEnemy("scav", 0, 9);
    EXPECT_EQ(Count("scav"), 2);
    EXPECT_EQ(AI_LiveWalkerCount, 1);
    // An absent count goes below 0 and stops what there is to stop.
    task->OnEnemyRemoved("ghost");
    EXPECT_EQ(Count("ghost"), -1);
}

// A level stop takes every enemy out of the physics and the level, and
// counts out each one not counted out yet: no loop sound outlives it and
// no walker stays counted.
TEST_F(EnemiesTest, ClearingEmptiesTheRegistryAndCountsTheEnemiesOut)
{
    CPPtr<CNSound> loop = Sound("walker_loop");
    ASSERT_TRUE(loop);
    for (float x : {0.0f, 10.0f, 20.0f}) task->AddEnemy("walker", x, 0);
    task->AddEnemy("tankjr", 0, 30);
    ASSERT_EQ(task->registry->GetCount(), 4u);
    EXPECT_TRUE(loop->IsPlaying());
    EXPECT_EQ(AI_LiveWalkerCount, 3);
    // One walker has been paid for already and told the task.
    Live(1).deathHandled = true;
    task->OnEnemyRemoved("walker");

    std::vector<CPPtr<CPGameObject>> bodies;
    for (std::size_t i = 0; i < 4; ++i) bodies.push_back(Live(i).body);
    task->registry->Clear();
    EXPECT_EQ(task->registry->GetCount(), 0u);
    EXPECT_TRUE(task->registry->vehicles.empty());
    for (const CPPtr<CPGameObject>& body : bodies) {
        EXPECT_FALSE(InLevel(body));
        EXPECT_FALSE(InPhysics(body));
        EXPECT_FALSE(body->HasCollision());
        EXPECT_EQ(body->GetDrawableKind(), DrawableGroup);
        EXPECT_FALSE(body->GetPhysicData()->rigidBody);
        EXPECT_FALSE(body->GetPhysicData()->applyStoredMotion);
    }
    EXPECT_EQ(Count("walker"), 0);
    EXPECT_EQ(Count("tankjr"), 0);
    EXPECT_EQ(AI_LiveWalkerCount, 0);
    EXPECT_FALSE(loop->IsPlaying());

    // The next level's first walker counts from 0 again.
    task->AddEnemy("walker", 0, 0);
    EXPECT_EQ(Count("walker"), 1);
    EXPECT_EQ(AI_LiveWalkerCount, 1);
}

TEST_F(EnemiesTest, AnEnemyThatCannotBeClonedIsNotPlacedAndItsKindIsNamed)
{
    struct Case {
        const char* kind;
        const char* reason;
    };
    const Case cases[] = {{"nobody", "model is not loaded"},
                          {"nophysics", "no physics body"},
                          {"nolevel", "no level"},
                          {"noworld", "no physics world"}};
    task->ReadAIData("nobody 10 1 1\nnophysics 10 1 1\nnolevel 10 1 1\nnoworld 10 1 1\n");
    Prototype("nophysics").AttachGameObject(new CPGameObject("plain"));
    GiveBody("nolevel");
    GiveBody("noworld");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        if (std::string(c.kind) == "nolevel") {
            delete level;
            level = nullptr;
        }
        if (std::string(c.kind) == "noworld") {
            level = new CPLevel();
            physics->DestroyWorld();
        }
        testing::internal::CaptureStderr();
        task->AddEnemy(c.kind, 1, 1);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(task->registry->GetCount(), 0u);
        EXPECT_FALSE(task->liveCounts.Find(c.kind));
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find(std::string("\"") + c.kind + "\""), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    }

    // An unknown kind places nothing and says nothing.
    testing::internal::CaptureStderr();
    task->AddEnemy("unknown", 1, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(task->liveCounts.Find("unknown"));
    EXPECT_EQ(AI_LiveWalkerCount, 0);
}

TEST_F(EnemiesTest, APrototypeGetsTheModelOfItsKindOnce)
{
    CPPtr<AI_Task> fresh = new AI_Task();
    fresh->ReadAIData("walker 30 1.2 4 60 2 0 0 1 bite 2 0.5 0 -1 0 walker.dat blood1 walker_loop 50 1\n");
    AI_Entity& prototype = **fresh->prototypes.Find("walker");
    EXPECT_FALSE(prototype.body);

    // Through the mission loader's hook, which the task installs.
    EXPECT_TRUE(PreloadEnemyModel("walker"));
    ASSERT_TRUE(prototype.body);
    EXPECT_EQ(prototype.body->GetName(), "walker");
    EXPECT_EQ(prototype.body->GetAIEntity(), &prototype);
    CPGameObject* body = prototype.body.Get();
    EXPECT_TRUE(fresh->PreloadEnemyModel("walker"));
    EXPECT_EQ(prototype.body.Get(), body);
    EXPECT_FALSE(PreloadEnemyModel("scav"));

    // A mission naming the kind preloads it.
    CPPtr<AI_Task> other = new AI_Task();
    other->ReadAIData("walker 30 1.2 4\n");
    data->ReadMissionInfo("90.0 10 3 1 walker,40;ghost,60 25 none,100\n", nullptr);
    EXPECT_TRUE((*other->prototypes.Find("walker"))->body);

    // Without a task nothing is known.
    fresh = nullptr;
    other = nullptr;
    task = nullptr;
    CPManagedObject::CollectGarbage();
    EXPECT_FALSE(PreloadEnemyModel("walker"));
}

TEST_F(EnemiesTest, ThePlayersMirrorTakesPlaceHeadingAndSpeed)
{
    CPPtr<CPGameObject> player = BuildTestBox("player", 1, 1, 2, 1.0f, {3, 4, 1});
    player->GetPartBoxes().push_back(CPObb({0, 0, 0, 0}, {1, 2.5f, 0.5f, 0}));
    player->SetDirty();
    player->UpdateTransform();
    struct Case {
        Vector3 direction;
        float speed;
        Vector3 forward;
        float expectedSpeed;
    };
    const Case cases[] = {
        {{0, -2, 5}, -12, {0, 1, 0}, 12},
        {{3, 4, 0}, 5, {0.6f, 0.8f, 0}, 5},
        {{0, 0, 1}, 3, {0, 0, 0}, 3},
        {{0, 0, 0}, -2, {0, 0, 0}, 2},
        {{1, 0, 0}, std::nanf(""), {1, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        Vector3 direction = c.direction;
        task->UpdatePlayerVehicle(player, direction, c.speed);
        const SimpleVehicle& v = *task->playerVehicle;
        SCOPED_TRACE(c.speed);
        ExpectNear(v.GetPosition(), {3, 4, 1});
        EXPECT_NEAR(v.GetRadius(), 2.5f, 1e-5f);
        ExpectNear(v.GetForward(), c.forward);
        EXPECT_EQ(v.speed, c.expectedSpeed);
        EXPECT_EQ(v.GetMaxSpeed(), c.expectedSpeed);
        // The caller's vector is flattened and normalised in place.
        EXPECT_EQ(direction.z, 0);
    }
}

TEST_F(EnemiesTest, TheTaskRunsFromLevelStartToLevelStopAndRestsWhileTheTimerIsStopped)
{
    EXPECT_EQ(task->GetPriority(), 5000);
    EXPECT_EQ(task->GetKind(), 1);
    EXPECT_EQ(task->GetTypeName(), "AI_Task");
    EXPECT_EQ(AI_Task::Get(), task.Get());
    EXPECT_EQ(CPLevel::GetAI(), task.Get());

    task->OnLevelStart();
    EXPECT_EQ(task->GetPriority(), 100);
    EXPECT_TRUE(kernel->IsActive(task.Get()));
    EXPECT_TRUE(task->IsRunning());
    task->Update();
    task->Update();
    EXPECT_EQ(task->GetUpdateCount(), 2u);

    CPPtr<CPGlobalTimer> timer = new CPGlobalTimer();
    timer->Stop();
    task->Update();
    EXPECT_EQ(task->GetUpdateCount(), 2u);
    timer = nullptr;
    CPManagedObject::CollectGarbage();

    task->AddEnemy("tankjr", 0, 0);
    task->OnLevelStop();
    EXPECT_EQ(task->registry->GetCount(), 0u);
    EXPECT_TRUE(task->IsKilled());
    EXPECT_FALSE(task->IsRunning());

    // Started again before the kernel let it go: listed once.
    task->OnLevelStart();
    EXPECT_TRUE(task->IsRunning());
    EXPECT_EQ(kernel->GetActiveCount(), 1u);
    EXPECT_EQ(task->GetUpdateCount(), 0u);
}

}  // namespace
