// The plasma charge: the shrinking cloud and its atlas, the fire along the
// owner's turn, the owner let go, and the records it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ShotFixture.h"
#include "game/CPPlazma.h"
#include "core/CPRandom.h"
#include "Render/CPMaterialManager.h"
#include "platform/math/Matrix.h"
#include "scene/CPSprite.h"

namespace {

using namespace shots;

// charge time; radius; sprites; material; texture; effect; size; columns;
// rows; frame time; fire record; sound
const char* const kCharge = "0.5;2;6;6;glow.tga;glow.fx;0.4;4;2;0.1;fired;none";

using ChargeTest = ShotFixture;

TEST_F(ChargeTest, TheCloudShrinksAndTurnsOpaqueThroughTheAtlas)
{
    Prototype<CPPlazma>("c", kCharge);
    CPPtr<CPGameObject> flash = new CPGameObject("flash");
    flash->SetPosition({10, 0, 2});
    flash->UpdateTransform();
    auto* charge = Fire<CPPlazma>("c", {0, 0, 0}, {0, -1, 0}, -1, false, flash);
    ASSERT_NE(charge, nullptr);
    ASSERT_EQ(charge->GetChildren().size(), 6u);
    for (const auto& child : charge->GetChildren()) EXPECT_NEAR(Length(child->GetPosition()), 2, 1e-5f);
    // An atlas of 4 × 2 frames row by row: frame 5 is the second of row 2.
    ASSERT_EQ(charge->frameRects.size(), 8u);
    EXPECT_EQ(charge->frameRects[5], (CPPlazma::FrameRect{0.25f, 0.5f, 0.5f, 1.0f}));

    // Halfway: half the radius, alpha 255 − trunc(127.5).
    g_frameTime = 0.25f;
    weapons->Update();  // at 0: full radius, transparent
    EXPECT_EQ(charge->sprites[0]->colour >> 24, 0u);
    for (const auto& child : charge->GetChildren()) EXPECT_NEAR(Length(child->GetPosition()), 2, 1e-5f);
    weapons->Update();  // at 0.25
    for (const auto& child : charge->GetChildren()) EXPECT_NEAR(Length(child->GetPosition()), 1, 1e-5f);
    EXPECT_EQ(charge->sprites[0]->colour, 0x80FFFFFFu);
    // Frame trunc(0.25 / 0.1) = 2: the third of the first row.
    EXPECT_EQ(charge->sprites[3]->uStart, 0.5f);
    EXPECT_EQ(charge->sprites[3]->vStart, 0.0f);
    // The cloud rides on its owner.
    const plat::Matrix& world = charge->GetChildren()[0]->GetWorldMatrix();
    EXPECT_NEAR(Length(Vector3{world.m[3][0] - 10, world.m[3][1], world.m[3][2] - 2}), 1, 1e-4f);

    // Clamped at the charge time and fired on the update after, never sooner.
    EXPECT_FLOAT_EQ(charge->elapsed, 0.5f);
    EXPECT_TRUE(Launched().empty());
    weapons->Update();
    EXPECT_EQ(Launched(), std::vector<std::string>{"fired"});
    EXPECT_TRUE(weapons->GetLive().empty());
    g_frameTime = kFrame;
}

TEST_F(ChargeTest, ALongFrameHoldsTheChargeAtItsTimeWithTheCloudGathered)
{
    // 0.3 s an update on a charge of 0.5 s: the second update would take it
    // to 0.6, which the charge holds at 0.5; the third gathers the cloud at
    // the centre, opaque (never beyond it, turned inside out), and fires.
    Prototype<CPPlazma>("c", kCharge);
    CPPtr<CPGameObject> flash = new CPGameObject("flash");
    auto* charge = Fire<CPPlazma>("c", {0, 0, 0}, {0, -1, 0}, -1, false, flash);
    g_frameTime = 0.3f;
    weapons->Update();
    EXPECT_FLOAT_EQ(charge->elapsed, 0.3f);
    const Vector3 before = charge->GetChildren()[0]->GetPosition();
    weapons->Update();
    EXPECT_FLOAT_EQ(charge->elapsed, 0.5f);
    EXPECT_TRUE(Launched().empty());
    weapons->Update();
    EXPECT_EQ(Launched(), std::vector<std::string>{"fired"});
    for (const auto& child : charge->GetChildren()) EXPECT_EQ(Length(child->GetPosition()), 0.0f);
    for (const CPPtr<CPSprite>& sprite : charge->sprites) EXPECT_EQ(sprite->colour, 0xFFFFFFFFu);
    EXPECT_GT(Length(before), 0.0f);
    g_frameTime = kFrame;
}

TEST_F(ChargeTest, EachSpriteStartsWhereItsThreeDrawnAnglesPutIt)
{
    // Roll, pitch and yaw drawn in that order, each 2π × rand / 32767; the
    // point (0, 0, radius) turned by them lies at radius × (cos p sin y,
    // −sin p, cos p cos y).
    const auto angle = [] { return static_cast<float>(PRand()) / 32767.0f * 2.0f * 3.14159265f; };
    for (std::uint32_t seed : {3u, 40u, 777u}) {
        SCOPED_TRACE(seed);
        PSRand(seed);
        CPPtr<CPPlazma> charge = new CPPlazma("c");
        ASSERT_TRUE(charge->Init(Params(kCharge)));
        PSRand(seed);
        ASSERT_EQ(charge->GetChildren().size(), 6u);
        for (const auto& child : charge->GetChildren()) {
            (void)angle();
            const float p = angle();
            const float y = angle();
            const Vector3& at = child->GetPosition();
            EXPECT_NEAR(at.x, 2 * std::cos(p) * std::sin(y), 1e-5f);
            EXPECT_NEAR(at.y, -2 * std::sin(p), 1e-5f);
            EXPECT_NEAR(at.z, 2 * std::cos(p) * std::cos(y), 1e-5f);
        }
    }
}

TEST_F(ChargeTest, ItFiresFromWhereItIsAlongItsDirectionTurnedByTheOwner)
{
    Prototype<CPPlazma>("c", kCharge);
    CPPtr<CPGameObject> flash = new CPGameObject("flash");
    flash->SetPosition({10, 0, 2});
    // A quarter turn about z: the owner's −y points along +x.
    flash->SetRotation(plat::QuaternionRotationAxis({0, 0, 1}, kPi / 2));
    flash->UpdateTransform();
    Fire<CPPlazma>("c", {0, -1, 0}, {0, -1, 0}, -1, true, flash);
    g_frameTime = 0.3f;
    RunOut();
    ASSERT_EQ(Launched(), std::vector<std::string>{"fired"});
    const Launch& fired = Marker::Launches()[0];
    EXPECT_NEAR(fired.position.x, 11, 1e-5f);
    EXPECT_NEAR(fired.position.y, 0, 1e-5f);
    EXPECT_NEAR(fired.position.z, 2, 1e-5f);
    EXPECT_NEAR(fired.direction.x, 1, 1e-5f);
    EXPECT_NEAR(fired.direction.y, 0, 1e-5f);
    EXPECT_EQ(fired.damageOverride, -1.0f);
    EXPECT_TRUE(fired.homing);
    g_frameTime = kFrame;
}

TEST_F(ChargeTest, AFinishedChargeLetsItsOwnerGo)
{
    Prototype<CPPlazma>("c", "0.1;1;0;6;glow.tga;glow.fx;0.4;1;1;0.05;fired;none");
    CPPtr<CPGameObject> flash = new CPGameObject("flash");
    auto* charge = Fire<CPPlazma>("c", {0, 0, 0}, {0, -1, 0}, -1, false, flash);
    // No sprites: nothing drawn, still fired.
    EXPECT_TRUE(charge->GetChildren().empty());
    EXPECT_EQ(charge->owner, flash);
    RunOut();
    EXPECT_EQ(Launched(), std::vector<std::string>{"fired"});
    EXPECT_FALSE(charge->owner);
    // Launched without an owner: done at once, nothing fired.
    Marker::Launches().clear();
    Fire<CPPlazma>("c", {0, 0, 0}, {0, -1, 0});
    EXPECT_EQ(RunOut(), 1);
    EXPECT_TRUE(Launched().empty());
}

TEST_F(ChargeTest, NumbersBeyondTheIntegersKeepToThem)
{
    // A frame time so small that the frame's number is past every integer
    // (1e-45 makes the quotient infinite): the number saturates and the
    // atlas shows frame 2147483647 mod 8 = 7, the last of the second row.
    for (const char* frameTime : {"1e-30", "1e-45"}) {
        SCOPED_TRACE(frameTime);
        Prototype<CPPlazma>("c", std::string("0.5;2;6;6;glow.tga;glow.fx;0.4;4;2;") + frameTime + ";fired;none");
        CPPtr<CPGameObject> flash = new CPGameObject("flash");
        auto* charge = Fire<CPPlazma>("c", {0, 0, 0}, {0, -1, 0}, -1, false, flash);
        ASSERT_NE(charge, nullptr);
        g_frameTime = 0.25f;
        weapons->Update();
        weapons->Update();
        EXPECT_EQ(charge->sprites[0]->uStart, 0.75f);
        EXPECT_EQ(charge->sprites[0]->vStart, 0.5f);
        RunOut();
        g_frameTime = kFrame;
    }

    // The material's layer is the record's plus 20, held to the range.
    CPMaterialManager materials;
    const struct {
        const char* material;
        std::int32_t type;
    } layers[] = {{"6", 26}, {"2147483627", 2147483647}, {"2147483647", 2147483647}, {"-2147483648", -2147483628}};
    for (const auto& c : layers) {
        SCOPED_TRACE(c.material);
        CPPtr<CPPlazma> charge = new CPPlazma("c");
        ASSERT_TRUE(charge->Init(Params(std::string("0.5;2;1;") + c.material + ";g.tga;g.fx;0.4;1;1;0.1;fired;none")));
        ASSERT_EQ(charge->sprites.size(), 1u);
        ASSERT_TRUE(charge->sprites[0]->GetMaterial());
        EXPECT_EQ(charge->sprites[0]->GetMaterial()->GetType(), c.type);
    }
}

TEST_F(ChargeTest, RecordsItCannotRunOrThatAskBeyondAnyChargeAreRefused)
{
    const struct {
        const char* record;
        bool made;
        std::int32_t sprites;
    } cases[] = {
        {"0.5;2;6;6;g.tga;g.fx;0.4;4;2;0.1;fired;none", true, 6},
        {"0;2;6;6;g.tga;g.fx;0.4;4;2;0.1;fired;none", false, 0},      // no charge time
        {"-1;2;6;6;g.tga;g.fx;0.4;4;2;0.1;fired;none", false, 0},
        {"0.5;2;6;6;g.tga;g.fx;0.4;4;2;0;fired;none", false, 0},      // no frame time
        {"0.5;2;6;6;g.tga;g.fx;0.4;0;2;0.1;fired;none", false, 0},    // no column
        {"0.5;2;6;6;g.tga;g.fx;0.4;4;-2;0.1;fired;none", false, 0},   // no row
        {"0.5;2;6;6;g.tga;g.fx;0.4;4;1000;0.1;fired;none", true, 6},   // 4,000 frames
        {"0.5;2;6;6;g.tga;g.fx;0.4;1;65536;0.1;fired;none", true, 6},  // the limit
        {"0.5;2;6;6;g.tga;g.fx;0.4;2;32769;0.1;fired;none", false, 0},  // beyond it
        {"0.5;2;6;6;g.tga;g.fx;0.4;100000;100000;0.1;fired;none", false, 0},
        {"0.5;2;-6;6;g.tga;g.fx;0.4;4;2;0.1;fired;none", true, 0},    // negative: none
        {"0.5;2;300;6;g.tga;g.fx;0.4;1;1;0.1;fired;none", true, 300},
        {"0.5;2;1024;6;g.tga;g.fx;0.4;1;1;0.1;fired;none", true, 1024},
        {"0.5;2;1025;6;g.tga;g.fx;0.4;1;1;0.1;fired;none", false, 0},
        {"0.5;2;99999;6;g.tga;g.fx;0.4;1;1;0.1;fired;none", false, 0},
        {"nan;2;6;6;g.tga;g.fx;0.4;4;2;0.1;fired;none", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        CPPtr<CPWeaponObject> made = weapons->CreatePrototype("c", "plazma", c.record);
        EXPECT_EQ(static_cast<bool>(made), c.made);
        if (made) {
            auto* charge = static_cast<CPPlazma*>(made.Get());
            EXPECT_EQ(charge->spriteCount, c.sprites);
            EXPECT_EQ(charge->GetChildren().size(), static_cast<std::size_t>(c.sprites));
        }
    }
}

}  // namespace
