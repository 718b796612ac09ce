// Hits on enemies on the demo level: health, splashes, the weak-only and
// oil-only hits, death with its reward, report and gibs, hits through the
// game object's damage, and the break-apart flag.
#include "EnemyFixture.h"

namespace {

using State = AI_Entity::State;

class EnemyDamageTest : public EnemyLevel {
protected:
    static constexpr float kCarX = -60, kCarY = -80;

    void SetUp() override
    {
        EnemyLevel::SetUp();
        PlacePlayer(kCarX, kCarY);
        Frames(1);
        Logs();
    }

    AI_Entity& Enemy(const char* kind, float health)
    {
        AI_Entity& e = Spawn(kind, kCarX + 20, kCarY + 10);
        e.health = health;
        e.EnterState(State::Pursuit);
        e.body->GetPhysicData()->applyStoredMotion = true;
        return e;
    }

    static void Hit(AI_Entity& e, float damage, bool noSplash = false, bool oilOnly = false, bool weakOnly = false)
    {
        e.OnDamage({1, 2, 3}, {0, 1, 0}, damage, noSplash, oilOnly, weakOnly);
    }
};

// One table of single hits on a live enemy: what is left of its health,
// the splashes it throws and whether the stored motion stops.
TEST_F(EnemyDamageTest, AHitTakesHealthSplashesAndStopsTheStoredMotion)
{
    struct Case {
        const char* what;
        const char* kind;  // scav bleeds "blood1", the small tank "oil1"
        float health;
        float damage;
        bool noSplash, oilOnly, weakOnly;
        float left;
        const char* splash;  // "" for none
        bool stopped;
    };
    const Case cases[] = {
        {"3 on 4", "scav", 4, 3, false, false, false, 1, "blood1", true},
        {"without a splash", "scav", 4, 3, true, false, false, 1, "", true},
        {"weak only on a healthy one", "scav", 6, 2, false, false, true, 6, "", false},
        {"weak only on a weak one: twice", "scav", 5, 2, false, false, true, 1, "blood1", true},
        {"oil only on a bleeding kind", "scav", 4, 3, false, true, false, 4, "", true},
        {"oil only on an oily kind", "tankjr", 4, 3, false, true, false, 1, "oil1", true},
        {"oil only, no splash", "tankjr", 4, 3, true, true, false, 1, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AI_Entity& e = Enemy(c.kind, c.health);
        shots.clear();
        Hit(e, c.damage, c.noSplash, c.oilOnly, c.weakOnly);
        EXPECT_EQ(e.health, c.left);
        EXPECT_EQ(e.GetStateId(), State::Pursuit);
        EXPECT_EQ(!e.body->GetPhysicData()->applyStoredMotion, c.stopped);
        if (*c.splash) {
            ASSERT_EQ(shots.size(), 1u);
            EXPECT_EQ(shots[0].name, c.splash);
            // At the hit point, thrown back along the hit by its damage.
            EXPECT_EQ(shots[0].position.z, 3);
            EXPECT_EQ(shots[0].direction.y, -c.damage);
        } else {
            EXPECT_TRUE(shots.empty());
        }
        task->registry->Clear();
    }
}

// The first lethal hit pays the reward once, tells "gamemenu" the new money
// and "level" the death once, and switches the enemy to death; a further
// hit before its death runs pays nothing; once dead, hits do nothing.
TEST_F(EnemyDamageTest, AKillPaysOnceReportsOnceAndDies)
{
    data->money = 100;
    const std::int32_t score = data->score;
    AI_Entity& e = Enemy("scav", 4);
    ASSERT_EQ(e.reward, 80);
    Hit(e, 3);
    EXPECT_EQ(Log("gamemenu"), "");
    Hit(e, 3);
    EXPECT_EQ(e.health, -2);
    EXPECT_EQ(data->money, 180);
    EXPECT_EQ(data->score, score + 80);
    EXPECT_EQ(Log("gamemenu"), "change_money(180.000000);");
    const Vector3 at = e.body->GetPosition();
    char where[160];
    std::snprintf(where, sizeof where, "%f|%f|%f", at.x, at.y, at.z);
    EXPECT_EQ(Log("level"), std::string("enemy_death(scav|") + where + ");");
    EXPECT_EQ(e.GetStateId(), State::Death);
    EXPECT_TRUE(e.deathHandled);
    EXPECT_EQ(e.body->GetPhysicData()->rigidBody->GetCollisionId(), 4);
    EXPECT_EQ(*task->liveCounts.Find("scav"), 0);

    shots.clear();
    Hit(e, 3);
    EXPECT_EQ(e.health, -5);
    EXPECT_EQ(shots.size(), 1u);
    EXPECT_EQ(data->money, 180);
    EXPECT_EQ(Log("gamemenu"), "");
    EXPECT_EQ(Log("level"), "");
    EXPECT_EQ(*task->liveCounts.Find("scav"), 0);

    // Its death runs at its next working update: hits are ignored from then on.
    Frames(2);
    ASSERT_TRUE(e.dead);
    EXPECT_EQ(e.health, 0);
    shots.clear();
    Hit(e, 3);
    EXPECT_EQ(e.health, 0);
    EXPECT_TRUE(shots.empty());
}

// Exactly nothing left is dead: the hit that leaves 0 health pays and
// switches the enemy to death; one that leaves a sliver does neither. An
// enemy at 0 health thinks no more.
TEST_F(EnemyDamageTest, AHitThatLeavesExactlyNoHealthKills)
{
    struct Case {
        float health, damage;
        bool dies;
    };
    for (const Case& c : {Case{4, 4, true}, Case{0.5f, 0.5f, true}, Case{4, 3.75f, false}, Case{4, 5, true}}) {
        SCOPED_TRACE(testing::Message() << c.damage << " of " << c.health);
        data->money = 0;
        AI_Entity& e = Enemy("scav", c.health);
        Hit(e, c.damage, true);
        EXPECT_EQ(e.GetStateId(), c.dies ? State::Death : State::Pursuit);
        EXPECT_EQ(e.deathHandled, c.dies);
        EXPECT_EQ(data->money, c.dies ? static_cast<float>(e.reward) : 0.0f);
        task->registry->Clear();
    }

    AI_Entity& e = Enemy("scav", 0);
    e.timeInState = 0.5f;
    e.Think();
    EXPECT_EQ(e.GetStateId(), State::Pursuit);
    EXPECT_EQ(e.timeInState, 0.5f);
}

TEST_F(EnemyDamageTest, OnlyABleedingKindBurstsIntoGibsWhenAskedTo)
{
    struct Case {
        const char* kind;
        bool gib;
        bool bursts;
    };
    for (const Case& c : {Case{"scav", true, true}, Case{"tankjr", true, false}, Case{"scav", false, false}}) {
        SCOPED_TRACE(std::string(c.kind) + (c.gib ? " asked" : " not asked"));
        AI_Entity& e = Enemy(c.kind, 1);
        e.gibOnDeath = c.gib;
        shots.clear();
        Hit(e, 5, true);
        EXPECT_EQ(e.body->IsVisible(), !c.bursts);
        std::size_t gibs = 0;
        for (const LaunchRecord& l : shots) {
            if (l.name != "gib1" && l.name != "gib2") continue;
            ++gibs;
            // From the ground height above the body's origin.
            const Vector3& p = e.body->GetPosition();
            EXPECT_EQ(l.position.x, p.x);
            EXPECT_NEAR(l.position.z, p.z + e.groundHeight, 1e-5f);
            EXPECT_NEAR(Vector3::Length(l.direction), 1, 1e-4);
        }
        if (c.bursts) {
            EXPECT_GE(gibs, 5u);
            EXPECT_LE(gibs, 9u);
        } else {
            EXPECT_EQ(gibs, 0u);
        }
        task->registry->Clear();
    }
}

// An enemy told to leave (too far) but killed before its leaving ran: the
// level hears of the death only, and the task counts it out once.
TEST_F(EnemyDamageTest, AKillBeforeALeavingRanReportsTheDeathOnly)
{
    AI_Entity& e = Enemy("walker", 10);
    EXPECT_EQ(AI_LiveWalkerCount, 1);
    e.despawn = true;
    e.EnterState(State::Death);
    Hit(e, 20);
    EXPECT_EQ(AI_LiveWalkerCount, 0);
    e.UpdateState(0.02f);  // the leaving: Kill
    EXPECT_TRUE(e.dead);
    const std::string told = Log("level");
    EXPECT_EQ(told.rfind("enemy_death(walker|", 0), 0u) << told;
    EXPECT_EQ(told.find("enemy_invisible"), std::string::npos) << told;
    EXPECT_EQ(AI_LiveWalkerCount, 0);
    EXPECT_EQ(*task->liveCounts.Find("walker"), 0);
}

// Hits come through the game object's damage: the damage factor applies,
// and a brain the AI no longer runs (a prototype's, or one removed) is
// not reached through the object's pointer.
TEST_F(EnemyDamageTest, AGameObjectsDamageReachesOnlyABrainTheAIRuns)
{
    AI_Entity& e = Enemy("tankjr", 100);
    g_damageFactor = 2;
    e.body->Damage(e.body->GetPosition(), {1, 0, 0}, 5, false, false, false);
    EXPECT_EQ(e.health, 90);
    // Quiet hits are oil-only hits for the enemy.
    e.body->Damage(e.body->GetPosition(), {1, 0, 0}, 5, false, true, false);
    EXPECT_EQ(e.health, 80);
    g_damageFactor = 1;

    AI_Entity& prototype = **task->prototypes.Find("tankjr");
    const float full = prototype.health;
    prototype.body->Damage({0, 0, 0}, {1, 0, 0}, 5, false, false, false);
    EXPECT_EQ(prototype.health, full);

    const CPPtr<AI_Entity> gone = &e;
    const CPPtr<CPGameObject> body = e.body;
    e.removeMe = true;
    Frames(1);
    ASSERT_FALSE(task->HasEntity(gone.Get()));
    body->Damage(body->GetPosition(), {1, 0, 0}, 5, false, false, false);
    EXPECT_EQ(gone->health, 80);
}

// A rocket's hit asks an enemy to burst on death; half of those asks are
// heard.
TEST_F(EnemyDamageTest, TheBreakApartFlagIsSetByHalfTheAsks)
{
    AI_Entity& e = Enemy("scav", 40);
    int set = 0;
    for (int i = 0; i < 400; ++i) {
        e.gibOnDeath = false;
        e.body->SetGibOnDeath(true);
        set += e.gibOnDeath ? 1 : 0;
    }
    EXPECT_GT(set, 150);
    EXPECT_LT(set, 250);
    // An explosion's hit clears it, again half the time; an object with no
    // brain ignores it.
    e.gibOnDeath = true;
    for (int i = 0; i < 40 && e.gibOnDeath; ++i) e.body->SetGibOnDeath(false);
    EXPECT_FALSE(e.gibOnDeath);
    player->SetGibOnDeath(true);
}

}  // namespace
