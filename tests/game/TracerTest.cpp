// The tracer beam: its range and fade, its kept damage, whom it hurts and
// pushes, and a homing beam that stays straight.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ShotFixture.h"
#include "game/CPTrasser.h"
#include "platform/math/Matrix.h"
#include "platform/physics/PhysicsBody.h"

namespace {

using namespace shots;

using TracerTest = ShotFixture;

TEST_F(TracerTest, TheRangeEndsTheFlightAndTheTailCatchesUp)
{
    const struct {
        float range;
        int flying;  // updates before the fade
    } cases[] = {
        {-1, 31},  // 60 units: 2 a frame, above 60 after the 31st
        {0, 1},    // fades at the end of its first update
        {25, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        CPPtr<CPTrasser> prototype = new CPTrasser("t");
        ASSERT_TRUE(prototype->Init(Params(Beam("player", c.range))));
        const std::string record = "t" + std::to_string(c.range);
        weapons->AddPrototype(record, prototype);
        auto* beam = Fire<CPTrasser>(record, {0, 0, 1}, {0, 1, 0});
        // The beam starts 8 half widths long, its tail that far back.
        EXPECT_FLOAT_EQ(beam->tailDistance, -0.8f);
        EXPECT_NEAR(beam->tail.y, -0.8f, 1e-6f);
        int updates = 0;
        while (beam->state == 0 && updates < 1000) {
            weapons->Update();
            ++updates;
        }
        EXPECT_EQ(updates, c.flying);
        // The fade: u from 1 down to 0 at the head as the tail closes in.
        float lastU = 1.0f;
        int fading = 0;
        while (!weapons->GetLive().empty() && fading < 100000) {
            weapons->Update();
            ++fading;
            const float u = beam->GetBeam()->GetWorldVertices()[1].tu;
            EXPECT_LE(u, lastU);
            lastU = u;
        }
        EXPECT_GE(fading, 1);
        EXPECT_LE(lastU, 0.02f);
        EXPECT_FLOAT_EQ(beam->tailDistance, beam->headDistance);
        for (const CPVertex& v : beam->GetBeam()->GetWorldVertices()) EXPECT_TRUE(Finite(v.position));
    }
    // A speed of 0 or less never reaches its range: refused.
    EXPECT_FALSE(weapons->CreatePrototype("slow", "trasser", "player;0;6;0.1;b.tga;b.fx;26;hit;1;60;none"));
    EXPECT_FALSE(weapons->CreatePrototype("back", "trasser", "player;-3;6;0.1;b.tga;b.fx;26;hit;1;60;none"));
}

TEST_F(TracerTest, ADamageOverrideIsKeptForTheObjectsLaterFlights)
{
    CPPtr<CPGameObject> wall = Crate("wall", {0, 10, 0});
    BuildTree();
    Prototype<CPTrasser>("t", Beam("player"));
    auto* first = Fire<CPTrasser>("t", {0, 0, 1}, {0, 1, 0}, 30);
    RunOut();
    // Back in the pool: the same object flies again, still at 30.
    auto* second = Fire<CPTrasser>("t", {0, 0, 1}, {0, 1, 0}, -1);
    EXPECT_EQ(first, second);
    RunOut();
    auto* third = Fire<CPTrasser>("t", {0, 0, 1}, {0, 1, 0}, 0);
    RunOut();
    EXPECT_EQ(third, first);
    EXPECT_EQ(Heard(wall->GetScript()), (std::vector<float>{30, 30, 0}));
    // A fresh clone starts from the record's damage.
    Fire<CPTrasser>("t", {0, 0, 1}, {0, 1, 0});
    Fire<CPTrasser>("t", {0, 0, 1}, {0, 1, 0});
    RunOut();
    EXPECT_EQ(Heard(wall->GetScript()), (std::vector<float>{0, 6}));
}

TEST_F(TracerTest, HitsHurtAndPushAsTheSidesAllow)
{
    player->SetPosition({0, 8, 0});
    player->UpdateTransform();
    GiveRigidBody(player, 5);
    CPPtr<CPGameObject> walker = Enemy("walker", {8, 0, 0}, true, true);
    GiveRigidBody(walker, 2);
    CPPtr<CPGameObject> crate = Crate("crate", {-8, 0, 0});
    GiveRigidBody(crate, 2);
    BuildTree();
    CPPtr<CPGameObject> scav = Enemy("scav", {0, -8, 0});
    GiveRigidBody(scav, 2);
    Prototype<CPTrasser>("enemy", Beam("enemy"));
    Prototype<CPTrasser>("player", Beam("player"));
    const struct {
        const char* what;
        const char* record;
        Vector3 d;
        CPGameObject* target;
        bool hurt;
        bool pushed;
    } cases[] = {
        {"an enemy's beam on the player", "enemy", {0, 1, 0}, player.Get(), true, false},
        {"an enemy's beam on a crate", "enemy", {-1, 0, 0}, crate.Get(), false, false},
        {"an enemy's beam on an enemy", "enemy", {0, -1, 0}, scav.Get(), false, false},
        {"the player's beam on a walker", "player", {1, 0, 0}, walker.Get(), true, false},
        {"the player's beam on a crate", "player", {-1, 0, 0}, crate.Get(), true, true},
        {"the player's beam on a scav", "player", {0, -1, 0}, scav.Get(), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Marker::Launches().clear();
        c.target->GetPhysicData()->rigidBody->SetVelocity({0, 0, 0});
        auto* beam = Fire<CPTrasser>(c.record, {0, 0, 0.5f}, c.d);
        RunOut();
        // The hit record at the head, which stopped on the face hit.
        ASSERT_EQ(Launched(), std::vector<std::string>{"hit"});
        EXPECT_NEAR(Length(plat::Vec3(Marker::Launches()[0].position) - plat::Vec3(beam->startPoint)), 0, 1e-4f);
        EXPECT_EQ(Marker::Launches()[0].damageOverride, -1.0f);
        EXPECT_EQ(Heard(c.target->GetScript()), c.hurt ? std::vector<float>{6} : std::vector<float>{});
        const plat::Vec3 v = c.target->GetPhysicData()->rigidBody->GetVelocity();
        // A push of 20 is an impulse of 60 along the beam.
        const float expected = c.pushed ? 60 / c.target->GetPhysicData()->rigidBody->GetMass() : 0;
        EXPECT_NEAR(plat::Vec3Length(v), expected, 1e-3f);
        if (c.pushed) {
            EXPECT_GT(plat::Vec3Dot(v, c.d), 0.0f);
        }
    }
}

TEST_F(TracerTest, AHomingBeamSwingsAboutItsTailAndStaysStraight)
{
    EXPECT_FLOAT_EQ(CPTrasser::WedgeAngle * 180 / kPi, 30.0f);
    Prototype<CPTrasser>("t", Beam("player", 200));
    Enemy("target", {20, 40, 0});  // 26.6° off +y
    for (bool homing : {true, false}) {
        SCOPED_TRACE(homing);
        auto* beam = Fire<CPTrasser>("t", {0, 0, 0}, {0, 1, 0}, -1, homing);
        for (int i = 0; i < 40 && beam->state == 0; ++i) {
            const float length = Length(plat::Vec3(beam->startPoint) - plat::Vec3(beam->tail));
            const Vector3 before = beam->direction;
            weapons->Update();
            const Vector3 toHead = plat::Vec3(beam->startPoint) - plat::Vec3(beam->tail);
            // The head on the line from the tail along D, at the length it had
            // plus a hundredth of the step.
            EXPECT_NEAR(Angle(toHead, beam->direction), 0, 2e-3f);
            if (beam->state == 0) {
                EXPECT_NEAR(Length(toHead), length + 0.01f * 2, 2e-3f);
            }
            EXPECT_LE(Angle(before, beam->direction), homing ? 3.5f * kFrame + 1e-5f : 0.0f);
        }
        EXPECT_EQ(beam->direction.x > 0.1f, homing);
        weapons->Clear();
    }
}

TEST_F(TracerTest, TheTailFollowsAt099OfTheHeadAndTheFadeIsMeasuredBeforeTheHit)
{
    // 2 units an update; the wall's face at y = 11 is met by the ray of the
    // fourth update, 5 units ahead of the head.
    CPPtr<CPGameObject> wall = Crate("wall", {0, 12, 0});
    BuildTree();
    Prototype<CPTrasser>("t", Beam("player"));
    auto* beam = Fire<CPTrasser>("t", {0, 0, 1}, {0, 1, 0});
    for (int update = 1; update <= 3; ++update) {
        weapons->Update();
        EXPECT_NEAR(beam->headDistance, 2.0f * static_cast<float>(update), 1e-5f);
        EXPECT_NEAR(beam->tailDistance, -0.8f + 0.99f * 2 * static_cast<float>(update), 1e-5f);
        EXPECT_NEAR(beam->tail.y, -0.8f + 0.99f * 2 * static_cast<float>(update), 1e-5f);
        EXPECT_EQ(beam->state, 0);
    }
    // The hit: the fade's length is what the beam was before it advanced
    // the 5 units to the face, the tail 0.99 of them.
    weapons->Update();
    ASSERT_EQ(beam->state, 1);
    EXPECT_NEAR(beam->fadeLength, 6 - (-0.8f + 0.99f * 6), 1e-5f);
    EXPECT_NEAR(beam->headDistance, 11.0f, 1e-5f);
    EXPECT_NEAR(beam->tailDistance, -0.8f + 0.99f * 11, 1e-5f);
    EXPECT_NEAR(beam->tail.y, -0.8f + 0.99f * 11, 1e-4f);
    // Fading: the tail closes in at 0.99 of the speed.
    g_frameTime = kFrame / 4;
    weapons->Update();
    EXPECT_NEAR(beam->tailDistance, -0.8f + 0.99f * 11 + 0.99f * 0.5f, 1e-5f);
    EXPECT_NEAR(beam->tail.y, -0.8f + 0.99f * 11 + 0.99f * 0.5f, 1e-4f);
    EXPECT_NEAR(beam->GetBeam()->GetWorldVertices()[1].tu,
                (11 - (-0.8f + 0.99f * 11.5f)) / (6 - (-0.8f + 0.99f * 6)), 1e-4f);
    g_frameTime = kFrame;
}

TEST_F(TracerTest, ABeamSeenEndOnTakesAnySideSquareToIt)
{
    // The eye is at the origin without a camera: beams along the line of
    // sight, toward it and away, and one across it for comparison.
    Prototype<CPTrasser>("t", Beam("player"));
    for (const Vector3& d : {Vector3{0, 1, 0}, Vector3{0, -1, 0}, Vector3{1, 0, 0}}) {
        SCOPED_TRACE(d.x + 2 * d.y);
        auto* beam = Fire<CPTrasser>("t", {0, 10, 0}, d);
        weapons->Update();
        const std::vector<CPVertex>& v = beam->GetBeam()->GetWorldVertices();
        ASSERT_EQ(v.size(), 4u);
        for (const CPVertex& vertex : v) EXPECT_TRUE(Finite(vertex.position));
        // Two half widths across, square to the flight.
        const Vector3 across = plat::Vec3(v[1].position) - plat::Vec3(v[2].position);
        EXPECT_NEAR(Length(across), 0.2f, 1e-5f);
        EXPECT_NEAR(Angle(across, d), kPi / 2, 1e-4f);
        weapons->Clear();
    }
}

TEST_F(TracerTest, AFadeOfNoLengthEndsAtOnce)
{
    // No width and a wall at the muzzle: the fade has nothing to run.
    Crate("wall", {0, 2, 0});
    BuildTree();
    Prototype<CPTrasser>("t", Beam("player", 60, 1, 0));
    auto* beam = Fire<CPTrasser>("t", {0, 0.9f, 1}, {0, 1, 0});
    weapons->Update();
    EXPECT_EQ(beam->state, 1);
    EXPECT_EQ(beam->fadeLength, 0.0f);
    weapons->Update();
    EXPECT_TRUE(weapons->GetLive().empty());
    EXPECT_EQ(beam->GetBeam()->GetWorldVertices()[1].tu, 0.0f);
}

}  // namespace
