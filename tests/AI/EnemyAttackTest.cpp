// The enemies' attacks on the demo level: melee hits along the ray at
// height 1.5, the shots of each weapon word with their spread and the
// special rockets, the walker that blows itself up, and the chaining of
// attacks at the end of each animation, through the body's real drawable.
#include "EnemyFixture.h"

#include "scene/CPAnimatedObject.h"
#include "scene/CPAnimation.h"

namespace {

using State = AI_Entity::State;

class EnemyAttackTest : public EnemyLevel {
protected:
    static constexpr float kCarX = -60, kCarY = -80;

    void SetUp() override
    {
        EnemyLevel::SetUp();
        PlacePlayer(kCarX, kCarY);
    }

    // An enemy standing `gap` east of the car's side (the car's box reaches
    // 1 unit east of its origin), facing it, in the state.
    AI_Entity& Facing(const char* kind, float gap, std::int32_t state)
    {
        AI_Entity& e = Spawn(kind, kCarX + 1 + gap, kCarY);
        Put(e, {kCarX + 1 + gap, kCarY, e.groundHeight});
        e.vehicle->SetForward(-1, 0, 0);
        e.EnterState(state);
        return e;
    }

    // The aim of a shot from the muzzle: 0.3 above the car's origin.
    Vector3 Aim(const Vector3& muzzle) const
    {
        const Vector3& p = player->GetPosition();
        return plat::Vec3Normalize(Vector3{p.x, p.y, p.z + 0.3f}.Minus(muzzle));
    }

    static float Angle(const Vector3& a, const Vector3& b)
    {
        const double c = a.Dot(b) / (Vector3::Length(a) * Vector3::Length(b));
        return static_cast<float>(std::acos(std::clamp(c, -1.0, 1.0)));
    }
};

// A melee reach of 3: the hit lands on a car whose box crosses the ray at
// height 1.5 within 3 units, and misses one 3.1 away or lower than 1.5.
TEST_F(EnemyAttackTest, AMeleeHitLandsWithinItsReachAtHeightOneAndAHalf)
{
    struct Case {
        const char* what;
        float gap;
        float carHeight;  // of its origin; its box reaches 0.5 above
        bool lands;
    };
    const Case cases[] = {{"2.9 away", 2.9f, 0, true},
                          {"3.1 away", 3.1f, 0, false},
                          {"below the ray", 2.0f, 0.9f, false},
                          {"just over it", 2.0f, 1.05f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Logs();
        // No frame runs from here on: the car stays where it is put.
        if (c.carHeight > 0) {
            player->SetPosition({kCarX, kCarY, c.carHeight});
            player->UpdateTransform();
        }
        AI_Entity& e = Facing("walker", c.gap, State::Melee);
        e.meleeAttack1.firstOffset = {0, -3, 0};
        e.PlayAnimation("melee1", true, true, e.meleeAttack1.firstReportFrame, e.meleeAttack1.secondReportFrame);
        const plat::Vec3 before = player->GetPhysicData()->rigidBody->GetVelocity();
        e.OnAnimationReport(1);
        const plat::Vec3 after = player->GetPhysicData()->rigidBody->GetVelocity();
        const std::string told = Log("jeep");
        const std::vector<LaunchRecord> sparks = Shots("sparks");
        if (c.lands) {
            EXPECT_EQ(told, "damage(6.000000);");
            ASSERT_EQ(sparks.size(), 1u);
            // At the hit point: 3 ahead of the walker along its heading, and
            // thrown upward.
            EXPECT_NEAR(sparks[0].position.x, kCarX + 1 + c.gap - 3, 1e-4f);
            EXPECT_NEAR(sparks[0].position.y, kCarY, 1e-4f);
            EXPECT_EQ(sparks[0].direction.z, 10);
            // Pushed west, the walker's heading, and up a little: 3 × the
            // attack's strength 3 along (−1, 0, 0.2), on a car of mass 10.
            EXPECT_NEAR(after.x - before.x, -0.9f, 1e-3f);
            EXPECT_NEAR(after.z - before.z, 0.18f, 1e-3f);
        } else {
            EXPECT_EQ(told, "");
            EXPECT_TRUE(sparks.empty());
            EXPECT_EQ(after.x, before.x);
        }
        task->registry->Clear();
        PlacePlayer(kCarX, kCarY);
    }
}

TEST_F(EnemyAttackTest, TheSecondReportHitsWithTheSecondOffsetAndLowerSparks)
{
    AI_Entity& e = Facing("walker", 1.0f, State::Melee);
    e.meleeName = "melee2";
    e.PlayAnimation("melee2", true, true, e.meleeAttack2.firstReportFrame, e.meleeAttack2.secondReportFrame);
    EXPECT_EQ(e.animation.firstReportFrame, 6);
    EXPECT_EQ(e.animation.secondReportFrame, 12);
    Logs();
    e.OnSecondAnimationReport(1);
    EXPECT_EQ(Log("jeep"), "damage(9.000000);");
    const std::vector<LaunchRecord> sparks = Shots("sparks");
    ASSERT_EQ(sparks.size(), 1u);
    // The second offset (−0.4, −1.5, 1.2) turned to face west.
    const Vector3 v = e.vehicle->GetPosition();
    EXPECT_NEAR(sparks[0].position.x, v.x - 1.5f, 1e-4f);
    EXPECT_NEAR(sparks[0].position.y, v.y + 0.4f, 1e-4f);
    EXPECT_NEAR(sparks[0].position.z, v.z + 1.2f, 1e-4f);
    EXPECT_EQ(sparks[0].direction.z, 1);
}

TEST_F(EnemyAttackTest, ACarWithoutARigidBodyIsStillHurtAndSparks)
{
    player->GetPhysicData()->DestroyBody();
    ASSERT_FALSE(player->GetPhysicData()->rigidBody);
    AI_Entity& e = Facing("walker", 1.0f, State::Melee);
    e.PlayAnimation("melee1", true, true, 8, -1);
    Logs();
    e.OnAnimationReport(1);
    EXPECT_EQ(Log("jeep"), "damage(6.000000);");
    EXPECT_EQ(Shots("sparks").size(), 1u);
}

// One report of each weapon word: its records, how many, along the aim or
// within their spread of it, from the muzzle.
TEST_F(EnemyAttackTest, EachWeaponWordMakesItsShots)
{
    struct Case {
        const char* word;
        const char* record;
        std::size_t count;
        float spread;  // 0: along the aim exactly
        bool second;   // from the second report
    };
    const Case cases[] = {
        {"hmgun", "trasser22", 1, 0.1f, false},      {"hmgun2", "trasser23_1", 2, 0.1f, false},
        {"rocket", "trasser23_2", 2, 0.1f, false},   {"rocket1", "trasser23_3", 2, 0.1f, false},
        {"rocket1_1", "trasser23_1", 2, 0.1f, false}, {"rocket2", "srocket2", 1, 0, false},
        {"plasma", "plazma_shot2", 1, 0, false},     {"plasma2", "plazma_shot3", 1, 0, true},
        {"plasma3", "plazma_shot4", 1, 0, false},    {"plasma3", "plazma_shot4", 0, 0, true},
        {"mgun", "trasser21", 1, 0, false},          {"lgun", "trasser21", 1, 0, true},
        {"shotgun", "trasser23", 8, 0.4f, false},    {"bite", "", 0, 0, false},
    };
    AI_Entity& e = Facing("tankjr", 20, State::Fire);
    e.PlayAnimation("fire", true, true, e.fireAttack.firstReportFrame, e.fireAttack.secondReportFrame);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + (c.second ? " second" : " first"));
        e.weaponWord = c.word;
        e.shotCount = 0;
        Logs();
        if (c.second)
            e.OnSecondAnimationReport(1);
        else
            e.OnAnimationReport(1);
        EXPECT_EQ(shots.size(), c.count);
        // The muzzle: the offset of that report, turned to face west.
        const Vector3& o = c.second ? e.fireAttack.secondOffset : e.fireAttack.firstOffset;
        const Vector3 muzzle = e.vehicle->GetPosition() + Vector3{o.y, -o.x, o.z};
        for (const LaunchRecord& shot : shots) {
            EXPECT_EQ(shot.name, c.record);
            EXPECT_NEAR(shot.position.x, muzzle.x, 1e-4f);
            EXPECT_NEAR(shot.position.y, muzzle.y, 1e-4f);
            EXPECT_NEAR(shot.position.z, muzzle.z, 1e-4f);
            EXPECT_NEAR(Vector3::Length(shot.direction), 1, 1e-4);
            if (c.spread == 0)
                EXPECT_LT(Angle(shot.direction, Aim(muzzle)), 1e-3f);
            else
                EXPECT_LE(Angle(shot.direction, Aim(muzzle)), c.spread + 1e-4f);
        }
    }
}

// Eight shotgun pellets a report, each within 0.4 radians of the aim,
// their tilt spread over the whole angle; an aim straight along ±y (where
// the turn onto the aim has no axis) scatters the same, in numbers.
TEST_F(EnemyAttackTest, ShotgunPelletsScatterWithinFourTenthsOfARadian)
{
    AI_Entity& e = Facing("scav", 10, State::Fire);
    e.weaponWord = "shotgun";
    // The muzzle straight ahead of the body, so that the aim can lie
    // exactly along y.
    e.fireAttack.firstOffset.x = 0;
    e.PlayAnimation("fire", true, true, 4, -1);
    struct Case {
        const char* what;
        Vector3 enemy;  // where its vehicle stands, relative to the car
    };
    const Case cases[] = {{"from the east", {11, 0, 0}}, {"aim along -y", {0, 0.9f, 0}},
                          {"aim along +y", {0, -0.9f, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vector3 car = player->GetPosition();
        // Level with the aim, so that an aim along y is exactly along it.
        const float z = car.z + 0.3f - e.fireAttack.firstOffset.z;
        e.vehicle->SetPosition(car.x + c.enemy.x, car.y + c.enemy.y + (c.enemy.y > 0 ? 20 : c.enemy.y < 0 ? -20 : 0), z);
        e.vehicle->SetForward(c.enemy.y > 0 ? 0 : c.enemy.y < 0 ? 0 : -1, c.enemy.y > 0 ? -1 : c.enemy.y < 0 ? 1 : 0, 0);
        float widest = 0;
        for (int report = 0; report < 40; ++report) {
            Logs();
            e.OnAnimationReport(1);
            ASSERT_EQ(shots.size(), 8u);
            for (const LaunchRecord& shot : shots) {
                ASSERT_TRUE(Finite(shot.direction));
                const float a = Angle(shot.direction, Aim(shot.position));
                EXPECT_LE(a, 0.4f + 1e-4f);
                widest = std::max(widest, a);
            }
        }
        EXPECT_GT(widest, 0.35f);
    }
}

// A rocket kind fires pairs of tracers for nine reports; from the tenth on
// a report fires one special rocket instead half of the time, and the count
// starts again.
TEST_F(EnemyAttackTest, TheRocketRuleFiresASpecialRocketFromTheTenthReportOn)
{
    AI_Entity& e = Facing("tankjr", 20, State::Fire);
    e.weaponWord = "rocket";
    e.PlayAnimation("fire", true, true, 4, 10);
    int sinceRocket = 0, rockets = 0;
    for (int report = 1; report <= 300; ++report) {
        Logs();
        if (report % 2)
            e.OnAnimationReport(1);
        else
            e.OnSecondAnimationReport(1);
        ++sinceRocket;
        if (Shots("srocket2").empty()) {
            EXPECT_EQ(Shots("trasser23_2").size(), 2u);
            EXPECT_EQ(shots.size(), 2u);
            EXPECT_EQ(e.shotCount, sinceRocket);
        } else {
            EXPECT_EQ(shots.size(), 1u);
            EXPECT_GE(sinceRocket, 10) << report;
            EXPECT_EQ(e.shotCount, 0);
            // Along the aim.
            EXPECT_LT(Angle(shots[0].direction, Aim(shots[0].position)), 1e-3f);
            sinceRocket = 0;
            ++rockets;
        }
    }
    EXPECT_GT(rockets, 10);
    // The threshold of "rocket1_1" is 3.
    e.weaponWord = "rocket1_1";
    e.shotCount = 0;
    int first = 0;
    for (int report = 1; report <= 200 && first == 0; ++report) {
        Logs();
        e.OnAnimationReport(1);
        if (!Shots("srocket2").empty()) first = report;
    }
    EXPECT_GE(first, 3);
}

// The special rocket may come on the report that brings the count to the
// threshold, on an even draw: on the tenth report of "rocket" (the third of
// "rocket1_1") an even draw fires it and an odd one the two ordinary
// shots; the report before never does, whatever the draw.
TEST_F(EnemyAttackTest, TheSpecialRocketMayComeOnTheReportThatReachesTheThreshold)
{
    AI_Entity& e = Facing("tankjr", 20, State::Fire);
    e.PlayAnimation("fire", true, true, 4, 10);
    // Seeds whose next draw is even, and odd.
    std::uint32_t even = 0, odd = 0;
    for (std::uint32_t seed = 1; even == 0 || odd == 0; ++seed) {
        PSRand(seed);
        (PRand() % 2 == 0 ? even : odd) = seed;
    }
    struct Case {
        const char* word;
        std::int32_t before;  // the count before the report
        bool evenDraw;
        bool rocket;
    };
    for (const Case& c : {Case{"rocket", 9, true, true}, Case{"rocket", 9, false, false},
                          Case{"rocket", 8, true, false}, Case{"rocket", 12, true, true},
                          Case{"rocket1", 9, true, true}, Case{"rocket1", 8, true, false},
                          Case{"rocket1_1", 2, true, true}, Case{"rocket1_1", 1, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.word << " after " << c.before << (c.evenDraw ? ", even" : ", odd"));
        e.weaponWord = c.word;
        e.shotCount = c.before;
        Logs();
        PSRand(c.evenDraw ? even : odd);
        e.OnAnimationReport(1);
        EXPECT_EQ(Shots("srocket2").size(), c.rocket ? 1u : 0u);
        EXPECT_EQ(shots.size(), c.rocket ? 1u : 2u);
        EXPECT_EQ(e.shotCount, c.rocket ? 0 : c.before + 1);
    }
}

// A walker whose weapon is "explosion" blows itself up at the first hit
// frame of its first attack, wherever the car is, and dies; the level hears
// of it once.
TEST_F(EnemyAttackTest, AnExplodingWalkerBlowsItselfUpAndDiesReportedOnce)
{
    AI_Entity& e = Facing("walker", 12, State::Melee);
    const CPPtr<AI_Entity> keep = &e;
    e.weaponWord = "explosion";
    EXPECT_EQ(AI_LiveWalkerCount, 1);
    e.PlayAnimation("melee1", true, true, 8, -1);
    const float money = data->money;
    Logs();
    e.OnAnimationReport(1);
    const std::vector<LaunchRecord> blasts = Shots("mine_exp1");
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_EQ(shots.size(), 1u);
    EXPECT_NEAR(blasts[0].position.x, e.vehicle->GetPosition().x - 1.6f, 1e-4f);
    EXPECT_LT(blasts[0].direction.x, -0.9f);  // toward the car
    EXPECT_EQ(e.GetStateId(), State::Death);
    EXPECT_EQ(Log("jeep"), "");  // the blast does the damage
    std::string told = Log("level");
    EXPECT_EQ(told.rfind("enemy_death(walker|", 0), 0u) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), ';'), 1);
    // Gone as one killed: the walkers' count and its kind's.
    EXPECT_EQ(AI_LiveWalkerCount, 0);
    EXPECT_EQ(*task->liveCounts.Find("walker"), 0);
    // Its death runs at its next working update, then it lies and sinks
    // (counted here in long steps); nothing more is told or paid, and it
    // goes.
    e.OnAnimationReport(1);
    Frames(2);
    EXPECT_TRUE(e.dead);
    for (int i = 0; i < 40 && !e.removeMe; ++i) e.UpdateState(0.5f);
    Frames(1);
    EXPECT_FALSE(task->HasEntity(&e));
    EXPECT_EQ(Log("level"), "");
    EXPECT_EQ(data->money, money);
    EXPECT_EQ(AI_LiveWalkerCount, 0);
}

// The end of an attack chains the next: a random one of the kind's melee
// attacks, or the next burst, and the enemy thinks again; the end of the
// fall starts the lying time; other ends only let the sound start again.
TEST_F(EnemyAttackTest, TheEndOfAnAttackChainsTheNextAndThinksAgain)
{
    AI_Entity& walker = Facing("walker", 1, State::Melee);
    walker.PlayAnimation("melee1", true, true, 8, -1);
    bool sawSecond = false;
    for (int i = 0; i < 20; ++i) {
        walker.timeInState = 2;
        walker.soundStarted = true;
        walker.OnAnimationStopped();
        EXPECT_TRUE(walker.meleeName == "melee1" || walker.meleeName == "melee2");
        EXPECT_EQ(walker.animation.name, walker.meleeName);
        const AI_AttackDesc& a = walker.meleeName == "melee1" ? walker.meleeAttack1 : walker.meleeAttack2;
        EXPECT_EQ(walker.animation.firstReportFrame, a.firstReportFrame);
        EXPECT_EQ(walker.animation.secondReportFrame, a.secondReportFrame);
        EXPECT_EQ(walker.animation.repeatCount, 1);
        EXPECT_EQ(walker.timeInState, 0);  // thought again
        EXPECT_EQ(walker.GetStateId(), State::Melee);
        EXPECT_FALSE(walker.soundStarted);
        sawSecond = sawSecond || walker.meleeName == "melee2";
    }
    EXPECT_TRUE(sawSecond);
    // One melee attack only: always the first.
    walker.meleeCount = 1;
    for (int i = 0; i < 10; ++i) {
        walker.OnAnimationStopped();
        EXPECT_EQ(walker.meleeName, "melee1");
    }

    AI_Entity& scav = Facing("scav", 15, State::Fire);
    scav.PlayAnimation("fire", true, true, 4, -1);
    scav.timeInState = 2;
    scav.OnAnimationStopped();
    EXPECT_EQ(scav.animation.name, "fire");
    EXPECT_EQ(scav.animation.firstReportFrame, 4);
    EXPECT_EQ(scav.timeInState, 0);

    scav.PlayAnimation("death2", true, false, -1, -1);
    scav.stateTimer = 0.5f;
    scav.OnAnimationStopped();
    EXPECT_FALSE(scav.body->HasCollision());
    EXPECT_EQ(scav.stateTimer, 0);

    // "run" neither reports nor chains.
    scav.PlayAnimation("run", false, false, 0, -1);
    scav.soundStarted = true;
    Logs();
    scav.OnAnimationReport(1);
    scav.OnAnimationStopped();
    EXPECT_TRUE(shots.empty());
    EXPECT_FALSE(scav.soundStarted);
    EXPECT_EQ(scav.animation.name, "run");
}

// The body's own drawable, as the renderer fills it, drives the attacks: its report frames make the
// shots and its end chains the next burst, through the game object's hooks.
TEST_F(EnemyAttackTest, TheBodysDrawableMakesTheShotsAtItsReportFrames)
{
    AI_Entity& tank = Facing("tankjr", 25, State::Fire);
    auto* drawable = dynamic_cast<CPAnimatedObject*>(tank.body->GetDrawable());
    ASSERT_TRUE(drawable);
    tank.PlayAnimation("fire", true, true, tank.fireAttack.firstReportFrame, tank.fireAttack.secondReportFrame);
    ASSERT_EQ(drawable->GetCurrentName(), "fire");
    const CPPtr<CPAnimation> fire = drawable->GetCurrentAnimation();
    Logs();
    const double start = g_runningTime;
    // Frames 0 to 3: nothing; frame 4: the left barrel; frame 10: the right.
    for (int frame = 0; frame < fire->frameCount; ++frame) {
        g_runningTime = start + (frame + 0.5) * fire->frameTime;
        drawable->Fill(nullptr, nullptr, 0);
        const std::size_t expected = frame < 4 ? 0 : frame < 10 ? 2 : 4;
        EXPECT_EQ(shots.size(), expected) << frame;
    }
    // The pass ends: the next burst starts, and the enemy thought again.
    tank.timeInState = 1;
    g_runningTime = start + (fire->frameCount + 0.5) * fire->frameTime;
    drawable->Fill(nullptr, nullptr, 0);
    EXPECT_EQ(tank.timeInState, 0);
    EXPECT_EQ(tank.animation.name, "fire");
}

// The shipped kinds' report frames lie within their animations, so every
// attack happens.
TEST_F(EnemyAttackTest, TheShippedReportFramesLieWithinTheirAnimations)
{
    for (const char* kind : {"walker", "walker_2", "walker3", "scav", "tankjr"}) {
        SCOPED_TRACE(kind);
        const AI_Entity& p = **task->prototypes.Find(kind);
        auto* drawable = dynamic_cast<CPAnimatedObject*>(p.body->GetDrawable());
        ASSERT_TRUE(drawable);
        struct Attack {
            const char* animation;
            const AI_AttackDesc* desc;
        };
        std::vector<Attack> attacks;
        if (p.melee) attacks.push_back({"melee1", &p.meleeAttack1});
        if (p.melee && p.meleeCount > 1) attacks.push_back({"melee2", &p.meleeAttack2});
        if (p.canFire) attacks.push_back({"fire", &p.fireAttack});
        ASSERT_FALSE(attacks.empty());
        for (const Attack& a : attacks) {
            const CPPtr<CPAnimation> animation = drawable->FindAnimation(a.animation);
            ASSERT_TRUE(animation) << a.animation;
            EXPECT_GE(a.desc->firstReportFrame, 0) << a.animation;
            EXPECT_LT(a.desc->firstReportFrame, animation->frameCount) << a.animation;
            EXPECT_LT(a.desc->secondReportFrame, animation->frameCount) << a.animation;
        }
        for (const char* name : {"run", "death1", "death2"}) EXPECT_TRUE(drawable->FindAnimation(name)) << name;
    }
}

}  // namespace
