// What the shots ask of the AI: which bodies are live enemies (the homing
// shots seek those) and which are walkers (hit, never pushed), answered by
// the real AI task for enemies it placed, and a player's bolt on a walker
// and on a scav of the real registry.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "AI/AI_Task.h"
#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPManagedObject.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPhysics.h"
#include "game/CPPlayer.h"
#include "game/CPSPlazma.h"
#include "game/CPWeaponsSystem.h"
#include "platform/math/Matrix.h"
#include "platform/physics/PhysicsBody.h"
#include "support/PhysicsScene.h"

namespace {

// The bolt's hit record: counts where it was made.
class HitMark : public CPWeaponObject {
public:
    explicit HitMark(std::string name) : CPWeaponObject(std::move(name)) {}
    CPPtr<CPWeaponObject> Clone() override { return new HitMark(GetName()); }
    bool Update() override { return false; }
    void Launch(const Vector3* position, const Vector3* d, float damage, CPPtr<CPGameObject> owner,
                const float* speed, bool homing) override
    {
        CPWeaponObject::Launch(position, d, damage, owner, speed, homing);
        hits.push_back(*position);
    }
    static std::vector<Vector3> hits;
};
std::vector<Vector3> HitMark::hits;

class ShotsAtEnemiesTest : public ::testing::Test {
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
            "walker 30 1.2 4 60 2 0 0 1 bite 2 0.5 0 -1 0 walker.dat blood1 none 50 1\n"
            "scav 40 1 6 60 30 8 1 0 hmgun 1 0.5 0 -1 0 scav.dat blood1 none 80 1.2\n");
        for (const char* kind : {"walker", "scav"}) {
            CPPtr<CPGameObject> body = BuildTestBox(kind, 1, 1, 2, 1.0f, {0, 0, 0});
            body->GetPartBoxes().push_back(CPObb({0, 0, 1, 0}, {0.5f, 0.5f, 1, 0}));
            body->SetDirty();
            body->UpdateTransform();
            (*task->prototypes.Find(kind))->AttachGameObject(body);
        }
        // The level's rays test the run-time objects near the player.
        player = new CPPlayer();
        player->SetPosition({0, -50, 0});
        player->UpdateTransform();
        level->SetPlayer(player);
        weapons = new CPWeaponsSystem();
        g_frameTime = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        weapons = nullptr;
        player = nullptr;
        delete level;
        task = nullptr;
        CPManagedObject::CollectGarbage();
        physics->DestroyWorld();
        physics = nullptr;
        ground = nullptr;
        mesh = nullptr;
        CPManagedObject::CollectGarbage();
        delete data;
        delete kernel;
        CPManagedObject::CollectGarbage();
        g_frameTime = 0;
        AI_LiveWalkerCount = 0;
        std::filesystem::current_path(previous);
    }
    AI_Entity& Live(std::size_t i) { return *task->registry->entities[i]; }

    std::filesystem::path previous;
    CPKernel* kernel = nullptr;
    CPGameData* data = nullptr;
    CPPtr<CPPhysics> physics;
    CPPtr<TestMesh> mesh;
    CPPtr<CPGameObject> ground;
    CPLevel* level = nullptr;
    CPPtr<AI_Task> task;
    CPPtr<CPPlayer> player;
    CPPtr<CPWeaponsSystem> weapons;
};

TEST_F(ShotsAtEnemiesTest, TheAITellsLiveEnemiesAndWalkersByTheirBodies)
{
    task->AddEnemy("walker", 0, 10);
    task->AddEnemy("scav", 0, 20);
    ASSERT_EQ(task->registry->GetCount(), 2u);
    const CPPtr<CPGameObject> walker = Live(0).body, scav = Live(1).body;
    const EnemyBrains& brains = *task;
    // As the shots ask: a brain the AI runs that still takes hits.
    auto isLive = [&](const CPGameObject& body) {
        const AI_Entity* entity = body.GetAIEntity();
        return entity && brains.HasEntity(entity) && !brains.IgnoresHits(*entity);
    };
    auto isWalker = [&](const CPGameObject& body) { return brains.IsWalker(body.GetAIEntity()); };
    EXPECT_TRUE(isLive(*walker));
    EXPECT_TRUE(isLive(*scav));
    EXPECT_TRUE(isWalker(*walker));
    EXPECT_FALSE(isWalker(*scav));
    // The prototype's body and a plain object are no enemies.
    const CPPtr<CPGameObject> prototypeBody = (*task->prototypes.Find("walker"))->body;
    EXPECT_FALSE(isLive(*prototypeBody));
    EXPECT_FALSE(isWalker(*prototypeBody));
    CPPtr<CPGameObject> crate = new CPGameObject("crate");
    EXPECT_FALSE(isLive(*crate));
    EXPECT_FALSE(isWalker(*crate));

    // The level's slab query finds both ahead, the newest first.
    const float left[3] = {1, 0, 1}, right[3] = {1, 0, -1};
    CPLevel::ObjectList ahead;
    level->CollectEnemiesInSlab(left, right, ahead);
    EXPECT_EQ(ahead, (CPLevel::ObjectList{scav, walker}));

    // One lying dead is no longer sought; gone from the registry, its body
    // is nothing to the AI.
    Live(1).dead = true;
    EXPECT_FALSE(isLive(*scav));
    ahead.clear();
    level->CollectEnemiesInSlab(left, right, ahead);
    EXPECT_EQ(ahead, CPLevel::ObjectList{walker});
    Live(1).removeMe = true;
    task->registry->UpdateAll();
    EXPECT_FALSE(isLive(*scav));
    EXPECT_FALSE(isWalker(*scav));
    // The level stop takes the rest.
    task->registry->Clear();
    EXPECT_FALSE(isLive(*walker));
    EXPECT_FALSE(isWalker(*walker));
}

TEST_F(ShotsAtEnemiesTest, APlayersBoltPushesAScavButNotAWalker)
{
    task->AddEnemy("walker", 3, 0);
    task->AddEnemy("scav", -3, 0);
    const CPPtr<CPGameObject> walker = Live(0).body, scav = Live(1).body;
    CPPtr<CPSPlazma> bolt = new CPSPlazma("bolt");
    ASSERT_TRUE(bolt->Init(CPWeaponsSystem::SplitParameters("player;70;20;0.6;g.tga;g.fx;26;0;0;0;0;0;hit;none")));
    weapons->AddPrototype("bolt", bolt);
    weapons->AddPrototype("hit", new HitMark("hit"));
    const struct {
        const CPPtr<CPGameObject>& body;
        Vector3 direction;
        bool pushed;
    } cases[] = {{walker, {1, 0, 0}, false}, {scav, {-1, 0, 0}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body->GetName());
        HitMark::hits.clear();
        plat::PhysicsRigidBody* body = c.body->GetPhysicData()->rigidBody;
        ASSERT_NE(body, nullptr);
        body->SetVelocity({0, 0, 0});
        const Vector3 muzzle{0, 0, 1.2f};
        weapons->Create("bolt", &muzzle, &c.direction, -1, {}, nullptr, false);
        for (int i = 0; i < 20 && !weapons->GetLive().empty(); ++i) weapons->Update();
        EXPECT_TRUE(weapons->GetLive().empty());
        // Hit on its near face.
        ASSERT_EQ(HitMark::hits.size(), 1u);
        EXPECT_NEAR(std::fabs(HitMark::hits[0].x), 2.5f, 1e-4f);
        const plat::Vec3 v = body->GetVelocity();
        EXPECT_EQ(v.x * c.direction.x > 0, c.pushed) << v.x;
        if (!c.pushed) {
            EXPECT_EQ(plat::Vec3Length(v), 0.0f);
        }
    }
}

}  // namespace
