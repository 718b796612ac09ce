// The lobbed rocket: its arc, its smoke, where it ends and what it hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ShotFixture.h"
#include "game/CPRocket.h"
#include "platform/math/Matrix.h"

namespace {

using namespace shots;

using RocketTest = ShotFixture;

TEST_F(RocketTest, TheRocketFliesItsArcAndExplodesWhereItComesDown)
{
    Prototype<CPRocket>("rocket", kRocket);
    const struct {
        const char* what;
        Vector3 direction;  // x, y heading; z elevation
        int updates;        // until it is done
        Vector3 end;        // where it explodes
    } cases[] = {
        // 45°: 20²/9.8 units away, after 2 × 20 sin 45° / 9.8 s of its
        // flight clock, which runs at twice the frame time.
        {"45° along x", {3, 0, kPi / 4}, 87, {10 + 400 / 9.8f, 0, 0}},
        {"45° along -y", {0, -0.5f, kPi / 4}, 87, {10, -400 / 9.8f, 0}},
        // Flat: at z = 0 from the start, down at once.
        {"no elevation", {1, 0, 0}, 1, {10 + 20 * 2 * kFrame, 0, 0}},
        {"below the horizon", {0, 1, -0.3f}, 1, {10, 20 * std::cos(0.3f) * 2 * kFrame, 0}},
        // No heading: straight up and back where it left.
        {"straight up", {0, 0, 0.2f}, 123, {10, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Marker::Launches().clear();
        auto* rocket = Fire<CPRocket>("rocket", {10, 0, 7}, c.direction);
        ASSERT_NE(rocket, nullptr);
        // On the arc: the rocket sits where the formula puts it.
        weapons->Update();
        if (c.updates > 1) {
            const Vector3 p = rocket->GetPosition();
            const Vector3 expected = rocket->PointAt(2 * kFrame);
            EXPECT_NEAR(p.x, expected.x, 1e-4f);
            EXPECT_NEAR(p.y, expected.y, 1e-4f);
            EXPECT_NEAR(p.z, expected.z, 1e-4f);
            EXPECT_GT(p.z, 0.0f);
        }
        const int updates = 1 + RunOut();
        EXPECT_NEAR(updates, c.updates, 1);
        ASSERT_EQ(Launched(), std::vector<std::string>{"boom"});
        const Launch& boom = Marker::Launches()[0];
        EXPECT_NEAR(boom.position.x, c.end.x, 0.4f);
        EXPECT_NEAR(boom.position.y, c.end.y, 0.4f);
        EXPECT_EQ(boom.position.z, 0.0f);
        // The record's damage, whatever the launch asked for; the player's.
        EXPECT_EQ(boom.damageOverride, 25.0f);
        EXPECT_TRUE(boom.homing);
        EXPECT_TRUE(Finite(rocket->GetPosition()));
    }
}

TEST_F(RocketTest, SmokeIsLeftOnlyHighUpAndSeveralPuffsComeInALongFrame)
{
    Prototype<CPRocket>("rocket", kRocket);
    auto* rocket = Fire<CPRocket>("rocket", {0, 0, 0}, {1, 0, kPi / 3});
    ASSERT_NE(rocket, nullptr);
    // One puff is due every 0.025 s of frame time; those below 2 units are
    // skipped but counted, so the rest keep their spacing.
    std::size_t puffs = 0;
    while (!weapons->GetLive().empty()) {
        weapons->Update();
        const auto& particles = this->particles->FindBatch("smoke")->GetParticles();
        for (std::size_t i = puffs; i < particles.size(); ++i) {
            EXPECT_GE(particles[i].position.z, CPRocket::MinTrailHeight);
            // On the arc, where it was at a multiple of the interval.
            const float t = particles[i].position.x / rocket->groundSpeed;
            EXPECT_NEAR(t / 0.05f, std::round(t / 0.05f), 1e-3f);
            EXPECT_NEAR(particles[i].position.z, rocket->PointAt(t).z, 1e-3f);
            EXPECT_EQ(particles[i].size, 0.3f);
        }
        puffs = particles.size();
    }
    // The arc lasts 2 × 20 sin 60° / 9.8 ≈ 3.53 s of flight clock; the
    // height stays below 2 for about 0.12 s at each end.
    EXPECT_GT(puffs, 60u);
    EXPECT_LT(puffs, 68u);
    EXPECT_NEAR(rocket->lastTrail, rocket->flightTime, 0.05f + 1e-4f);

    // A long frame of 0.11 s: 0.22 s of flight clock, four puffs at once,
    // once the rocket is high enough.
    particles->FindBatch("smoke")->ClearParticles();
    rocket = Fire<CPRocket>("rocket", {0, 0, 0}, {1, 0, kPi / 3});
    g_frameTime = 0.11f;
    weapons->Update();  // due at 0, 0.05, 0.1 and 0.15: only the last is 2 up
    EXPECT_EQ(Puffs(), 1u);
    weapons->Update();
    EXPECT_EQ(Puffs(), 5u);
    g_frameTime = kFrame;
    weapons->Clear();

    // A puff every 0.001 s of flight clock: every one of the 220 that a long
    // frame high up makes due.
    particles->FindBatch("smoke")->ClearParticles();
    Prototype<CPRocket>("dense", "none.rdf;player;20;25;boom;smoke;0.3;1;0.001;0.5;none");
    Fire<CPRocket>("dense", {0, 0, 0}, {1, 0, kPi / 3});
    g_frameTime = 0.11f;
    weapons->Update();
    particles->FindBatch("smoke")->ClearParticles();
    weapons->Update();
    EXPECT_NEAR(static_cast<double>(Puffs()), 220, 1);
    g_frameTime = kFrame;
    weapons->Clear();

    // No interval: no smoke, and the rocket still comes down.
    particles->FindBatch("smoke")->ClearParticles();
    Prototype<CPRocket>("smokeless", "none.rdf;player;20;25;boom;smoke;0.3;1;0;0.5;none");
    Fire<CPRocket>("smokeless", {0, 0, 0}, {1, 0, kPi / 3});
    EXPECT_EQ(RunOut(), 107);
    EXPECT_EQ(Puffs(), 0u);
}

TEST_F(RocketTest, AHitDamagesOnceAndExplodesThereAndNoIntervalMeansNoSmoke)
{
    CPPtr<CPGameObject> wall = Crate("wall", {12, 0, 0}, 2);
    BuildTree();
    const struct {
        const char* record;
        Vector3 muzzle;
        float health;  // of the wall afterwards
        std::size_t puffs;
    } cases[] = {
        {kRocket, {0, 0, 0}, 975, 0},
        {"none.rdf;enemy;20;25;boom;smoke;0.3;1;0;0.5;none", {0, 0, 0}, 950, 0},
        {"none.rdf;enemy;20;25;boom;smoke;0.3;1;-2;0.5;none", {0, 0, 0}, 925, 0},
    };
    const Vector3 low{1, 0, 0.25f};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        Marker::Launches().clear();
        Prototype<CPRocket>(c.record, c.record);
        // Low and flat enough to meet the wall before coming down; the
        // launch's damage override of 40 is not used.
        Fire<CPRocket>(c.record, c.muzzle, low, 40);
        RunOut();
        EXPECT_FLOAT_EQ(wall->health, c.health);
        // A rocket's hit is quiet.
        EXPECT_TRUE(Heard(wall->GetScript()).empty());
        ASSERT_EQ(Launched(), std::vector<std::string>{"boom"});
        EXPECT_NEAR(Marker::Launches()[0].position.x, 10, 1e-3f);
        EXPECT_EQ(Marker::Launches()[0].damageOverride, 25.0f);
        EXPECT_EQ(Marker::Launches()[0].homing, std::string(c.record).find("enemy") == std::string::npos);
        EXPECT_EQ(Puffs(), c.puffs);
    }

    // The player's rocket passes the player's car; the enemies' meets it.
    level->treeRoot = nullptr;
    player->SetPosition({8, 0, 0});
    player->UpdateTransform();
    for (const char* record : {kRocket, "none.rdf;enemy;20;25;boom;smoke;0.3;1;0;0.5;none"}) {
        SCOPED_TRACE(record);
        Marker::Launches().clear();
        Fire<CPRocket>(record, {0, 0, 0}, low);
        RunOut();
        ASSERT_EQ(Marker::Launches().size(), 1u);
        const bool enemy = std::string(record).find("enemy") != std::string::npos;
        EXPECT_EQ(Marker::Launches()[0].position.x < 8, enemy);
    }
}

TEST_F(RocketTest, ItsRayReachesPastTheStepByTheRecordsReach)
{
    // Flat from the ground: one step of 20 × 2/60 units, then down. The
    // ray runs the step and the reach of 0.5 beyond it: a wall whose face
    // stands within that is hit (25 off its health, the blast on its face),
    // one beyond it is not and the rocket comes down at the step's end.
    const float step = 20 * 2 * kFrame;
    const struct {
        float face;  // distance from the muzzle
        bool hit;
    } cases[] = {
        {step + 0.4f, true},
        {step + 0.6f, false},
        {step - 0.1f, true},
    };
    Prototype<CPRocket>("rocket", kRocket);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        objects.clear();
        Marker::Launches().clear();
        // Sunk half a unit, so that the flat ray meets its side.
        CPPtr<CPGameObject> wall = Crate("wall", {c.face + 1, 0, -0.5f});
        BuildTree();
        Fire<CPRocket>("rocket", {0, 0, 0}, {1, 0, 0});
        EXPECT_EQ(RunOut(), 1);
        EXPECT_FLOAT_EQ(wall->health, c.hit ? 975.0f : 1000.0f);
        ASSERT_EQ(Launched(), std::vector<std::string>{"boom"});
        EXPECT_NEAR(Marker::Launches()[0].position.x, c.hit ? c.face : step, 1e-4f);
    }
}

TEST_F(RocketTest, AFrameOfNoTimeNeitherMovesNorEndsIt)
{
    Prototype<CPRocket>("rocket", kRocket);
    auto* rocket = Fire<CPRocket>("rocket", {5, 5, 0}, {0, 1, 0});
    g_frameTime = 0;
    for (int i = 0; i < 3; ++i) weapons->Update();
    EXPECT_EQ(weapons->GetLive().size(), 1u);
    EXPECT_TRUE(Launched().empty());
    EXPECT_TRUE(Finite(rocket->GetPosition()));
    const plat::Quaternion& q = rocket->GetRotation();
    EXPECT_TRUE(std::isfinite(q.x + q.y + q.z + q.w));
    g_frameTime = kFrame;
    weapons->Update();  // flat: down at once
    EXPECT_TRUE(weapons->GetLive().empty());
    EXPECT_EQ(Launched(), std::vector<std::string>{"boom"});
}

}  // namespace
