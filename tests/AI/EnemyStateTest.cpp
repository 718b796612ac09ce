// The enemy's state machine on the demo level: the working and skipped
// updates, thinking's thresholds, the states' behaviour, leaving and the
// dead body's lying and sinking.
#include "EnemyFixture.h"

#include "core/CPSettings.h"
#include "Render/CPPerspectiveCamera.h"
#include "Sound/CNAudio.h"
#include "Sound/CNSound.h"
#include "support/ScreenSize.h"

namespace {

using State = AI_Entity::State;

// The chase camera's perspective view (no overhead zoom) for the life of
// the object.
struct ChaseView {
    ChaseView() : zoom(g_cameraZoom) { g_cameraZoom = 0; }
    ~ChaseView() { g_cameraZoom = zoom; }
    ChaseView(const ChaseView&) = delete;
    ChaseView& operator=(const ChaseView&) = delete;
    float zoom;
};

class EnemyStateTest : public EnemyLevel {
protected:
    // The car in the open north-west of the demo level.
    static constexpr float kCarX = -60, kCarY = -80;

    void SetUp() override
    {
        EnemyLevel::SetUp();
        PlacePlayer(kCarX, kCarY);
    }

    // An enemy at distance d east of the car, level with the car's origin,
    // in state s.
    void PutEast(AI_Entity& e, float d, std::int32_t s)
    {
        Put(e, {kCarX + d, kCarY, player->GetPosition().z});
        e.EnterState(s);
    }
};

TEST_F(EnemyStateTest, TheThreeKindsCloseInOnTheCarAndAttack)
{
    // The shooters start beyond their fire ranges (45 and 60).
    const CPPtr<AI_Entity> held[3] = {&Spawn("walker", -60, -60), &Spawn("scav", -5, -95), &Spawn("tankjr", 4, -95)};
    AI_Entity &walker = *held[0], &scav = *held[1], &tank = *held[2];
    const Vector3 car = player->GetPosition();
    const float start[3] = {FlatDistance(walker.body->GetPosition(), car), FlatDistance(scav.body->GetPosition(), car),
                            FlatDistance(tank.body->GetPosition(), car)};
    // The tank must also get round the scavenger, which stands in its line
    // of fire for a while.
    Frames(60 * 9);
    const AI_Entity* enemies[3] = {&walker, &scav, &tank};
    for (int i = 0; i < 3; ++i) {
        const AI_Entity& e = *enemies[i];
        SCOPED_TRACE(e.kind);
        ASSERT_TRUE(Finite(e.body->GetPosition()));
        const float d = FlatDistance(e.body->GetPosition(), player->GetPosition());
        EXPECT_LT(d, start[i] - 5);
        // Upright, its parts turned toward the car.
        EXPECT_LT(e.downAxis.z, -0.98f);
        EXPECT_FALSE(e.dead);
    }
    // The walker bites at the car (the car is 4 long); the shooters stand
    // within range and fire.
    EXPECT_EQ(walker.GetStateId(), State::Melee);
    EXPECT_LT(FlatDistance(walker.body->GetPosition(), player->GetPosition()), 5.5f);
    for (const AI_Entity* e : {&scav, &tank}) {
        EXPECT_EQ(e->GetStateId(), State::Fire) << e->kind;
        EXPECT_LT(FlatDistance(e->body->GetPosition(), player->GetPosition()) + 2, e->fireRange) << e->kind;
    }
}

TEST_F(EnemyStateTest, AnEnemyWorksOnEverySecondUpdateAndCountsOnlyThoseFrames)
{
    AI_Entity& e = Spawn("scav", kCarX + 20, kCarY);
    // The first update works: with no state it enters pursuit at once.
    e.Update(0.1f);
    EXPECT_TRUE(e.tickParity);
    EXPECT_EQ(e.GetStateId(), State::Pursuit);
    EXPECT_EQ(e.timeInState, 0);
    // The second does nothing.
    const Vector3 heading = e.vehicle->GetForward();
    e.Update(0.1f);
    EXPECT_FALSE(e.tickParity);
    EXPECT_EQ(e.timeInState, 0);
    EXPECT_EQ(e.vehicle->GetForward().x, heading.x);

    // A wander of 3 s lasts 48 updates of 0.125 s: 24 working ones count
    // 0.125 each; the one that finds the time used up thinks, after its own
    // behaviour and without counting.
    e.EnterState(State::Wander);
    int updates = 0;
    while (e.GetStateId() == State::Wander && updates < 100) {
        e.Update(0.125f);
        ++updates;
        if (e.GetStateId() == State::Wander) {
            EXPECT_EQ(e.timeInState, 0.125f * static_cast<float>((updates + 1) / 2));
        }
    }
    EXPECT_EQ(updates, 49);
    EXPECT_EQ(e.GetStateId(), State::Pursuit);
    EXPECT_EQ(e.timeInState, 0);
}

// Think's rules by the state it ends, the distance to the car and the
// kind's ranges; a change stops the vehicle and lets the next state's
// sound start.
TEST_F(EnemyStateTest, ThinkingChoosesTheNextStateByDistanceSightAndRanges)
{
    struct Case {
        const char* what;
        bool melee;
        bool canFire;
        std::int32_t from;
        float distance;
        std::int32_t to;
        bool change;
        bool despawn;
    };
    // A shooter: sight 50, fire 10, minimum 3. A melee kind: the same, its
    // reach 1.89 (a car 1 unit deep: in reach up to 3.26 away), minimum 30.
    const Case cases[] = {
        {"exactly at sight range stays", false, true, State::Pursuit, 50, State::Pursuit, false, false},
        {"beyond sight range leaves", false, true, State::Pursuit, 50.5f, State::Death, true, true},
        {"fires at 7.9", false, true, State::Pursuit, 7.9f, State::Fire, true, false},
        {"not at 8", false, true, State::Pursuit, 8, State::Pursuit, false, false},
        {"too close evades", false, true, State::Pursuit, 2.5f, State::Evasion, true, false},
        {"no gun, no fire", false, false, State::Pursuit, 5, State::Pursuit, false, false},
        {"wander pursues", false, true, State::Wander, 20, State::Pursuit, true, false},
        {"evasion pursues", false, true, State::Evasion, 20, State::Pursuit, true, false},
        {"evasion beyond sight leaves", false, true, State::Evasion, 51, State::Death, true, true},
        {"fire in range fires on", false, true, State::Fire, 9.9f, State::Fire, false, false},
        {"fire out of range pursues", false, true, State::Fire, 10.5f, State::Pursuit, true, false},
        {"fire too close evades", false, true, State::Fire, 2.5f, State::Evasion, true, false},
        {"melee never evades", true, false, State::Pursuit, 20, State::Pursuit, false, false},
        {"melee in reach", true, false, State::Pursuit, 3, State::Melee, true, false},
        {"melee on in reach", true, false, State::Melee, 3, State::Melee, false, false},
        {"melee out of reach pursues", true, false, State::Melee, 4, State::Pursuit, true, false},
        {"melee out of reach fires", true, true, State::Melee, 6, State::Fire, true, false},
        {"fire, then in reach", true, true, State::Fire, 3, State::Melee, true, false},
        {"death stays", false, true, State::Death, 5, State::Death, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AI_Entity& e = Spawn(c.melee ? "walker" : "scav", kCarX + 30, kCarY);
        e.sightRange = 50;
        e.fireRange = 10;
        e.minDistance = c.melee ? 30 : 3;
        e.canFire = c.canFire;
        e.melee = c.melee;
        PutEast(e, c.distance, c.from);
        e.timeInState = 2;
        e.vehicle->SetSpeed(1);
        e.soundStarted = true;
        e.Think();
        EXPECT_EQ(e.GetStateId(), c.to);
        EXPECT_EQ(e.timeInState, 0);
        EXPECT_EQ(e.vehicle->GetSpeed() == 0, c.change);
        EXPECT_EQ(e.soundStarted, !c.change);
        EXPECT_EQ(e.despawn, c.despawn);
        // Out of the next case's line of sight.
        task->registry->Clear();
    }
}

// A melee kind is in reach when the ray at height 1.5 finds the car within
// 6/5 of its reach (the hit counts 0.8333333 of the ray's length); with two
// attacks the shorter reach counts. Reaches 1% either side of that line.
TEST_F(EnemyStateTest, AMeleeKindIsInReachWhenFiveSixthsOfTheRayToTheCarLieWithinItsShorterReach)
{
    AI_Entity& e = Spawn("walker", kCarX + 4, kCarY);
    e.sightRange = 50;
    e.melee = true;
    e.canFire = false;
    PutEast(e, 4, State::Pursuit);
    const Vector3 b = e.body->GetPosition();
    RayQuery ray;
    ray.skip = e.body;
    ray.origin = {b.x, b.y, 1.5f};
    ray.direction = {-1, 0, 0};
    ray.length = 8;
    ASSERT_TRUE(player->IntersectRay(ray));
    const float line = ray.length * 0.8333333f;

    struct Case {
        float first, second;  // the two attacks' reaches, as shares of the line
        std::int32_t count;
        bool inReach;
    };
    for (const Case& c : {Case{1.01f, 0, 1, true}, Case{0.99f, 0, 1, false}, Case{2, 0.5f, 1, true},
                          Case{2, 1.01f, 2, true}, Case{2, 0.99f, 2, false}, Case{0.99f, 2, 2, false},
                          Case{1.01f, 2, 2, true}}) {
        SCOPED_TRACE(testing::Message() << c.first << ", " << c.second << " of " << c.count);
        e.meleeAttack1.firstOffset = {0, -c.first * line, 0};
        e.meleeAttack2.firstOffset = {0, -c.second * line, 0};
        e.meleeCount = c.count;
        PutEast(e, 4, State::Pursuit);
        e.Think();
        EXPECT_EQ(e.GetStateId(), c.inReach ? State::Melee : State::Pursuit);
    }
}

TEST_F(EnemyStateTest, AShooterWithoutSightOfTheCarDoesNotFire)
{
    // The house at (40, 0) stands between the scav and the car.
    PlacePlayer(52, 0);
    AI_Entity& e = Spawn("scav", 28, 0);
    e.EnterState(State::Pursuit);
    e.Think();
    EXPECT_EQ(e.GetStateId(), State::Pursuit);
    // In the open, the same distance: it fires.
    PlacePlayer(-60, -80);
    Put(e, {-84, -80, e.body->GetPosition().z});
    e.Think();
    EXPECT_EQ(e.GetStateId(), State::Fire);
}

// The chase camera looks on from the north-west: south-east of the car is
// up the screen and far into it, north-west lies below its bottom edge.
// A scav in the open, in range and in sight, fires only while on the
// screen, and a burst's shot holds once it is off it.
TEST_F(EnemyStateTest, AShooterOffTheScreenHoldsItsFire)
{
    struct Case {
        const char* what;
        float dx, dy;
        bool fires;
    };
    const Case cases[] = {
        {"south-east, up the screen", 10, 10, true},
        {"south-east, far up the screen", 20, 20, true},
        {"north-west, below the screen", -17, -17, false},
        {"north-west, far below the screen", -24, -24, false},
    };
    // A 4:3 screen seen through the perspective view.
    const ScreenSize screen(640, 480);
    const ChaseView chase;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlacePlayer(-60, -80);
        AI_Entity& e = Spawn("scav", -60 + c.dx, -80 + c.dy);
        e.EnterState(State::Pursuit);
        e.Think();
        if (!c.fires) {
            EXPECT_EQ(e.GetStateId(), State::Pursuit);
        }
        EXPECT_EQ(e.InView(), c.fires);
        // A burst begun there: its report shoots only on the screen.
        Logs();
        e.EnterState(State::Fire);
        e.PlayAnimation("fire", true, true, e.fireAttack.firstReportFrame, e.fireAttack.secondReportFrame);
        e.OnAnimationReport(0);
        EXPECT_EQ(Shots("trasser22").size(), c.fires ? 1u : 0u);
        task->registry->Clear();
    }
}

// The display's weapon panel and minimap cover parts of the screen: a scav
// whose body's position (its model's origin, a unit above its feet) shows
// under one of them is out of the player's sight and holds its fire like
// one off the screen. East of the car (+x) shows up
// and to the left on the 640 x 480 screen.
TEST_F(EnemyStateTest, AShooterUnderTheDisplayHoldsItsFire)
{
    struct Case {
        const char* what;
        CPLevel::ScreenRect cover;
        bool fires;
    };
    const Case cases[] = {
        {"nothing covered", {0, 0, 0, 0}, true},
        {"the upper left quarter covered", {0, 0, 320, 240}, false},
        {"the upper right quarter covered", {320, 0, 320, 240}, true},
        {"the lower left quarter covered", {0, 240, 320, 240}, true},
    };
    const ScreenSize screen(640, 480);
    const ChaseView chase;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        level->displayCover = {c.cover};
        PlacePlayer(-60, -80);
        AI_Entity& e = Spawn("scav", -60 + 15, -80);
        e.EnterState(State::Pursuit);
        e.Think();
        EXPECT_EQ(e.InView(), c.fires);
        EXPECT_EQ(e.GetStateId() == State::Fire, c.fires);
        task->registry->Clear();
    }
    level->displayCover.clear();
}

TEST_F(EnemyStateTest, AThinkWithTheCarRightAboveOrAtTheSamePlaceStaysFinite)
{
    AI_Entity& e = Spawn("walker", kCarX + 10, kCarY);
    for (const Vector3& at : {Vector3{kCarX, kCarY, 10}, player->GetPosition()}) {
        Put(e, at);
        e.EnterState(State::Pursuit);
        e.Think();
        EXPECT_TRUE(e.GetStateId() == State::Pursuit || e.GetStateId() == State::Melee);
        EXPECT_TRUE(Finite(e.vehicle->GetForward()));
    }
}

TEST_F(EnemyStateTest, ADeadEnemyKeepsItsState)
{
    AI_Entity& e = Spawn("scav", kCarX + 5, kCarY);
    e.EnterState(State::Fire);
    e.health = 0;
    e.timeInState = 7;
    e.Think();
    EXPECT_EQ(e.GetStateId(), State::Fire);
    EXPECT_EQ(e.timeInState, 7);
}

// Too far: the enemy leaves silently at its next working updates, tells
// the level it went out of sight, pays nothing and is removed.
TEST_F(EnemyStateTest, APursuerBeyondSightRangeLeavesWithEnemyInvisible)
{
    AI_Entity& e = Spawn("scav", kCarX + 121, kCarY);
    const CPPtr<AI_Entity> keep = &e;
    const float money = data->money;
    e.EnterState(State::Pursuit);
    e.timeInState = 1;
    for (int i = 0; i < 12 && task->HasEntity(&e); ++i) Frames(1);
    EXPECT_FALSE(task->HasEntity(&e));
    EXPECT_TRUE(e.despawn);
    EXPECT_TRUE(e.removalCounted);
    EXPECT_FALSE(e.deathReported);
    EXPECT_EQ(Log("level"), "enemy_invisible(scav);");
    EXPECT_EQ(data->money, money);
    EXPECT_EQ(*task->liveCounts.Find("scav"), 0);
    // It played no death.
    EXPECT_NE(e.animation.name, "death1");
    EXPECT_NE(e.animation.name, "death2");
}

TEST_F(EnemyStateTest, AnEnemyFallenThroughTheGroundLeavesOnThatUpdate)
{
    AI_Entity& e = Spawn("walker", kCarX + 20, kCarY);
    e.Update(g_frameTime);  // enters pursuit
    e.Update(g_frameTime);
    Put(e, {kCarX + 20, kCarY, -0.5f});
    e.Update(g_frameTime);
    EXPECT_TRUE(e.removeMe);
    EXPECT_TRUE(e.dead);
    EXPECT_EQ(Log("level"), "enemy_invisible(walker);");
    EXPECT_EQ(AI_LiveWalkerCount, 0);
}

// A stuck pursuer (it has moved less than 0.5 in 0.75 s of counted time)
// wanders off, keeping its speed.
TEST_F(EnemyStateTest, AStuckPursuerWanders)
{
    AI_Entity& e = Spawn("tankjr", kCarX + 30, kCarY);
    e.EnterState(State::Pursuit);
    e.lastPosition = e.body->GetPosition();
    e.stateTimer = 0.7f;
    e.moved = 0.2f;
    e.soundStarted = true;
    e.UpdateState(0.1f);
    EXPECT_EQ(e.GetStateId(), State::Wander);
    EXPECT_EQ(e.stateTimer, 0);
    EXPECT_EQ(e.moved, 0);
    EXPECT_FALSE(e.soundStarted);
    // One that moved pursues on; the counters start again.
    e.EnterState(State::Pursuit);
    e.stateTimer = 0.7f;
    e.moved = 3;
    e.UpdateState(0.1f);
    EXPECT_EQ(e.GetStateId(), State::Pursuit);
    EXPECT_EQ(e.stateTimer, 0);
    EXPECT_EQ(e.moved, 0);
}

// Upright, the body's parts turn to the heading and the stored motion
// drives it along it; leaning as far as down axis z −0.97 it is neither
// turned nor driven.
TEST_F(EnemyStateTest, OnlyAnUprightBodyIsTurnedAndDriven)
{
    AI_Entity& e = Spawn("scav", kCarX + 30, kCarY + 30);
    Frames(4);
    e.EnterState(State::Pursuit);
    e.UpdateState(0.1f);
    const CPPtr<CPPhysicData> data = e.body->GetPhysicData();
    ASSERT_TRUE(data->applyStoredMotion);
    const Vector3 n = plat::Vec3Normalize({e.vehicle->GetForward().x, e.vehicle->GetForward().y, 0});
    EXPECT_NEAR(data->storedVelocity[0], n.x * e.maxSpeed, 1e-4f);
    EXPECT_NEAR(data->storedVelocity[1], n.y * e.maxSpeed, 1e-4f);
    EXPECT_EQ(data->storedVelocity[2], 0);
    // The model (its child) faces the heading: its −y, the kind's forward.
    const plat::Matrix& world = e.body->GetChildren()[0]->GetWorldMatrix();
    const Vector3 faces = plat::Vec3Normalize(plat::Vec3TransformNormal({0, -1, 0}, world));
    EXPECT_NEAR(faces.x, n.x, 1e-3f);
    EXPECT_NEAR(faces.y, n.y, 1e-3f);

    // Leaning: down axis z −0.97.
    const float lean = std::acos(0.97f);
    const plat::Quaternion tilted = plat::QuaternionRotationAxis({1, 0, 0}, lean);
    e.body->SetRotation(tilted);
    data->rigidBody->SetRotation(tilted);
    e.body->UpdateTransform();
    const plat::Quaternion partsBefore = e.body->GetChildren()[0]->GetRotation();
    e.vehicle->SetForward(1, 0, 0);
    e.UpdateState(0.1f);
    EXPECT_NEAR(e.downAxis.z, -0.97f, 1e-4f);
    EXPECT_FALSE(data->applyStoredMotion);
    const plat::Quaternion partsAfter = e.body->GetChildren()[0]->GetRotation();
    EXPECT_EQ(partsAfter.z, partsBefore.z);
    EXPECT_EQ(partsAfter.w, partsBefore.w);
}

// Killed: the death animation plays once and the body leaves the physics;
// it lies (1.95 s for the walkers and the small tank, 1.5 s for the rest)
// from the end of its fall, then sinks 10.2 a second for 5 s without a
// shadow, and goes.
TEST_F(EnemyStateTest, TheDeadBodyLiesThenSinksThenGoes)
{
    struct Case {
        const char* kind;
        float lying;
    };
    for (const Case& c : {Case{"tankjr", 1.95f}, Case{"walker", 1.95f}, Case{"scav", 1.5f}}) {
        SCOPED_TRACE(c.kind);
        AI_Entity& e = Spawn(c.kind, kCarX + 30, kCarY - 10);
        const CPPtr<AI_Entity> keep = &e;
        e.OnDamage(e.body->GetPosition(), {1, 0, 0}, 1000, true, false, false);
        EXPECT_EQ(e.GetStateId(), State::Death);
        e.UpdateState(0.05f);
        ASSERT_TRUE(e.dead);
        EXPECT_TRUE(e.animation.name == "death1" || e.animation.name == "death2");
        EXPECT_EQ(e.animation.repeatCount, 1);
        EXPECT_FALSE(e.body->GetPhysicData()->rigidBody);
        EXPECT_FALSE(e.body->HasCollision());
        EXPECT_EQ(e.body->GetDrawableKind(), DrawableGroup);
        EXPECT_EQ(physics->GetMovingObjects().count(e.body.Get()), 0u);
        // The fall ends: the lying time counts from here.
        e.stateTimer = 0.4f;
        e.OnAnimationStopped();
        EXPECT_EQ(e.stateTimer, 0);

        const float z = e.body->GetPosition().z;
        float lying = 0;
        while (e.body->GetPosition().z == z && lying < 5) {
            e.UpdateState(0.01f);
            lying += 0.01f;
        }
        EXPECT_NEAR(lying, c.lying + 0.01f, 0.011f);
        EXPECT_FALSE(e.body->HasShadow());
        EXPECT_FALSE(e.body->GetChildren()[0]->HasShadow());
        EXPECT_NEAR(e.body->GetPosition().z, z - 10.2f * 0.01f, 1e-4f);
        float sinking = 0.01f;
        while (!e.removeMe && sinking < 10) {
            e.UpdateState(0.01f);
            sinking += 0.01f;
        }
        EXPECT_NEAR(sinking, 5.0f, 0.015f);
        EXPECT_NEAR(e.body->GetPosition().z, z - 10.2f * sinking, 0.05f);
        // The registry lets it go at its next pass.
        Frames(1);
        EXPECT_FALSE(task->HasEntity(&e));
        EXPECT_EQ(std::count(level->runTimeObjects.begin(), level->runTimeObjects.end(), e.body), 0);
    }
}

// Each state's sound starts once per state: "run" loops until another
// state's sound replaces it.
TEST_F(EnemyStateTest, StateSoundsStartOncePerStateAndTheRunLoopStopsWhenReplaced)
{
    auto* audio = new CNAudio();
    audio->Init(nullptr);
    {
        AI_Entity& e = Spawn("scav", kCarX + 20, kCarY);
        e.EnterState(State::Pursuit);
        e.UpdateState(0.05f);
        const CPPtr<CNSound> run = audio->GetSound("scav_step");
        const CPPtr<CNSound> gun = audio->GetSound("scav_gun");
        ASSERT_TRUE(run && gun);
        EXPECT_TRUE(run->IsPlaying());
        EXPECT_TRUE(e.soundStarted);
        EXPECT_EQ(e.soundKey, "run");
        run->Stop();
        e.UpdateState(0.05f);
        EXPECT_FALSE(run->IsPlaying());  // not started again in the same state

        e.EnterState(State::Fire);
        e.soundStarted = false;
        e.UpdateState(0.05f);
        EXPECT_EQ(e.soundKey, "fire");
        EXPECT_TRUE(gun->IsPlaying());
        EXPECT_EQ(e.animation.name, "fire");
        EXPECT_EQ(e.animation.firstReportFrame, e.fireAttack.firstReportFrame);
    }
    task->registry->Clear();
    CPManagedObject::CollectGarbage();
    audio->GetNamedSounds().Clear();
    delete audio;
}

TEST_F(EnemyStateTest, TheRegistryDumpsOneLinePerEnemyWithItsStateName)
{
    Spawn("walker", kCarX + 20, kCarY).EnterState(State::Melee);
    Spawn("tankjr", kCarX - 20, kCarY).EnterState(State::Evasion);
    AI_Entity& fresh = Spawn("scav", kCarX, kCarY + 20);
    fresh.EnterState(6);
    testing::internal::CaptureStderr();
    task->DumpInfo();
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("walker: state \"melee\""), std::string::npos) << out;
    EXPECT_NE(out.find("tankjr: state \"evasion\""), std::string::npos) << out;
    EXPECT_NE(out.find("scav: state \"\""), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3);
}

}  // namespace
