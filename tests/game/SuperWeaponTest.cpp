// The smart bomb: its volleys round the player, the flash's four phases on
// the screen quad, a relaunch going on round the ring, and a bomb with no
// player to fire from.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CPSettings.h"
#include "game/CPSuperWeapon.h"
#include "platform/math/Matrix.h"
#include "BlastFixture.h"

namespace {

constexpr float kDegree = 3.14159265358979f / 180.0f;

// The angle of a flat direction in degrees, 0 to 360.
float Heading(const Vector3& d)
{
    float a = std::atan2(d.y, d.x) / kDegree;
    if (a < -1e-3f) a += 360;
    return a;
}

class SuperWeaponTest : public BlastFixture {
protected:
    void SetUp() override
    {
        BlastFixture::SetUp();
        screenWidth = 640;
        screenHeight = 480;
        for (const char* record : {"trasser14_1", "trasser15_1", "srocket4"})
            weapons->AddPrototype(record, new LaunchProbe(record));
        for (const char* word : {"super", "super2", "super3"})
            weapons->AddPrototype(word, weapons->CreatePrototype(word, word, "big_exp;none"));
        Place(player, {7, -3, 1});
    }
    CPSuperWeapon* Fire(const char* word)
    {
        // As the script function does it: no place, no direction.
        weapons->Create(word, nullptr, nullptr, -1, {}, nullptr, false);
        return dynamic_cast<CPSuperWeapon*>(weapons->GetLive().back().Get());
    }
    // The weapons system's updates until the bomb is back in its pool (or
    // max updates); answers how many ran.
    int RunOut(CPSuperWeapon& bomb, float dt, int max = 1000)
    {
        g_frameTime = dt;
        const auto live = [&] {
            for (const auto& object : weapons->GetLive())
                if (object.Get() == &bomb) return true;
            return false;
        };
        int n = 0;
        while (live() && n < max) {
            weapons->Update();
            ++n;
        }
        return n;
    }
    std::uint32_t OverlayColour(const CPSuperWeapon& bomb) { return bomb.overlay->GetWorldVertices()[2].diffuse; }
};

TEST_F(SuperWeaponTest, ASuperFiresTwoRingsOf18TracersFromThePlayer)
{
    CPSuperWeapon* bomb = Fire("super");
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->mode, 0);
    // 0.075 s an update: the first volley at 0.15 s, the second at 0.3 s.
    g_frameTime = 0.075f;
    EXPECT_TRUE(bomb->Update());
    EXPECT_TRUE(LaunchProbe::launched.empty());
    EXPECT_TRUE(bomb->Update());
    EXPECT_EQ(LaunchProbe::launched.size(), 18u);
    bomb->Update();
    bomb->Update();
    ASSERT_EQ(LaunchProbe::launched.size(), 36u);
    RunOut(*bomb, 0.075f);
    EXPECT_EQ(LaunchProbe::launched.size(), 36u);

    // Each shot 20° on from the last, the second ring going on from the
    // first; all from the player, damage 20, sparing the player.
    for (std::size_t k = 0; k < 36; ++k) {
        const auto& shot = LaunchProbe::launched[k];
        EXPECT_EQ(shot.record, "trasser14_1");
        EXPECT_NEAR(std::fmod(Heading(shot.direction), 360.0f), std::fmod(20.0f * static_cast<float>(k + 1), 360.0f),
                    1e-2f)
            << k;
        EXPECT_NEAR(plat::Vec3Length(shot.direction), 1.0f, 1e-4f);
        EXPECT_FLOAT_EQ(shot.position.x, 7.0f);
        EXPECT_FLOAT_EQ(shot.position.y, -3.0f);
        EXPECT_EQ(shot.damage, 20.0f);
        EXPECT_TRUE(shot.homing);
    }
}

TEST_F(SuperWeaponTest, VolleysByMode)
{
    // 1/16 s an update: the flash ends in the 32nd (2 s), whose volley
    // still goes.
    // Every shot turned on from the last by the mode's angle.
    const struct {
        const char* word;
        const char* record;
        std::size_t shots;
        float turn;  // degrees
    } cases[] = {
        {"super", "trasser14_1", 2 * 18, 20},
        {"super2", "trasser15_1", 12 * 24, 15},  // all twelve by 1.5 s
        {"super3", "srocket4", 8 * 3, 210},      // every 0.25 s: the flash ends the ninth
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        LaunchProbe::launched.clear();
        CPSuperWeapon* bomb = Fire(c.word);
        EXPECT_EQ(RunOut(*bomb, 0.0625f), 32);
        EXPECT_EQ(LaunchProbe::launched.size(), c.shots);
        EXPECT_EQ(LaunchProbe::Count(c.record), static_cast<int>(c.shots));
        for (std::size_t k = 0; k < LaunchProbe::launched.size(); ++k) {
            const float heading = Heading(LaunchProbe::launched[k].direction);
            const float expected = std::fmod(c.turn * static_cast<float>(k + 1), 360.0f);
            EXPECT_NEAR(std::remainder(heading - expected, 360.0f), 0.0f, 0.05f) << k;
        }
    }
}

TEST_F(SuperWeaponTest, TheFlashRisesHoldsFallsAndEndsTheBomb)
{
    CPSuperWeapon* bomb = Fire("super");
    // Black over the screen from the launch to the first update.
    EXPECT_EQ(OverlayColour(*bomb), 0xFF000000u);
    EXPECT_EQ(Log("main"), "say_super();");

    g_frameTime = 0.05f;
    const float rising[3] = {50, 100, 150};
    for (float level : rising) {
        ASSERT_TRUE(bomb->Update());
        EXPECT_EQ(bomb->flashState, 0);
        EXPECT_NEAR(bomb->flashLevel, level, 1e-3f);
        // White, with the flash as its alpha.
        EXPECT_EQ(OverlayColour(*bomb), static_cast<std::uint32_t>(level) << 24 | 0xFFFFFFu);
    }
    // The update that reaches 0.2 s ends the rise at about 200.
    ASSERT_TRUE(bomb->Update());
    EXPECT_EQ(bomb->flashState, 1);
    EXPECT_EQ(bomb->flashLevel, 255.0f);
    EXPECT_EQ(OverlayColour(*bomb), 0xFFFFFFFFu);

    int updates = 4;
    while (bomb->flashState == 1) {
        ASSERT_TRUE(bomb->Update());
        ++updates;
    }
    EXPECT_NEAR(bomb->elapsed, 1.0f, 0.051f);
    EXPECT_EQ(bomb->flashLevel, 255.0f);  // the fall starts with the next update
    updates += RunOut(*bomb, 0.05f);
    EXPECT_EQ(bomb->flashState, 3);
    EXPECT_EQ(bomb->flashLevel, 0.0f);
    EXPECT_EQ(OverlayColour(*bomb), 0x00FFFFFFu);
    EXPECT_NEAR(updates, 40, 1);  // about two seconds
}

TEST_F(SuperWeaponTest, TheOverlayCoversTheScreenAndIsNeverTurned)
{
    CPSuperWeapon* bomb = Fire("super");
    const std::vector<CPVertex>& quad = bomb->overlay->GetWorldVertices();
    ASSERT_EQ(quad.size(), 4u);
    EXPECT_EQ(bomb->overlay->GetIndices(), (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
    const float corners[4][2] = {{0, 0}, {640, 0}, {640, 480}, {0, 480}};
    // A launch given a place and a direction turns nothing.
    const Vector3 at{5, 5, 5}, along{0, 1, 0};
    bomb->Launch(&at, &along, -1, {}, nullptr, false);
    bomb->UpdateTransform();
    g_frameTime = 0.05f;
    bomb->Update();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quad[static_cast<std::size_t>(i)].position.x, corners[i][0]);
        EXPECT_EQ(quad[static_cast<std::size_t>(i)].position.y, corners[i][1]);
        EXPECT_EQ(quad[static_cast<std::size_t>(i)].position.z, 0.0f);
    }
    const plat::Quaternion& turn = bomb->GetRotation();
    EXPECT_EQ(turn.w, 1.0f);
    // The launch sound plays at the player, not at the place given.
    EXPECT_FLOAT_EQ(bomb->startPoint.x, 7.0f);
}

TEST_F(SuperWeaponTest, ARelaunchFiresAtOnceAndGoesOnRoundTheRing)
{
    // A super's timer runs on for 1.6 s after its second volley: relaunched
    // from the pool, it fires in its first update.
    CPSuperWeapon* bomb = Fire("super");
    RunOut(*bomb, 0.0625f);
    EXPECT_GT(bomb->volleyTimer, 1.5f);
    LaunchProbe::launched.clear();
    ASSERT_EQ(Fire("super"), bomb);
    g_frameTime = 0.0625f;
    bomb->Update();
    EXPECT_EQ(LaunchProbe::launched.size(), 18u);

    // super3 at 1/32 s an update: nine volleys of three rockets 210° apart
    // leave the ring at 9 × 3 × 210° = 270°; the relaunch's first rocket
    // goes 210° on from there.
    CPSuperWeapon* rockets = Fire("super3");
    RunOut(*rockets, 0.03125f);
    EXPECT_NEAR(Heading(rockets->volleyDirection), 270.0f, 1e-2f);
    LaunchProbe::launched.clear();
    ASSERT_EQ(Fire("super3"), rockets);
    for (int i = 0; i < 7 && LaunchProbe::launched.empty(); ++i) rockets->Update();
    ASSERT_EQ(LaunchProbe::launched.size(), 3u);
    EXPECT_NEAR(Heading(LaunchProbe::launched[0].direction), 120.0f, 1e-2f);

    // A fresh clone starts its ring at the beginning.
    LaunchProbe::launched.clear();
    CPPtr<CPWeaponObject> fresh = weapons->GetPool("super3")->front()->Clone();
    fresh->Launch(nullptr, nullptr, -1, {}, nullptr, false);
    for (int i = 0; i < 7 && LaunchProbe::launched.empty(); ++i) fresh->Update();
    ASSERT_EQ(LaunchProbe::launched.size(), 3u);
    EXPECT_NEAR(Heading(LaunchProbe::launched[0].direction), 210.0f, 1e-2f);
}

TEST_F(SuperWeaponTest, WithoutAPlayerNoVolleyGoesButTheBombStillEnds)
{
    level->SetPlayer(nullptr);
    CPSuperWeapon* bomb = Fire("super2");
    EXPECT_EQ(RunOut(*bomb, 0.0625f), 32);
    EXPECT_TRUE(LaunchProbe::launched.empty());
    EXPECT_EQ(bomb->volleys, 0);
}

TEST_F(SuperWeaponTest, WithNoFrameTimeNothingMoves)
{
    CPSuperWeapon* bomb = Fire("super");
    g_frameTime = 0;
    EXPECT_EQ(RunOut(*bomb, 0, 200), 200);
    EXPECT_EQ(bomb->flashLevel, 0.0f);
    EXPECT_TRUE(LaunchProbe::launched.empty());
}

}  // namespace
