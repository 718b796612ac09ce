// Mines on real Bullet: thrown and resting, timed and untimed expiry in
// its order, set off by an enemy and by nothing else, and only once at
// rest, and the records a mine cannot run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "core/CPManagedObject.h"
#include "game/CPMine.h"
#include "platform/math/Matrix.h"
#include "Render/CPIVBlock.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPRenderBlock.h"
#include "support/GraphicsFixture.h"
#include "BlastFixture.h"
#include "MeshWriter.h"

namespace {

// A puck of half height 0.2 with a body of mass 1.
meshgen::Node Puck(const char* name, float mass)
{
    meshgen::Node puck;
    puck.name = name;
    meshgen::AddBox(puck, {-0.4f, -0.4f, -0.2f}, {0.4f, 0.4f, 0.2f});
    puck.position = {0, 0, 0.2f};
    puck.body.sx = puck.body.sy = 0.8f;
    puck.body.sz = 0.4f;
    puck.body.mass = mass;
    meshgen::Shape shape;
    shape.sx = shape.sy = 0.8f;
    shape.sz = 0.4f;
    shape.pz = -0.2f;
    puck.shapes.push_back(shape);
    return puck;
}

class MineTest : public BlastFixture {
protected:
    void SetUp() override
    {
        BlastFixture::SetUp();
        // mine1: trigger radius 4 (PlayerFixture's catalogue); mine2 too, at 5.
        for (const char* name : {"mine1", "mine2"}) {
            dir.Write(std::string("Data/Meshes/") + name + ".rdf", std::string("mesh = ") + name + ".p3d\n");
            dir.Write(std::string("Data/Meshes/") + name + ".p3d", meshgen::EncodeP3D({Puck(name, 100)}));
        }
        weapons->AddPrototype("boom", new LaunchProbe("boom"));
    }
    CPPtr<CPMine> Make(const char* name, const std::string& parameters)
    {
        CPPtr<CPMine> mine = new CPMine(name);
        EXPECT_TRUE(mine->Init(CPWeaponsSystem::SplitParameters(parameters)));
        return mine;
    }
    // Launched through the weapons system, as the player's drop does it.
    CPMine* Drop(const char* name, const std::string& parameters, const Vector3& at, const Vector3& direction)
    {
        weapons->AddPrototype(name, Make(name, parameters));
        weapons->Create(name, &at, &direction, 20, CPPtr<CPGameObject>(player.Get()), nullptr, false);
        return dynamic_cast<CPMine*>(weapons->GetLive().back().Get());
    }
    bool Live(const CPMine* mine) const
    {
        for (const auto& object : weapons->GetLive())
            if (object.Get() == mine) return true;
        return false;
    }
    bool InPhysics(const CPMine* mine) const
    {
        return physics->GetMovingObjects().count(const_cast<CPMine*>(mine)) != 0;
    }
    // A thing with an enemy brain standing at the point (the brain is not
    // read: the mine only asks whether there is one).
    CPPtr<CPGameObject> Enemy(const Vector3& at)
    {
        CPPtr<CPGameObject> enemy = Box("enemy", at, {0.5f, 0.5f, 1}, 0);
        enemy->SetAIEntity(reinterpret_cast<AI_Entity*>(0x10));
        enemies.push_back(enemy);
        return enemy;
    }
    void TearDown() override
    {
        for (const CPPtr<CPGameObject>& enemy : enemies) enemy->SetAIEntity(nullptr);
        enemies.clear();
        BlastFixture::TearDown();
    }
    std::vector<CPPtr<CPGameObject>> enemies;
};

TEST_F(MineTest, RecordsAMineCannotRunAreRefused)
{
    dir.Write("Data/Meshes/mine2.rdf", "mesh = flat.msh\n");  // now no body at all
    dir.Write("Data/Meshes/nobody.rdf", "mesh = nobody.p3d\n");
    dir.Write("Data/Meshes/nobody.p3d", meshgen::EncodeP3D({Puck("nobody", -100)}));
    dir.Write("Data/Meshes/weightless.rdf", "mesh = weightless.p3d\n");
    dir.Write("Data/Meshes/weightless.p3d", meshgen::EncodeP3D({Puck("weightless", 0)}));
    ReadCatalogue("nobody;m;1;1;0;0;10;2;4;0;d;0\nweightless;m;1;1;0;0;10;2;4;0;d;0\n", data->mines);
    const struct {
        const char* name;
        bool runs;
    } cases[] = {
        {"mine1", true},
        {"mine9", false},   // not in the mine catalogue
        {"mine2", false},   // its model has no body
        {"nobody", false},      // an animated body: it would never fall
        {"weightless", false},  // no mass: the physics holds it in the air
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPPtr<CPMine> mine = new CPMine(c.name);
        EXPECT_EQ(mine->Init(CPWeaponsSystem::SplitParameters("boom;10;trigger;none")), c.runs);
        EXPECT_EQ(static_cast<bool>(weapons->CreatePrototype(c.name, "mine", "boom;10;trigger;none")), c.runs);
    }
    CPPtr<CPMine> mine = Make("mine1", "boom;12.5;timer;none");
    EXPECT_FLOAT_EQ(mine->info.triggerRadius, 4.0f);
    EXPECT_EQ(mine->explosionRecord, "boom");
    EXPECT_FLOAT_EQ(mine->lifetime, 12.5f);
    EXPECT_TRUE(mine->timed);
    EXPECT_FALSE(Make("mine1", "boom;12.5;Timer;none")->timed);  // compared exactly
}

TEST_F(MineTest, ALyingMineCastsItsShadowEveryUpdate)
{
    // A renderer on the test window, there before the mine's model loads:
    // the model takes its shadow material from it.
    kernel->SetWindow(GraphicsFixture::SharedWindow());
    new CPMaterialManager();
    render = new CPRender();
    ASSERT_TRUE(render->Start());
    CPPtr<CPRenderBlock> block = render->GetRenderBlock();
    ASSERT_TRUE(block);
    CPMine* mine = Drop("mine1", "boom;60;trigger;none", {0, 0, 2}, {0, 0, 0});
    ASSERT_TRUE(mine->GetShadowMaterial());
    ASSERT_NE(mine->GetShadowMaterial(), mine->GetMaterial());
    for (int update = 0; update < 3; ++update) {
        block->Clear();
        Play(1);
        // Handed over twice: by the weapons system with its own look, and by
        // itself with its shadow's.
        CPIVBlock* shadow = block->GetFrameBatch(mine->GetShadowMaterial().Get());
        ASSERT_NE(shadow, nullptr) << update;
        EXPECT_EQ(std::count(shadow->drawables.begin(), shadow->drawables.end(),
                             CPPtr<CPRenderable>(mine->GetRenderable())),
                  1);
        CPIVBlock* own = block->GetFrameBatch(mine->GetRenderable()->GetMaterial().Get());
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(std::count(own->drawables.begin(), own->drawables.end(), CPPtr<CPRenderable>(mine->GetRenderable())),
                  1);
    }
    weapons->Clear();
    block->Clear();
    block = nullptr;
    render->Stop();
    render = nullptr;
    CPManagedObject::CollectGarbage();
    delete g_materialManager;
}

TEST_F(MineTest, AThrownMineFliesAlongItsDirectionAndComesToRest)
{
    CPMine* thrown = Drop("mine1", "boom;60;trigger;none", {0, 0, 2}, {0.4f, 0, 0.4f});
    ASSERT_NE(thrown->GetPhysicData()->rigidBody, nullptr);
    EXPECT_TRUE(InPhysics(thrown));
    // 15 × the direction on a mass of 1.
    EXPECT_NEAR(Velocity(thrown).x, 6.0f, 1e-3f);
    EXPECT_NEAR(Velocity(thrown).z, 6.0f, 1e-3f);
    EXPECT_EQ(thrown->GetRotation().w, 1.0f);
    // The drop's damage is not the mine's: it keeps none of its own.
    EXPECT_EQ(thrown->damageOverride, -1.0f);

    CPMine* dropped = Drop("mine1", "boom;60;trigger;none", {10, 10, 2}, {0, 0, 0});
    Play(240);
    EXPECT_GT(thrown->GetPosition().x, 1.5f);
    EXPECT_NEAR(thrown->GetPosition().z, 0.2f, 0.1f);
    EXPECT_LT(plat::Vec3Length(Velocity(thrown)), 0.05f);
    // Without a direction it falls where it was put.
    EXPECT_NEAR(dropped->GetPosition().x, 10.0f, 1e-2f);
    EXPECT_NEAR(dropped->GetPosition().y, 10.0f, 1e-2f);
    EXPECT_NEAR(dropped->GetPosition().z, 0.2f, 0.1f);
}

TEST_F(MineTest, ExpiryComesTheUpdateAfterTheAgeReachesTheLifetime)
{
    const struct {
        const char* kind;
        int booms;
    } cases[] = {{"timer", 1}, {"trigger", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        LaunchProbe::launched.clear();
        CPMine* mine = Drop("mine1", std::string("boom;1;") + c.kind + ";none", {0, 0, 0.2f}, {0, 0, 0});
        g_frameTime = 0.25f;
        for (int i = 0; i < 4; ++i) {
            weapons->Update();
            EXPECT_TRUE(Live(mine)) << i;
        }
        EXPECT_EQ(mine->age, 1.0f);
        EXPECT_TRUE(LaunchProbe::launched.empty());
        weapons->Update();
        EXPECT_FALSE(Live(mine));
        ASSERT_EQ(static_cast<int>(LaunchProbe::launched.size()), c.booms);
        if (c.booms) {
            EXPECT_EQ(LaunchProbe::launched[0].direction.z, 1.0f);
            EXPECT_EQ(LaunchProbe::launched[0].damage, -1.0f);
            EXPECT_NEAR(LaunchProbe::launched[0].position.z, 0.2f, 0.05f);
        }
        EXPECT_EQ(mine->GetPhysicData()->rigidBody, nullptr);
        EXPECT_FALSE(InPhysics(mine));
    }
}

TEST_F(MineTest, AnEnemyWithinTheRadiusSetsItOffAndNothingElseDoes)
{
    // The player, a loose box and scenery, all within 4: nothing.
    CPMine* mine = Drop("mine1", "boom;60;timer;none", {0, 0, 0.2f}, {0, 0, 0});
    Place(player, {1, 1, 1});
    player->GetPartBoxes().push_back(CPObb({0, 0, 0, 0}, {1, 1, 1, 0}));
    player->SetDirty();
    player->UpdateTransform();
    Box("debris", {2, 0, 0.5f}, {0.5f, 0.5f, 0.5f}, 1);
    Box("wall", {0, 2.5f, 1}, {2, 0.5f, 1}, 0);
    g_frameTime = 0.05f;
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(mine->Update());
    EXPECT_TRUE(LaunchProbe::launched.empty());

    // An enemy just outside: nothing; inside: off at once, pointing up 5.
    CPPtr<CPGameObject> enemy = Enemy({0, -5.6f, 1});
    ASSERT_TRUE(mine->Update());
    Place(enemy, {0, -3.4f, 1});
    EXPECT_FALSE(mine->Update());
    ASSERT_EQ(LaunchProbe::launched.size(), 1u);
    EXPECT_EQ(LaunchProbe::launched[0].direction.z, 5.0f);
    EXPECT_EQ(LaunchProbe::launched[0].damage, -1.0f);
    EXPECT_FALSE(LaunchProbe::launched[0].homing);
    EXPECT_EQ(mine->GetPhysicData()->rigidBody, nullptr);
    EXPECT_FALSE(InPhysics(mine));
}

TEST_F(MineTest, AThrownMineLooksForEnemiesOnlyOnceItLiesStill)
{
    // An enemy beside the car that throws the mine, within 4 of its whole
    // flight: the mine is not set off in the air, only where it lands.
    Enemy({1, -2.5f, 1});
    CPMine* mine = Drop("mine1", "boom;60;trigger;none", {0, 0, 3}, {0.4f, 0, 0.4f});
    g_frameTime = 1.0f / 60.0f;
    int frames = 0;
    float stillFor = 0;
    while (Live(mine) && frames < 600) {
        const bool still = plat::Vec3Length(Velocity(mine)) < 0.5f;
        const float height = mine->GetPosition().z;
        Play(1);
        ++frames;
        if (!LaunchProbe::launched.empty()) {
            EXPECT_LT(height, 0.5f) << frames;
            EXPECT_TRUE(still) << frames;
            EXPECT_GE(stillFor, 0.15f) << frames;
            break;
        }
        stillFor = still ? stillFor + g_frameTime : 0;
    }
    ASSERT_EQ(LaunchProbe::launched.size(), 1u) << frames;
    EXPECT_NEAR(LaunchProbe::launched[0].position.z, 0.2f, 0.1f);
    EXPECT_GT(LaunchProbe::launched[0].position.x, 1.5f);
    // It flew for a good part of a second before it lay still.
    EXPECT_GT(frames, 30);
}

TEST_F(MineTest, TheUpdateThatReachesTheLifetimeStillLooksForEnemies)
{
    CPMine* mine = Drop("mine1", "boom;1;trigger;none", {0, 0, 0.2f}, {0, 0, 0});
    g_frameTime = 0.25f;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(mine->Update());
    Enemy({1, 0, 1});
    EXPECT_FALSE(mine->Update());  // the age reaches 1 here, the enemy counts
    ASSERT_EQ(LaunchProbe::launched.size(), 1u);
    EXPECT_EQ(LaunchProbe::launched[0].direction.z, 5.0f);

    // With a lifetime of 0 the first update expires it before looking.
    LaunchProbe::launched.clear();
    CPMine* brief = Drop("mine1", "boom;0;trigger;none", {0, 0, 0.2f}, {0, 0, 0});
    EXPECT_FALSE(brief->Update());
    EXPECT_TRUE(LaunchProbe::launched.empty());
}

TEST_F(MineTest, AMineDroppedWhileTheTimerStandsStillStillGetsItsBody)
{
    CPPtr<CPGlobalTimer> timer = new CPGlobalTimer();
    timer->Start();
    timer->Stop();
    CPMine* mine = Drop("mine1", "boom;60;trigger;none", {0, 0, 3}, {0, 0.2f, 0});
    EXPECT_NE(mine->GetPhysicData()->rigidBody, nullptr);
    EXPECT_TRUE(InPhysics(mine));
    EXPECT_NEAR(Velocity(mine).y, 3.0f, 1e-3f);
    timer = nullptr;
    CPManagedObject::CollectGarbage();
    g_frameTime = 1.0f / 60.0f;
    Play(120);
    EXPECT_GT(mine->GetPosition().y, 1.0f);
    EXPECT_NEAR(mine->GetPosition().z, 0.2f, 0.1f);
}

TEST_F(MineTest, ClearingTheWeaponsHandsTheBodyBack)
{
    CPMine* mine = Drop("mine1", "boom;60;trigger;none", {0, 0, 1}, {0, 0, 0});
    ASSERT_TRUE(InPhysics(mine));
    CPPtr<CPMine> held = mine;
    weapons->Clear();
    EXPECT_FALSE(InPhysics(mine));
    EXPECT_EQ(mine->GetPhysicData()->rigidBody, nullptr);
    // Relaunched, it gets a body again.
    const Vector3 at{3, 3, 1}, d{0, 0, 0};
    held->Launch(&at, &d, -1, {}, nullptr, false);
    EXPECT_NE(mine->GetPhysicData()->rigidBody, nullptr);
    held->Retire();
}

}  // namespace
