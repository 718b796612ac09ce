// The plasma bolt: its range, its ray three steps ahead, whom it hurts and
// pushes, its homing and its streak.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ShotFixture.h"
#include "game/CPSPlazma.h"
#include "platform/math/Matrix.h"
#include "platform/physics/PhysicsBody.h"

namespace {

using namespace shots;

// owner; speed; damage; size; texture; effect; material; 5 unused; hit; sound
std::string Bolt(const char* owner, float speed = 70)
{
    return std::string(owner) + ";" + std::to_string(speed) + ";20;0.6;glow.tga;glow.fx;26;0;0;0;0;0;hit;none";
}

using BoltTest = ShotFixture;

TEST_F(BoltTest, ThePlayersBoltsFly15UnitsAndTheEnemies60)
{
    const struct {
        const char* owner;
        int updates;
    } cases[] = {
        // 70 units a second: 7/6 a frame; above 15 on the 13th, above 60 on
        // the 52nd.
        {"player", 13},
        {"enemy", 52},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner);
        Prototype<CPSPlazma>(c.owner, Bolt(c.owner));
        auto* bolt = Fire<CPSPlazma>(c.owner, {0, 0, 1}, {1, 0, 0});
        ASSERT_NE(bolt, nullptr);
        EXPECT_EQ(RunOut(), c.updates);
        EXPECT_NEAR(bolt->startPoint.x, c.updates * 70 * kFrame, 1e-3f);
        EXPECT_TRUE(Launched().empty());
    }
    // A speed of 0 or less would never reach its range: refused.
    for (float speed : {0.0f, -5.0f}) {
        CPPtr<CPSPlazma> still = new CPSPlazma("still");
        EXPECT_FALSE(still->Init(Params(Bolt("player", speed))));
        EXPECT_FALSE(weapons->CreatePrototype("still", "s_plazma", Bolt("player", speed)));
    }
}

TEST_F(BoltTest, TheRayReachesThreeStepsAheadAndTheHitRecordIsAtTheObstacle)
{
    CPPtr<CPGameObject> wall = Crate("wall", {0, 4, 0}, 1);  // its face at y = 3
    BuildTree();
    const struct {
        const char* owner;
        Vector3 muzzle;
        int updates;
        float heard;  // -1: nothing
    } cases[] = {
        // 3 steps of 7/6 reach 3.5 from the muzzle: the face at 3 is hit at
        // once, the bolt not moved.
        {"player", {0, 0, 1}, 1, 20},
        // From -1: the face is 4 away; one step, then the hit.
        {"player", {0, -1, 1}, 2, 20},
        // The enemies' bolts do not hurt the level.
        {"enemy", {0, 0, 1}, 1, -1},
    };
    Prototype<CPSPlazma>("player", Bolt("player"));
    Prototype<CPSPlazma>("enemy", Bolt("enemy"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner);
        Marker::Launches().clear();
        auto* bolt = Fire<CPSPlazma>(c.owner, c.muzzle, {0, 1, 0}, 33);
        EXPECT_EQ(RunOut(), c.updates);
        EXPECT_NEAR(bolt->startPoint.y, c.muzzle.y + (c.updates - 1) * 70 * kFrame, 1e-4f);
        ASSERT_EQ(Launched(), std::vector<std::string>{"hit"});
        const Launch& hit = Marker::Launches()[0];
        EXPECT_NEAR(hit.position.y, 3, 1e-4f);
        // Facing out of the face hit.
        EXPECT_LT(hit.direction.y, 0.0f);
        EXPECT_EQ(hit.direction.x, 0.0f);
        EXPECT_EQ(hit.direction.z, 0.0f);
        EXPECT_EQ(hit.damageOverride, 33.0f);
        EXPECT_EQ(Heard(wall->GetScript()), c.heard < 0 ? std::vector<float>{} : std::vector<float>{c.heard});
    }
}

TEST_F(BoltTest, EnemyBoltsHurtOnlyThePlayerAndPushNothing)
{
    player->SetPosition({0, 6, 0});
    player->UpdateTransform();
    GiveRigidBody(player, 5);
    CPPtr<CPGameObject> scav = Enemy("scav", {6, 0, 0});
    GiveRigidBody(scav, 2);
    Prototype<CPSPlazma>("enemy", Bolt("enemy"));
    Prototype<CPSPlazma>("player", Bolt("player"));
    const struct {
        const char* record;
        Vector3 d;
        CPGameObject* target;
        bool hurt;
        bool pushed;
    } cases[] = {
        {"enemy", {0, 1, 0}, player.Get(), true, false},
        {"enemy", {1, 0, 0}, scav.Get(), false, false},
        {"player", {1, 0, 0}, scav.Get(), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        Marker::Launches().clear();
        c.target->GetPhysicData()->rigidBody->SetVelocity({0, 0, 0});
        Fire<CPSPlazma>(c.record, {0, 0, 0.5f}, c.d);
        RunOut();
        EXPECT_EQ(Launched(), std::vector<std::string>{"hit"});
        EXPECT_EQ(Heard(c.target->GetScript()), c.hurt ? std::vector<float>{20} : std::vector<float>{});
        const plat::Vec3 v = c.target->GetPhysicData()->rigidBody->GetVelocity();
        // 50 × 3 along the bolt.
        EXPECT_NEAR(plat::Vec3Length(v), c.pushed ? 150 / c.target->GetPhysicData()->rigidBody->GetMass() : 0, 1e-3f);
    }
}

TEST_F(BoltTest, AHomingBoltSeeksTheNearestEnemyWithin36Degrees)
{
    EXPECT_FLOAT_EQ(CPSPlazma::WedgeAngle * 180 / kPi, 36.0f);
    Prototype<CPSPlazma>("b", Bolt("player", 30));
    Prototype<CPSPlazma>("e", Bolt("enemy", 30));
    const struct {
        const char* what;
        const char* record;
        bool homing;
        Vector3 enemy;  // from the muzzle, which flies along +y
        bool turns;
    } cases[] = {
        {"homing, an enemy 30° off", "b", true, {5, 8.66f, 0}, true},
        {"not homing", "b", false, {5, 8.66f, 0}, false},
        {"an enemy 40° off", "b", true, {6.43f, 7.66f, 0}, false},
        {"an enemy 400 units away", "b", true, {20, 400, 0}, false},
        {"an enemy's bolt never turns", "e", true, {5, 8.66f, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        level->runTimeObjects.clear();
        Enemy("target", c.enemy);
        auto* bolt = Fire<CPSPlazma>(c.record, {0, 0, 0}, {0, 1, 0}, -1, c.homing);
        Vector3 before = bolt->direction;
        weapons->Update();
        const float turned = Angle(before, bolt->direction);
        if (c.turns) {
            // At most 5.5 × frame time radians an update, toward the enemy.
            EXPECT_NEAR(turned, 5.5f * kFrame, 1e-4f);
            EXPECT_GT(bolt->direction.x, 0.0f);
        } else {
            EXPECT_EQ(turned, 0.0f);
        }
        weapons->Clear();
    }
}

TEST_F(BoltTest, TheStreakIsCentredOnTheBoltAndFacesTheEye)
{
    Prototype<CPSPlazma>("b", Bolt("player"));
    const struct {
        const char* what;
        Vector3 muzzle;
        Vector3 d;
    } cases[] = {
        {"across the view", {0, 10, 1}, {1, 0, 0}},
        {"aimed straight away from the eye", {0, 10, 0}, {0, 1, 0}},  // the eye is at the origin
        {"aimed at the eye", {0, 10, 0}, {0, -1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* bolt = Fire<CPSPlazma>("b", c.muzzle, c.d);
        weapons->Update();
        const std::vector<CPVertex>& v = bolt->ownMesh->GetWorldVertices();
        ASSERT_EQ(v.size(), 4u);
        for (const CPVertex& vertex : v) EXPECT_TRUE(Finite(vertex.position));
        const Vector3 P = bolt->startPoint;
        const Vector3 centre{(v[0].position.x + v[2].position.x) / 2, (v[0].position.y + v[2].position.y) / 2,
                             (v[0].position.z + v[2].position.z) / 2};
        EXPECT_NEAR(centre.x, P.x, 1e-4f);
        EXPECT_NEAR(centre.y, P.y, 1e-4f);
        EXPECT_NEAR(centre.z, P.z, 1e-4f);
        const Vector3 along = plat::Vec3(v[1].position) - plat::Vec3(v[0].position);
        const Vector3 across = plat::Vec3(v[0].position) - plat::Vec3(v[3].position);
        EXPECT_NEAR(Length(along), 1.2f, 1e-4f);  // 2 × size
        EXPECT_NEAR(Length(across), 0.6f, 1e-4f);  // size
        EXPECT_NEAR(Angle(along, across), kPi / 2, 1e-4f);
        // The streak keeps its world corners: the pass does not put them back.
        EXPECT_FALSE(bolt->IsBoundsValid());
        weapons->Clear();
    }
}

}  // namespace
