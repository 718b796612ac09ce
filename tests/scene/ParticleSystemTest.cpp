/*
 * Tests CPParticleSystem against the fixture's small data files. A system is built on an owner, or
 * on none, and one or more emitter record names. It is started, then driven by Emit, and its
 * particles are counted in the manager's batches. The cases cover interval timing and carried
 * time, runaway frames, lifetime and the standing-structure exception, direction and cone, chained
 * stages and wreck shakes. The last cases cover how a game object starts, stops and copies its
 * system.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/CPKernel.h"
#include "game/CPGameObject.h"
#include "scene/CPParticleSystem.h"
#include "ParticlesFixture.h"

namespace {

using ParticleSystemTest = ParticlesFixture;

// Looks the batch up and dereferences it unchecked, so the name must be one the fixture's
// particles file defines, such as plain or mono.
std::size_t Count(CPParticlesManager* manager, const char* batch)
{
    return manager->FindBatch(batch)->GetParticleCount();
}

// Runs one system update of dt seconds.
void Emit(CPParticleSystem* system, float dt)
{
    // Update reads the global frame time, so setting it first is what makes dt the length of this
    // step; the fixture's TearDown sets it back to 0.
    g_frameTime = dt;
    system->Update();
}

TEST_F(ParticleSystemTest, EmitsOncePerIntervalStrictlyPassedAndCarriesTheRest)
{
    CPPtr<CPParticleSystem> system = new CPParticleSystem(nullptr, "a");
    system->SetEmissionInterval(0.5f);
    ASSERT_TRUE(system->Start());
    Emit(system.Get(), 1.2f);
    EXPECT_EQ(Count(m_manager.Get(), "plain"), 2u);
    EXPECT_NEAR(system->GetTimeSinceEmission(), 0.2f, 1e-5);

    // Clear empties the batches, so the counts below start from zero.
    m_manager->Clear();
    system->Start();  // already running: refused, but the timers are reset
    EXPECT_FLOAT_EQ(system->GetTimeSinceEmission(), 0);
    Emit(system.Get(), 0.5f);
    EXPECT_EQ(Count(m_manager.Get(), "plain"), 0u);
    Emit(system.Get(), 0.5f);
    EXPECT_EQ(Count(m_manager.Get(), "plain"), 1u);
    EXPECT_FLOAT_EQ(system->GetTimeSinceEmission(), 0.5f);
}

TEST_F(ParticleSystemTest, NoIntervalOrAHugeFrameNeverHangs)
{
    // An interval of zero or below never emits, even across a frame of 1e30 seconds.
    for (float interval : {0.0f, -1.0f}) {
        CPPtr<CPParticleSystem> system = new CPParticleSystem(nullptr, "a");
        system->SetEmissionInterval(interval);
        system->Start();
        Emit(system.Get(), 0.1f);
        Emit(system.Get(), 1e30f);
        EXPECT_EQ(Count(m_manager.Get(), "plain"), 0u);
        EXPECT_TRUE(system->IsRunning());  // endless: it never stops on its own
    }

    // A stall of a day at a millionth of a second: a bounded burst, the
    // rest of the time used up without emitting.
    CPPtr<CPParticleSystem> system = new CPParticleSystem(nullptr, "a");
    system->SetEmissionInterval(1e-6f);
    system->Start();
    // 86400 seconds at 1e-6 would be 8.64e10 emissions; only kMaxEmissionsPerUpdate are made, and
    // whole intervals are dropped until the remainder lies in (0, 1e-6].
    Emit(system.Get(), 86400);
    EXPECT_EQ(Count(m_manager.Get(), "plain"), static_cast<std::size_t>(CPParticleSystem::kMaxEmissionsPerUpdate));
    EXPECT_LE(system->GetTimeSinceEmission(), 1e-6f);
    EXPECT_GT(system->GetTimeSinceEmission(), 0);
}

// Lifetime 3 at an interval of 0.5: six frames reach an elapsed of exactly 3 and the system still
// runs; the seventh passes 3, so it stops and is killed.
TEST_F(ParticleSystemTest, StopsAfterTheEmissionThatPassesItsLifetimeUnlessItBurnsAStandingStructure)
{
    CPPtr<CPParticleSystem> system = new CPParticleSystem(nullptr, "a");
    system->SetEmissionInterval(0.5f);
    system->SetLifetime(3);
    system->Start();
    for (int i = 0; i < 6; ++i) Emit(system.Get(), 0.5f);
    EXPECT_TRUE(system->IsRunning());
    EXPECT_FLOAT_EQ(system->GetElapsed(), 3);
    Emit(system.Get(), 0.5f);
    EXPECT_FALSE(system->IsRunning());
    EXPECT_TRUE(system->IsKilled());

    // The same stopped system is restarted for each lifetime; a lifetime of 0 or below never ends
    // it, even after 100 frames.
    for (float lifetime : {0.0f, -1.0f}) {
        system->SetLifetime(lifetime);
        system->Start();
        for (int i = 0; i < 100; ++i) Emit(system.Get(), 0.5f);
        EXPECT_TRUE(system->IsRunning());
    }

    // A destructible structure with health left keeps its flame burning.
    CPPtr<CPGameObject> tower = new CPGameObject("tower");
    // Class value 3 with health above zero keeps elapsed at 0 through 40 frames, so the lifetime
    // never runs down. Once health is 0, the seven frames needed to pass 3 seconds stop it.
    tower->objectClass = 3;
    tower->health = 50;
    CPPtr<CPParticleSystem> flame = new CPParticleSystem(tower.Get(), "a");
    flame->SetEmissionInterval(0.5f);
    flame->SetLifetime(3);
    flame->Start();
    for (int i = 0; i < 40; ++i) Emit(flame.Get(), 0.5f);
    EXPECT_TRUE(flame->IsRunning());
    EXPECT_FLOAT_EQ(flame->GetElapsed(), 0);
    tower->health = 0;
    for (int i = 0; i < 7; ++i) Emit(flame.Get(), 0.5f);
    EXPECT_FALSE(flame->IsRunning());
}

TEST_F(ParticleSystemTest, EmitsAtItsOwnerAlongTheDirectionWithinTheCone)
{
    CPPtr<CPGameObject> owner = new CPGameObject("burner");
    owner->SetPosition({5, 6, 7});
    owner->UpdateTransform();

    struct Case {
        const char* record;
        float x, y, z;  // the exact velocity, for a cone of 0
    };
    // Expected velocity is speed times the unit direction: along (speed 10, direction 2,0,0) gives
    // (10,0,0), and down (0,0,-3) gives (0,0,-10). still has a zero direction yet gives (0,0,10),
    // and a has speed 0. With no jitter, every position is the owner's.
    const Case exact[] = {{"a", 0, 0, 0}, {"along", 10, 0, 0}, {"down", 0, 0, -10}, {"still", 0, 0, 10}};
    for (const Case& c : exact) {
        SCOPED_TRACE(c.record);
        CPParticleSystem system(owner.Get(), c.record);
        ASSERT_EQ(system.GetEmitters().size(), 1u);
        const ParticleDesc desc = system.BuildParticleDesc(system.GetEmitters()[0], true);
        EXPECT_NEAR(desc.velocity.x, c.x, 1e-5);
        EXPECT_NEAR(desc.velocity.y, c.y, 1e-5);
        EXPECT_NEAR(desc.velocity.z, c.z, 1e-5);
        EXPECT_FLOAT_EQ(desc.position.x, 5);
        EXPECT_FLOAT_EQ(desc.position.z, 7);
    }

    // A cone of 90 degrees: up to 44 degrees about +y, at every azimuth.
    CPParticleSystem wide(owner.Get(), "wide");
    // Each angle from +y is acos(y / speed) in degrees, and fmin keeps rounding from pushing the
    // ratio above 1. x beyond ±1 at least 200 times each way shows the azimuth varies.
    float widest = 0;
    int east = 0, west = 0;
    for (int i = 0; i < 2000; ++i) {
        const ParticleDesc desc = wide.BuildParticleDesc(wide.GetEmitters()[0], true);
        const double speed = Vector3::Length(desc.velocity);
        EXPECT_NEAR(speed, 10, 1e-3);
        const float angle = static_cast<float>(std::acos(std::fmin(1.0, desc.velocity.y / speed)) * 57.29578);
        widest = std::max(widest, angle);
        if (desc.velocity.x > 1) ++east;
        if (desc.velocity.x < -1) ++west;
    }
    EXPECT_LE(widest, 44.01f);
    EXPECT_GT(widest, 40);
    EXPECT_GT(east, 200);
    EXPECT_GT(west, 200);
}

TEST_F(ParticleSystemTest, OneEmissionIsAChainOfItsStages)
{
    CPPtr<CPGameObject> owner = new CPGameObject("burner");
    owner->SetPosition({5, 0, 0});
    owner->UpdateTransform();
    // nothing has no record, so only two emitters are built, while all three names are kept.
    CPPtr<CPParticleSystem> system = new CPParticleSystem(owner.Get(), std::vector<std::string>{"a", "nothing", "b"});
    EXPECT_EQ(system->GetEmitters().size(), 2u);
    EXPECT_EQ(system->GetEmitterNames().size(), 3u);
    system->SetEmissionInterval(0.5f);
    system->Start();
    // One 0.6-second frame at an interval of 0.5 emits a single head particle in plain at the
    // owner's x of 5, with b's mono stage chained to it.
    Emit(system.Get(), 0.6f);
    ASSERT_EQ(Count(m_manager.Get(), "plain"), 1u);
    const Particle& head = m_manager->FindBatch("plain")->GetParticles()[0];
    EXPECT_FLOAT_EQ(head.position.x, 5);
    ASSERT_TRUE(head.chained);
    EXPECT_EQ(head.chained->batchName, "mono");
    EXPECT_FALSE(head.chained->chained);
    // The later stage keeps its jitter alone: an offset from its parent.
    EXPECT_LE(std::fabs(head.chained->position.x), 0.25f);
    const Vector3 offset = head.chained->position;

    // Six manager steps total 0.75 seconds. The chained stage is then in the mono batch at the
    // owner's x plus its offset, and at the offset alone in y because the owner sits at y 0.
    for (int i = 0; i < 6; ++i) Step(0.125f);
    ASSERT_EQ(Count(m_manager.Get(), "mono"), 1u);
    EXPECT_FLOAT_EQ(m_manager->FindBatch("mono")->GetParticles()[0].position.x, 5 + offset.x);
    EXPECT_FLOAT_EQ(m_manager->FindBatch("mono")->GetParticles()[0].position.y, offset.y);

    // Without any record it runs and spawns nothing.
    CPPtr<CPParticleSystem> empty = new CPParticleSystem(owner.Get(), "nothing");
    empty->Start();
    Emit(empty.Get(), 5);
    EXPECT_TRUE(empty->IsRunning());
}

TEST_F(ParticleSystemTest, AWreckShakesAtTheNextUpdateThenAtEmissionsAtMostThreeTimes)
{
    CPPtr<CPParticleSystem> system = new CPParticleSystem(nullptr, "a");
    system->SetEmissionInterval(0.5f);
    system->Start();
    system->SetWreck(true);
    // The first update after SetWreck shakes once, even though 0.01 seconds emits nothing; later
    // shakes come only with emitting frames, and 200 of them still stop at 3.
    Emit(system.Get(), 0.01f);
    EXPECT_EQ(system->GetWreckSteps(), 1);
    Emit(system.Get(), 0.01f);
    EXPECT_EQ(system->GetWreckSteps(), 1);  // no emission since: no shake
    Emit(system.Get(), 0.5f);
    EXPECT_EQ(system->GetWreckSteps(), 2);
    for (int i = 0; i < 200; ++i) Emit(system.Get(), 0.5f);
    EXPECT_EQ(system->GetWreckSteps(), 3);
}

TEST_F(ParticleSystemTest, TheObjectStartsStopsAndCopiesItsParticleSystem)
{
    // A kernel exists for the test's span because activation puts the system into it, which the
    // next test checks with IsActive.
    CPKernel* kernel = new CPKernel();
    CPPtr<CPGameObject> object = CreateParticleSystemObject({"a", "b"}, 0.25f);
    EXPECT_EQ(object->GetName(), "psystem");
    EXPECT_EQ(object->GetDrawableKind(), DrawableParticles);
    EXPECT_FALSE(object->HasShadow());
    EXPECT_FLOAT_EQ(object->GetMainBox().halfSize.x, 0.5f);
    CPParticleSystem* system = object->GetParticleSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetOwner(), object.Get());
    EXPECT_FLOAT_EQ(system->GetEmissionInterval(), 0.25f);
    EXPECT_EQ(object->GetDrawable(), nullptr);  // drawn by the manager, not the queue

    object->Activate(200);
    EXPECT_TRUE(system->IsRunning());
    EXPECT_EQ(system->GetPriority(), 200);
    object->Deactivate();
    EXPECT_FALSE(system->IsRunning());

    CPPtr<CPGameObject> copy = new CPGameObject("psystem");
    copy->CopyFrom(object);
    ASSERT_EQ(copy->GetDrawableKind(), DrawableParticles);
    CPParticleSystem* copied = copy->GetParticleSystem();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, system);
    EXPECT_EQ(copied->GetOwner(), copy.Get());
    EXPECT_FLOAT_EQ(copied->GetEmissionInterval(), 0.25f);
    EXPECT_EQ(copied->GetEmitters().size(), 2u);
    EXPECT_FALSE(copied->IsRunning());

    copy->Activate(300);
    EXPECT_TRUE(copied->IsRunning());
    // Both objects are released before the kernel is deleted, and garbage is collected last so
    // their systems go too.
    copy = nullptr;
    object = nullptr;
    delete kernel;
    CPManagedObject::CollectGarbage();
}

TEST_F(ParticleSystemTest, AHiddenObjectStartsNoSystemAndAnObjectGoneStopsItsOwn)
{
    CPKernel* kernel = new CPKernel();
    CPPtr<CPGameObject> object = CreateParticleSystemObject({"a"}, 0.25f);
    CPPtr<CPParticleSystem> system = object->GetParticleSystem();
    ASSERT_TRUE(system);
    object->SetVisible(false);
    object->Activate(200);
    EXPECT_TRUE(object->IsActive());
    EXPECT_FALSE(system->IsRunning());
    EXPECT_FALSE(kernel->IsActive(system.Get()));
    object->Deactivate();
    object->SetVisible(true);
    object->Activate(200);
    EXPECT_TRUE(system->IsRunning());
    object->Deactivate();

    // Run by hand on an object never activated, as a burning target's
    // flames are: the object's end stops it, so it never emits at an
    // object that is gone.
    ASSERT_TRUE(kernel->AddTask(system));
    // The test's own reference keeps the system alive after the object is collected, so its
    // stopped and killed state can be checked.
    object = nullptr;
    CPManagedObject::CollectGarbage();
    EXPECT_FALSE(system->IsRunning());
    EXPECT_TRUE(system->IsKilled());
    system = nullptr;
    delete kernel;
    CPManagedObject::CollectGarbage();
}

}  // namespace
