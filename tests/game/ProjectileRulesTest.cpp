// The rules the guided shots share, as tables: whose shot a record makes,
// which enemies lie in a wedge ahead, which one is sought, how a shot turns
// to it, which objects its ray meets, and what a hit does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ShotFixture.h"
#include "game/CPRocket.h"
#include "game/CPSRocket.h"
#include "game/CPTrasser.h"
#include "game/ProjectileRules.h"
#include "platform/math/Matrix.h"
#include "platform/physics/PhysicsBody.h"

namespace {

using namespace shots;
namespace rules = ProjectileRules;

// The owner word is compared exactly, and only "enemy" makes an enemy's shot. A capital letter, a
// longer word or an empty word all give a player's shot.
TEST(ProjectileOwnerWords, OnlyEnemyMakesAnEnemysShot)
{
    EXPECT_FALSE(rules::IsPlayerOwned("enemy"));
    for (const char* word : {"player", "", "Enemy", "enemies", "none"}) EXPECT_TRUE(rules::IsPlayerOwned(word)) << word;
}

class ProjectileRulesTest : public ShotFixture {
protected:
    // The names of what FindInWedge found, in the order it found them.
    std::vector<std::string> InWedge(const Vector3& P, const Vector3& D, float theta)
    {
        std::vector<CPGameObject*> found;
        rules::FindInWedge(P, D, theta, found);
        std::vector<std::string> names;
        for (CPGameObject* object : found) names.push_back(object->GetName());
        return names;
    }
    // D turned by an angle about z.
    static Vector3 Turned(const Vector3& D, float angle)
    {
        // A positive angle turns counterclockwise and z is dropped, so Turned({0, 1, 0}, pi / 2)
        // is {-1, 0, 0}.
        const float c = std::cos(angle), s = std::sin(angle);
        return {D.x * c - D.y * s, D.x * s + D.y * c, 0};
    }
};

// Each of the three half-angles is tried along three aims, with enemies placed 0.02 rad inside and
// outside both edges.
TEST_F(ProjectileRulesTest, TheWedgesOfTheThreeShotsTakeWhatLiesStrictlyInside)
{
    const struct {
        const char* shot;
        float theta;
    } wedges[] = {{"tracer, 30°", kPi / 6}, {"bolt, 36°", kPi / 5}, {"homing rocket, 45°", kPi / 4}};
    const struct {
        Vector3 P;
        Vector3 D;
    } aims[] = {{{0, 0, 0}, {0, 1, 0}}, {{10, -5, 3}, {1, 0, 0}}, {{-4, 7, 0}, {0.6f, -0.8f, 0}}};
    for (const auto& wedge : wedges)
        for (const auto& aim : aims) {
            SCOPED_TRACE(std::string(wedge.shot) + " along " + std::to_string(aim.D.x) + "," + std::to_string(aim.D.y));
            level->runTimeObjects.clear();
            ai.live.clear();
            const float t = wedge.theta;
            auto at = [&](float angle, float distance, float z = 0) {
                const Vector3 d = Turned(aim.D, angle);
                return Vector3{aim.P.x + d.x * distance, aim.P.y + d.y * distance, z};
            };
            // The wedge should take the enemy ahead, the two just inside the edges and the high
            // one. It should leave out the two just outside, the one behind, the dead one and the
            // two lying exactly on a bounding line.
            Enemy("ahead", at(0, 20));
            Enemy("left in", at(t - 0.02f, 30));
            Enemy("left out", at(t + 0.02f, 30));
            Enemy("right in", at(-t + 0.02f, 12));
            Enemy("right out", at(-t - 0.02f, 12));
            Enemy("behind", at(3.14159265f, 10));
            Enemy("high up", at(0.1f, 40, 60));  // heights are ignored
            Enemy("dead", at(0, 8), false);
            // Exactly on a bounding line: from the origin, along the line's
            // own direction scaled by a power of two, its value is exactly 0.
            float a[3], b[3];
            rules::WedgeLines(aim.P, aim.D, t, a, b);
            if (aim.P.x == 0 && aim.P.y == 0) {
                // With P at the origin, -a[1] * 8 * a[0] and a[0] * 8 * a[1] are the same exact
                // float product, so each sum is exactly 0. That tests the strict rule with no
                // rounding involved.
                const Vector3 onA{-a[1] * 8, a[0] * 8, 0}, onB{-b[1] * 8, b[0] * 8, 0};
                Enemy("on line A", onA);
                Enemy("on line B", onB);
                EXPECT_EQ(a[0] * onA.x + a[1] * onA.y + a[2], 0.0f);
                EXPECT_EQ(b[0] * onB.x + b[1] * onB.y + b[2], 0.0f);
            }
            // The names come back in the order the enemies were added.
            EXPECT_EQ(InWedge(aim.P, aim.D, t), (std::vector<std::string>{"ahead", "left in", "right in", "high up"}));
        }
    // Without an AI there are no enemies to seek.
    CPGameObject::SetEnemyBrains(nullptr);
    EXPECT_TRUE(InWedge({0, 0, 0}, {0, 1, 0}, kPi / 4).empty());
    // The AI is put back for the later checks and tests.
    CPGameObject::SetEnemyBrains(&ai);
    // The level's own slab query agrees, in list order.
    float a[3], b[3];
    // The slab query keeps list order, so the enemy at 50 comes before the nearer one at 10.
    rules::WedgeLines({0, 0, 0}, {0, 1, 0}, kPi / 4, a, b);
    level->runTimeObjects.clear();
    Enemy("first", {0, 50, 0});
    Enemy("second", {0, 10, 0});
    CPLevel::ObjectList listed;
    level->CollectEnemiesInSlab(a, b, listed);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed.front()->GetName(), "first");
}

// Distance is measured in all three axes against a squared limit of 100000, about 316.23 squared.
// 316.2 squared is 99982.44 and is in, while 316.3 squared is 100045.69 and is out. 300 squared
// plus 100 squared is exactly 100000 and is out, so the limit is strict. A later candidate must be
// strictly nearer, so among equals the first is kept.
TEST_F(ProjectileRulesTest, TheNearestIsStrictlyNearerAndWithin316Units)
{
    const Vector3 P{1, 2, 3};
    auto at = [&](float x, float y, float z = 0) { return Vector3{P.x + x, P.y + y, P.z + z}; };
    const struct {
        const char* what;
        std::vector<Vector3> places;
        int chosen;  // -1: none
    } cases[] = {
        {"the nearest of three", {at(5, 0), at(0, 3), at(7, 0)}, 1},
        {"height counts", {at(4, 0), at(0, 0, 3)}, 1},
        {"the first of equals", {at(3, 0), at(0, 3), at(-3, 0)}, 0},
        {"just within 316 units", {at(316.2f, 0)}, 0},
        {"just beyond", {at(316.3f, 0)}, -1},
        {"a squared distance of exactly 100000", {at(300, 100)}, -1},
        {"the one within", {at(400, 0), at(300, 99.9f)}, 1},
        {"none at all", {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CPPtr<CPGameObject>> held;
        std::vector<CPGameObject*> candidates;
        for (const Vector3& p : c.places) {
            held.push_back(new CPGameObject("c"));
            held.back()->SetPosition(p);
            candidates.push_back(held.back().Get());
        }
        CPGameObject* chosen = rules::NearestTarget(candidates, P);
        EXPECT_EQ(chosen, c.chosen < 0 ? nullptr : candidates[static_cast<std::size_t>(c.chosen)]);
    }
}

// The turn is the smaller of rate times frame time and the angle to the target, and D stays a unit
// vector. 5.5 / 60 is about 0.092 rad. A target atan(0.005) off is reached outright. A 1 s frame
// would allow 5.5 rad but stops on the target 45 degrees off. A target straight ahead, straight
// behind or at the shot's own place leaves D as it was.
TEST_F(ProjectileRulesTest, AShotTurnsAtMostItsRateTimesTheFrameTime)
{
    const Vector3 P{2, -1, 0.5f};
    const struct {
        const char* what;
        Vector3 D;
        Vector3 target;  // from P
        float rate;
        float frameTime;
        float turn;  // radians toward the target; -1: D unchanged
    } cases[] = {
        {"square to the side: the rate's share", {0, 1, 0}, {10, 0, 0}, 5.5f, 1.0f / 60, 5.5f / 60},
        {"the rocket's rate", {0, 1, 0}, {-10, 0, 0}, 3.5f, 1.0f / 30, 3.5f / 30},
        {"nearly ahead: onto the target", {0, 1, 0}, {0.05f, 10, 0}, 5.5f, 1.0f / 60, std::atan(0.005f)},
        {"upward", {1, 0, 0}, {10, 0, 10}, 3.5f, 0.1f, 0.35f},
        {"a long frame: at most onto it", {0, 1, 0}, {10, 10, 0}, 5.5f, 1.0f, 3.14159265f / 4},
        {"straight ahead", {0, 1, 0}, {0, 30, 0}, 5.5f, 1.0f / 60, -1},
        {"straight behind", {0, 1, 0}, {0, -30, 0}, 5.5f, 1.0f / 60, -1},
        {"at the shot itself", {0, 1, 0}, {0, 0, 0}, 5.5f, 1.0f / 60, -1},
        {"no time", {0, 1, 0}, {10, 0, 0}, 5.5f, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Vector3 D = c.D;
        const Vector3 target{P.x + c.target.x, P.y + c.target.y, P.z + c.target.z};
        rules::TurnToward(D, P, target, c.rate, c.frameTime);
        EXPECT_NEAR(Length(D), 1.0f, 1e-5f);
        if (c.turn < 0) {
            EXPECT_FLOAT_EQ(D.x, c.D.x);
            EXPECT_FLOAT_EQ(D.y, c.D.y);
            EXPECT_FLOAT_EQ(D.z, c.D.z);
            continue;
        }
        EXPECT_NEAR(Angle(D, c.D), c.turn, 1e-4f);
        // Toward the target, in the plane of the two.
        EXPECT_NEAR(Angle(D, c.target), Angle(c.D, c.target) - c.turn, 1e-4f);
    }
}

// A wall crate stands at 30, the player at 10 and an enemy at 20, all on the ray from the origin
// along y.
TEST_F(ProjectileRulesTest, ThePlayersRaysPassThePlayerAndTheEnemiesRaysMeetIt)
{
    CPPtr<CPGameObject> wall = Crate("wall", {0, 30, 0});
    BuildTree();
    player->SetPosition({0, 10, 0});
    player->UpdateTransform();
    CPPtr<CPGameObject> scav = Enemy("scav", {0, 20, 0});
    const Vector3 P{0, 0, 0.5f}, D{0, 1, 0};
    // The player's ray passes the player and stops at 19.5 on the enemy, and the enemy's ray stops
    // at 9 on the player. Rays too short to reach either return false, with the end at their full
    // length.
    const struct {
        bool playerOwned;
        float length;
        CPGameObject* owner;  // null: no hit
        float end;
    } cases[] = {
        {true, 40, scav.Get(), 19.5f},
        {false, 40, player.Get(), 9},
        {true, 15, nullptr, 15},
        {false, 5, nullptr, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playerOwned);
        RayQuery query;
        EXPECT_EQ(rules::LevelRayStep(query, P, D, c.length, c.playerOwned), c.owner != nullptr);
        EXPECT_EQ(query.hitOwner.Get(), c.owner);
        EXPECT_NEAR(query.end.y, c.end, 1e-4f);
    }
    // With the runtime objects cleared, the player's ray reaches the wall at a length of 29 from
    // the start.
    level->runTimeObjects.clear();
    RayQuery query;
    EXPECT_TRUE(rules::LevelRayStep(query, P, D, 40, true));
    EXPECT_EQ(query.hitOwner, wall);
    EXPECT_NEAR(query.length, 29, 1e-4f);
}

TEST_F(ProjectileRulesTest, AHitPushesWhatCanMoveHurtsWhatItMayAndSpawnsTheRecord)
{
    CPPtr<CPGameObject> crate = Crate("crate", {0, 10, 0});
    GiveRigidBody(crate, 2);
    CPPtr<CPGameObject> walker = Enemy("walker", {0, 10, 0}, true, true);
    GiveRigidBody(walker, 2);
    CPPtr<CPGameObject> scav = Enemy("scav", {0, 10, 0});
    GiveRigidBody(scav, 2);
    CPPtr<CPGameObject> still = Enemy("still", {0, 10, 0});  // no body to push
    const struct {
        const char* what;
        CPGameObject* target;
        bool playerOwned;
        bool pushed;
        bool hurt;
    } cases[] = {
        {"the player's shot on a crate", crate.Get(), true, true, true},
        {"the player's shot on a walker", walker.Get(), true, false, true},
        {"the player's shot on a scav", scav.Get(), true, true, true},
        {"the player's shot on a body-less enemy", still.Get(), true, false, true},
        {"an enemy's shot on a crate", crate.Get(), false, false, false},
        {"an enemy's shot on another enemy", scav.Get(), false, false, false},
        {"an enemy's shot on the player", player.Get(), false, false, true},
    };
    // Velocities are zeroed before each case, so only this hit's push is measured. A push changes
    // velocity by impulse over mass, 6 / 2 = 3 along y. A walker or a body-less enemy is hurt but
    // not pushed. An enemy's shot neither pushes nor hurts crates or other enemies, but it does
    // hurt the player.
    const Vector3 impulse{0, 6, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const CPPtr<CPGameObject>& body : {crate, walker, scav})
            body->GetPhysicData()->rigidBody->SetVelocity({0, 0, 0});
        RayQuery query;
        query.hitOwner = c.target;
        query.end = {0, 9, 1};
        query.plane = {0, -1, 0, 9};
        rules::PushHit(query, c.playerOwned, impulse);
        rules::DamageHit(query, c.playerOwned, 7);
        const CPPtr<CPPhysicData> data = c.target->GetPhysicData();
        if (data && data->rigidBody) {
            const plat::Vec3 v = data->rigidBody->GetVelocity();
            if (c.pushed) {
                EXPECT_NEAR(v.y, 6 / data->rigidBody->GetMass(), 1e-3f);
                EXPECT_NEAR(v.x, 0, 1e-4f);
            } else {
                EXPECT_EQ(plat::Vec3Length(v), 0.0f);
            }
        }
        EXPECT_EQ(Heard(c.target->GetScript()), c.hurt ? std::vector<float>{7} : std::vector<float>{});
    }
    // Walkers are told apart only through the AI.
    EXPECT_TRUE(rules::IsWalker(walker.Get()));
    EXPECT_FALSE(rules::IsWalker(scav.Get()));
    EXPECT_FALSE(rules::IsWalker(crate.Get()));
    EXPECT_FALSE(rules::IsWalker(nullptr));

    // The hit record launches one marker, pointed along the plane normal, carrying the given
    // damage and not homing.
    rules::CreateHitRecord("hit", {1, 2, 3}, {0, -1, 0, 9}, 12);
    ASSERT_EQ(Marker::Launches().size(), 1u);
    EXPECT_EQ(Marker::Launches()[0].direction.y, -1.0f);
    EXPECT_EQ(Marker::Launches()[0].damageOverride, 12.0f);
    EXPECT_FALSE(Marker::Launches()[0].homing);
}

// The guided shots as the weapons system runs them: each turns to a target
// off its heading by its whole 3.5 radians a second, update after update.
TEST_F(ProjectileRulesTest, TheHomingShotsTurnToTheirTargetAt35RadiansASecond)
{
    // At 1 / 64 s an update turns 3.5 / 64, about 0.055 rad, so five updates reach about 0.27 rad.
    // That is well short of the rocket's target at 40 degrees, about 0.70 rad, so the angle grows
    // by the same step each update.
    const struct {
        const char* kind;
        std::function<CPWeaponObject*()> fire;
        float frame;
        float off;       // the target's bearing from the heading, degrees
        float distance;  // far enough to stay ahead for five updates
        float height;    // of the target's feet: level with the shot's
    } cases[] = {
        {"homing rocket",
         [&] {
             Prototype<CPSRocket>("srocket", Homing("player"));
             return Fire<CPSRocket>("srocket", {0, 0, 1}, {0, 1, 0});
         },
         1.0f / 64, 40, 60, 1},
        {"homing beam",
         [&] {
             Prototype<CPTrasser>("trasser", Beam("player", 200));
             return Fire<CPTrasser>("trasser", {0, 0, 0.5f}, {0, 1, 0}, -1, true);
         },
         kFrame, 20, 80, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        g_frameTime = c.frame;
        const float off = c.off * kPi / 180;
        level->runTimeObjects.clear();
        ai.live.clear();
        Enemy("far", {c.distance * std::sin(off), c.distance * std::cos(off), c.height});
        // Each fire registers the prototype and launches one shot along +y.
        CPWeaponObject* shot = c.fire();
        ASSERT_NE(shot, nullptr);
        for (int update = 1; update <= 5; ++update) {
            weapons->Update();
            EXPECT_NEAR(Angle({0, 1, 0}, shot->direction), 3.5f * c.frame * static_cast<float>(update), 1e-5f)
                << update;
            // The shot turns toward +x, the side the target lies on, since sin(off) is positive.
            EXPECT_GT(shot->direction.x, 0.0f);
        }
        // Clearing the weapons lets the next case start with no shot in flight.
        weapons->Clear();
    }
}

// Ten rockets of each kind onto an enemy: each hit asks for the break
// apart, which the damage rules pass on one time in two, and none asks to
// keep the enemy whole.
TEST_F(ProjectileRulesTest, ARocketsHitMayBreakAnEnemyApartAndNeverKeepsOneWhole)
{
    const struct {
        const char* kind;
        std::function<void()> fire;
        float frame;
        Vector3 enemy;
    } cases[] = {
        {"lobbed low",
         [&] {
             // The pool check registers the prototype only on the first of the ten fires.
             if (!weapons->GetPool("rocket")) Prototype<CPRocket>("rocket", kRocket);
             Fire<CPRocket>("rocket", {0, 0, 0}, {1, 0, 0.25f});
         },
         kFrame, {3, 0, 0}},
        {"homing, straight at it",
         [&] {
             if (!weapons->GetPool("srocket")) Prototype<CPSRocket>("srocket", Homing("player"));
             Fire<CPSRocket>("srocket", {0, 0, 0.5f}, {0, 1, 0});
         },
         1.0f / 64, {0, 5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        g_frameTime = c.frame;
        Marker::Launches().clear();
        ai.gibOnDeath.clear();
        level->runTimeObjects.clear();
        ai.live.clear();
        Enemy("scav", c.enemy);
        for (int i = 0; i < 10; ++i) {
            c.fire();
            RunOut();
        }
        // Each of the ten shots led to exactly one launched marker.
        EXPECT_EQ(Marker::Launches().size(), 10u);
        // At least two of the ten hits passed on the break apart, and every recorded entry is
        // true.
        EXPECT_GE(ai.gibOnDeath.size(), 2u);
        EXPECT_EQ(std::count(ai.gibOnDeath.begin(), ai.gibOnDeath.end(), true),
                  static_cast<std::ptrdiff_t>(ai.gibOnDeath.size()));
    }
}

}  // namespace
