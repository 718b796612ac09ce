// The homing rocket: its smoke, the target it keeps, the hit a third of the
// way and the end of its flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ShotFixture.h"
#include "game/CPSRocket.h"
#include "platform/math/Matrix.h"

namespace {

using namespace shots;

class HomingRocketTest : public ShotFixture {
protected:
    HomingRocketTest() { g_frameTime = 1.0f / 64; }
};

TEST_F(HomingRocketTest, PuffsComeEvenlyAlongTheStretchAndSrocket3LeavesNone)
{
    const struct {
        const char* record;
        float interval;
        bool smoky;
    } cases[] = {
        {"srocket1", 0.05f, true},
        {"srocket3", 0.05f, false},
        {"srocket5", 0, false},
        {"srocket6", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        particles->FindBatch("smoke")->ClearParticles();
        Prototype<CPSRocket>(c.record, Homing("player", c.interval));
        // A pooled rocket whose last flight ended far off: the first
        // stretch of smoke still starts at the launch point.
        (*weapons->GetPool(c.record))[0]->SetPosition({50, 50, 0});
        Fire<CPSRocket>(c.record, {0, 0, 1}, {0, 1, 0});
        g_frameTime = 0.11f;  // 0.22 s of flight clock: puffs due at 0, 0.05, 0.1, 0.15
        weapons->Update();
        ASSERT_EQ(Puffs(), c.smoky ? 4u : 0u);
        if (c.smoky) {
            const auto& puffs = particles->FindBatch("smoke")->GetParticles();
            // Spread evenly over the 3.52 units moved, the first at the
            // previous position.
            for (std::size_t k = 0; k < 4; ++k) {
                EXPECT_NEAR(puffs[k].position.y, 0.8f * static_cast<float>(k), 1e-4f);
                EXPECT_EQ(puffs[k].position.x, 0.0f);
                EXPECT_EQ(puffs[k].position.z, 1.0f);
            }
        }
        g_frameTime = 1.0f / 64;
        weapons->Clear();
    }

    // A puff every 0.001 s of flight clock: all 220 that one long frame
    // makes due, spread along the stretch.
    particles->FindBatch("smoke")->ClearParticles();
    Prototype<CPSRocket>("srocket7", Homing("player", 0.001f));
    Fire<CPSRocket>("srocket7", {0, 0, 1}, {0, 1, 0});
    g_frameTime = 0.11f;
    weapons->Update();
    EXPECT_NEAR(static_cast<double>(Puffs()), 220, 1);
    EXPECT_LT(particles->FindBatch("smoke")->GetParticles().back().position.y, 3.52f);
    g_frameTime = 1.0f / 64;
    weapons->Clear();
}

TEST_F(HomingRocketTest, ThePlayersRocketKeepsItsTargetWhileItStaysInTheWedge)
{
    EXPECT_FLOAT_EQ(CPSRocket::WedgeAngle * 180 / kPi, 45.0f);
    Prototype<CPSRocket>("s", Homing("player"));
    CPPtr<CPGameObject> far = Enemy("far", {3, 60, 0});
    auto* rocket = Fire<CPSRocket>("s", {0, 0, 0}, {0, 1, 0});
    weapons->Update();
    EXPECT_EQ(rocket->target, far);
    // A nearer enemy comes: the target is kept while it is in the wedge.
    CPPtr<CPGameObject> near = Enemy("near", {-2, 20, 0});
    weapons->Update();
    EXPECT_EQ(rocket->target, far);
    // The target leaves the wedge: the nearest one is taken.
    far->SetPosition({60, 0, 0});
    weapons->Update();
    EXPECT_EQ(rocket->target, near);
    // None left in the wedge: it flies straight on.
    ai.live.erase(near.Get());
    weapons->Update();
    EXPECT_FALSE(rocket->target);
    const Vector3 d = rocket->direction;
    weapons->Update();
    EXPECT_EQ(Angle(d, rocket->direction), 0.0f);

    // The enemies' rocket flies straight, whatever lies ahead.
    Prototype<CPSRocket>("e", Homing("enemy"));
    ai.live.insert(near.Get());
    auto* enemies = Fire<CPSRocket>("e", {0, 0, 0}, {0.2f, 1, 0}, -1, true);
    weapons->Update();
    EXPECT_FALSE(enemies->target);
    EXPECT_NEAR(Angle(enemies->direction, {0.2f, 1, 0}), 0, 1e-6f);
}

TEST_F(HomingRocketTest, AnObstacleAheadEndsItAThirdOfTheWayThere)
{
    CPPtr<CPGameObject> wall = Crate("wall", {0, 7, 0}, 1);  // its face at y = 6
    BuildTree();
    Prototype<CPSRocket>("s", Homing("player"));
    // A launch override of 40 is not used: the record's 25.
    auto* rocket = Fire<CPSRocket>("s", {0, 0, 1}, {0, 1, 0}, 40);
    EXPECT_EQ(rocket->damageOverride, 25.0f);
    // Each update looks 3 × (0.5 + 0.5) ahead.
    float before = 0;
    while (!weapons->GetLive().empty()) {
        before = rocket->startPoint.y;
        weapons->Update();
    }
    EXPECT_GT(before, 3.0f);
    // Moved a third of the way to the face, less the reach; the explosion a
    // third of the way, not at the wall.
    const float third = (6 - before) / 3;
    EXPECT_NEAR(rocket->startPoint.y, before + third - 0.5f, 1e-4f);
    ASSERT_EQ(Launched(), std::vector<std::string>{"boom"});
    EXPECT_NEAR(Marker::Launches()[0].position.y, before + third, 1e-4f);
    EXPECT_LT(Marker::Launches()[0].position.y, 5.0f);
    EXPECT_EQ(Marker::Launches()[0].damageOverride, 25.0f);
    EXPECT_TRUE(Marker::Launches()[0].homing);
    EXPECT_FLOAT_EQ(wall->health, 975.0f);
    EXPECT_TRUE(Heard(wall->GetScript()).empty());  // quiet
    EXPECT_FALSE(rocket->target);
}

TEST_F(HomingRocketTest, ItEndsAfter90UnitsAndAnEnemysRocketHurtsEnemies)
{
    Prototype<CPSRocket>("s", Homing("player"));
    auto* rocket = Fire<CPSRocket>("s", {0, 0, 1}, {0, 1, 0});
    // Half a unit a frame: past 90 on the 181st.
    EXPECT_EQ(RunOut(), 181);
    EXPECT_TRUE(Launched().empty());
    EXPECT_EQ(rocket->distance, 90.5f);

    // Its face at 92.9: first seen from 90, when the step there takes the
    // flight past 90. Gone without a blow.
    CPPtr<CPGameObject> wall = Crate("wall", {0, 93.9f, 0}, 1);
    BuildTree();
    Fire<CPSRocket>("s", {0, 0, 1}, {0, 1, 0});
    EXPECT_EQ(RunOut(), 181);
    EXPECT_TRUE(Launched().empty());
    EXPECT_FLOAT_EQ(wall->health, 1000.0f);

    // An enemy's rocket hurts whatever it meets, another enemy too.
    Prototype<CPSRocket>("e", Homing("enemy"));
    CPPtr<CPGameObject> other = Enemy("other", {0, 10, 0});
    other->objectClass = 3;
    other->stage = 0;
    other->health = 100;
    Fire<CPSRocket>("e", {0, 0, 0.5f}, {0, 1, 0});
    RunOut();
    EXPECT_FLOAT_EQ(other->health, 75.0f);
    ASSERT_EQ(Launched(), std::vector<std::string>{"boom"});
    EXPECT_FALSE(Marker::Launches()[0].homing);
    // Speed 0 or less would never end: refused.
    EXPECT_FALSE(weapons->CreatePrototype("slow", "s_rocket", "none.rdf;player;0;25;boom;smoke;0.3;1;0.05;0.5;none"));
}

}  // namespace
