/*
 * Checks the vertex effects (fade, scrolling texture, frame animation and flicker), made by
 * keyword through CreateVertexEffect, and how render objects apply them when they fill output
 * vertices. Each effect's Apply writes changed copies of its input vertices into an output array
 * and advances by the global g_frameTime. TearDown sets that global back to zero so each test
 * starts from a still clock. The later tests hang a one-quad render object under a game object
 * moved to (10, 0, 0), then check the world transform, the order of effects, and that a copied
 * object gets parts, sprites and effects of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "core/CPRandom.h"
#include "game/CPGameObject.h"
#include "platform/math/Matrix.h"
#include "scene/CPFadeEffect.h"
#include "scene/CPFrameAnimEffect.h"
#include "scene/CPFlickEffect.h"
#include "scene/CPMovingTexEffect.h"
#include "scene/CPRenderObject.h"
#include "scene/CPSprite.h"
#include "scene/CPVertexEffect.h"

namespace {

class VertexEffectTest : public ::testing::Test {
protected:
    // Tests set g_frameTime and effects read it on every Apply, so it goes back to zero here;
    // collecting garbage frees the objects the CPPtr handles released.
    void TearDown() override
    {
        g_frameTime = 0;
        CPManagedObject::CollectGarbage();
    }
};

// Builds a corner in the z = 0 plane with a fixed slanted normal and a non-white colour, so the
// output shows whether an effect replaced the colour or mapped the normal.
CPVertex Corner(float x, float y, float u, float v)
{
    CPVertex vertex{};
    vertex.position = {x, y, 0};
    vertex.normal = {0.6f, -0.8f, 0};
    vertex.diffuse = 0xFF102030;
    vertex.tu = u;
    vertex.tv = v;
    return vertex;
}

// Unit square with texture coordinates equal to its x and y: corner 1 is (1, 0) with tu 1, and
// corner 2 is (1, 1) with tu and tv both 1.
const CPVertex kQuad[4] = {Corner(0, 0, 0, 0), Corner(1, 0, 1, 0), Corner(1, 1, 1, 1), Corner(0, 1, 0, 1)};

// Owning the raw pointer means a made effect is freed at the end of each case, while a rejected
// one simply compares equal to null.
std::unique_ptr<CPVertexEffect> Make(const std::string& keyword, const std::vector<std::string>& arguments)
{
    return std::unique_ptr<CPVertexEffect>(CreateVertexEffect(keyword, arguments));
}

// The keyword matches in any case ("FADE"), and the argument count must be exact: fade takes 1,
// movingtex 2, flick 3, anim 3. Non-numbers, a zero column count, a negative row count and a
// 100000 by 100000 grid are refused, as is an unknown keyword.
TEST_F(VertexEffectTest, FactoryChecksKeywordsAndArguments)
{
    struct Case {
        const char* keyword;
        std::vector<std::string> arguments;
        bool made;
    } cases[] = {
        {"fade", {"1"}, true},
        {"FADE", {"1"}, true},
        {"fade", {"1", "2"}, false},
        {"fade", {"x"}, false},
        {"movingtex", {"0.5", "0"}, true},
        {"movingtex", {"0.5"}, false},
        {"flick", {"2", "10", "200"}, true},
        {"anim", {"4", "2", "8"}, true},
        {"anim", {"0", "2", "8"}, false},
        {"anim", {"4", "-1", "8"}, false},
        {"anim", {"100000", "100000", "1"}, false},
        {"spin", {"1"}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Make(c.keyword, c.arguments) != nullptr, c.made) << c.keyword;
}

TEST_F(VertexEffectTest, FadeFallsFromOpaqueWhiteAndResets)
{
    // A rate of 0 never fades: the output is opaque white whatever the input colour (0xFF102030),
    // and the texture coordinates pass through unchanged.
    CPFadeEffect still(0);
    CPVertex out[4];
    g_frameTime = 1;
    still.Apply(out, kQuad, 4);
    EXPECT_EQ(out[0].diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(out[2].tu, 1);

    // At 255 per second, 0.5 s takes the alpha from 255 to 127, the next 0.5 s takes it to 0, and
    // a third step stays at 0 rather than wrapping.
    CPFadeEffect fast(255);
    g_frameTime = 0.5f;
    fast.Apply(out, kQuad, 4);
    EXPECT_EQ(out[1].diffuse >> 24, 127u);
    fast.Apply(out, kQuad, 4);
    EXPECT_EQ(out[1].diffuse, 0x00FFFFFFu);
    fast.Apply(out, kQuad, 4);
    EXPECT_EQ(out[1].diffuse, 0x00FFFFFFu);
    // Reset is checked with a zero frame time, so the full alpha it restores is not also moved by
    // a step.
    fast.Reset();
    g_frameTime = 0;
    fast.Apply(out, kQuad, 4);
    EXPECT_EQ(out[1].diffuse, 0xFFFFFFFFu);
}

// The output tu is the input tu plus the U offset. At 0.5 per second and 0.5 s, the offset grows
// by 0.25 and wraps back into [0, 1]; corner 1 (tu 1) therefore reads 1 plus the new offset.
TEST_F(VertexEffectTest, MovingTextureScrollsAndWrapsEvenAtHugeSpeeds)
{
    CPMovingTexEffect scroll(0.5f, 0);
    const float start = scroll.GetUOffset();
    EXPECT_GE(start, 0);
    EXPECT_LE(start, 1);
    CPVertex out[4];
    g_frameTime = 0.5f;
    scroll.Apply(out, kQuad, 4);
    float expected = start + 0.25f;
    if (expected > 1) expected -= 1;
    EXPECT_NEAR(scroll.GetUOffset(), expected, 1e-5);
    EXPECT_NEAR(out[1].tu, 1 + expected, 1e-5);
    EXPECT_NEAR(out[1].tv, 0 + scroll.GetVOffset(), 1e-5);

    // Offsets far beyond what subtracting 1 at a time could bring back.
    CPMovingTexEffect wild(3e9f, -7e8f);
    // A step of 3e9 × 1000 = 3e12 in U, and -7e11 in V, must still land both offsets in [0, 1].
    g_frameTime = 1000;
    wild.Apply(out, kQuad, 4);
    EXPECT_GE(wild.GetUOffset(), 0);
    EXPECT_LE(wild.GetUOffset(), 1);
    EXPECT_GE(wild.GetVOffset(), 0);
    EXPECT_LE(wild.GetVOffset(), 1);
}

TEST_F(VertexEffectTest, FrameAnimationPlaysCellsRowByRow)
{
    // A 4 by 2 grid has cells 0.25 wide and 0.5 high. With 0.125 s per Apply, each call moves one
    // cell. Cell c starts at u = (c % 4) × 0.25 and v = (c / 4) × 0.5, so after the fourth call
    // cell 4 is at (0, 0.5), and after the eighth the run is back at cell 0.
    CPFrameAnimEffect anim(4, 2, 8);
    CPVertex out[4];
    g_frameTime = 0.125f;
    const float cellU[8] = {0.25f, 0.5f, 0.75f, 0, 0.25f, 0.5f, 0.75f, 0};
    const float cellV[8] = {0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f, 0};
    for (int i = 0; i < 8; ++i) {
        anim.Apply(out, kQuad, 4);
        EXPECT_EQ(anim.GetCurrentCell(), (i + 1) % 8);
        EXPECT_NEAR(out[0].tu, cellU[i], 1e-5) << i;
        EXPECT_NEAR(out[0].tv, cellV[i], 1e-5) << i;
        // Corner 2 sits one cell further on: 0.25 in u and 0.5 in v.
        EXPECT_NEAR(out[2].tu, cellU[i] + 0.25f, 1e-5) << i;
        EXPECT_NEAR(out[2].tv, cellV[i] + 0.5f, 1e-5) << i;
    }
    // A very long run stays within the grid.
    g_frameTime = 1e30f;
    // 1e30 s worth of cells far exceeds any integer, yet the current cell must stay within 0 to 7.
    anim.Apply(out, kQuad, 4);
    EXPECT_GE(anim.GetCurrentCell(), 0);
    EXPECT_LT(anim.GetCurrentCell(), 8);
}

TEST_F(VertexEffectTest, FlickMapsNormalsToTheSecondCoordinatesAndFlickersItsAlpha)
{
    std::unique_ptr<CPVertexEffect> flick = Make("flick", {"3", "10", "200"});
    ASSERT_TRUE(flick);
    CPVertex out[4];
    // With a zero frame time, the normal maps as (n + 1) / 2: x 0.6 gives tu2 0.8 and y -0.8 gives
    // tv2 0.1, while tu is left as the input's 0.
    flick->Apply(out, kQuad, 4);
    EXPECT_NEAR(out[0].tu2, 0.8f, 1e-6);
    EXPECT_NEAR(out[0].tv2, 0.1f, 1e-6);
    EXPECT_EQ(out[0].tu, 0);

    // The level is the white vertex colour's alpha: over a few seconds it
    // runs between low and high, the same on every vertex.
    g_frameTime = 0.05f;
    // Over 100 frames of 0.05 s (5 s), the lowest alpha must come within 10 of the lower bound 10
    // and the highest within 10 of the upper bound 200.
    std::uint32_t lowest = 255, highest = 0;
    for (int frame = 0; frame < 100; ++frame) {
        flick->Apply(out, kQuad, 4);
        const std::uint32_t alpha = out[0].diffuse >> 24;
        for (const CPVertex& v : out) EXPECT_EQ(v.diffuse, (alpha << 24) | 0x00FFFFFFu);
        lowest = std::min(lowest, alpha);
        highest = std::max(highest, alpha);
    }
    EXPECT_GE(lowest, 10u);
    EXPECT_LE(lowest, 20u);
    EXPECT_LE(highest, 200u);
    EXPECT_GE(highest, 190u);
    // Bounds beyond a byte's keep the alpha within one.
    std::unique_ptr<CPVertexEffect> wide = Make("flick", {"3", "-400", "900"});
    ASSERT_TRUE(wide);
    for (int frame = 0; frame < 100; ++frame) {
        // Only the colour bits are checked: an alpha beyond 0 to 255 would spill into them and
        // break the white.
        wide->Apply(out, kQuad, 4);
        EXPECT_EQ(out[0].diffuse & 0x00FFFFFFu, 0x00FFFFFFu);
    }
    // Bounds at the ends of the number range: their span does not fit in
    // 32 bits, and the level still keeps to a byte.
    const std::vector<std::string> extremes[] = {
        {"3", "-2147483648", "2147483647"},
        {"3", "2147483647", "-2147483648"},
        {"3", "-99999999999", "99999999999"},
    };
    for (const std::vector<std::string>& bounds : extremes) {
        std::unique_ptr<CPVertexEffect> far = Make("flick", bounds);
        ASSERT_TRUE(far) << bounds[1];
        for (int frame = 0; frame < 20; ++frame) {
            far->Apply(out, kQuad, 4);
            EXPECT_EQ(out[0].diffuse & 0x00FFFFFFu, 0x00FFFFFFu) << bounds[1];
        }
    }
    // The remaining checks step the effect through Update with an explicit time, so the global
    // goes back to zero.
    g_frameTime = 0;

    // Its level moves from frame to frame, whatever phase it drew: a phase
    // so large that a frame's time is lost on it would freeze the light.
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        // Both generators are seeded, so each seed gives the same drawn phase on every run,
        // whichever generator the effect draws from.
        PSRand(seed);
        std::srand(seed);
        CPFlickEffect light(3, 10, 200);
        std::set<std::uint32_t> levels;
        for (int i = 0; i < 10; ++i) {
            light.Update(0.05f);
            levels.insert(light.GetLevel());
        }
        // At least 5 different levels in 10 steps of 0.05 s shows the light is not frozen.
        EXPECT_GE(levels.size(), 5u) << seed;
    }
}

// A render object of one quad owned by an object moved to (10, 0, 0).
struct Moved {
    CPPtr<CPGameObject> owner = new CPGameObject("part");
    CPPtr<CPRenderObject> part = new CPRenderObject(owner.Get());
    Moved()
    {
        part->GetLocalVertices().assign(std::begin(kQuad), std::end(kQuad));
        part->GetIndices() = {0, 1, 2, 0, 2, 3};
        // The world vertices are taken from the local ones before the owner moves; the owner's
        // transform update then places them at x + 10.
        part->ResetWorldVertices();
        owner->SetDrawable(part, DrawableMesh);
        owner->SetPosition({10, 0, 0});
        owner->UpdateTransform();
    }
};

TEST_F(VertexEffectTest, EffectsRunInListOrderOnTheWrittenCopyOnly)
{
    Moved m;
    // A scroll of zero speed runs first and the fade second; the output shows both, while the
    // part's stored vertices are left as they were.
    m.part->AddEffect(new CPMovingTexEffect(0, 0));
    m.part->AddEffect(new CPFadeEffect(255));
    CPVertex out[4];
    std::uint16_t indices[6];
    g_frameTime = 0.5f;
    m.part->Fill(out, indices, 100);
    EXPECT_FLOAT_EQ(out[1].position.x, 11);  // moved by the owner
    EXPECT_EQ(out[1].diffuse >> 24, 127u);  // faded
    // Indices are offset by the base passed to Fill: local index 3 plus 100 gives 103.
    EXPECT_EQ(indices[5], 103);
    // The part's own world vertices keep their colour.
    EXPECT_EQ(m.part->GetWorldVertices()[1].diffuse, 0xFF102030u);
}

TEST_F(VertexEffectTest, RenderObjectTransformsOnlyAfterItsOwnerMoved)
{
    Moved m;
    CPVertex out[4];
    std::uint16_t indices[6];
    // The first Fill applies the owner's move: corner 2 at x 1 becomes 11.
    m.part->Fill(out, indices, 0);
    EXPECT_FLOAT_EQ(out[2].position.x, 11);
    // Moved behind its back: only the owner's transform update is seen.
    m.part->GetWorldVertices()[2].position.x = 99;
    m.part->Fill(out, indices, 0);
    // The edited world vertex is written as it stands, so Fill does not transform again on every
    // call; only the owner's UpdateTransform does.
    EXPECT_FLOAT_EQ(out[2].position.x, 99);
    m.owner->SetPosition({20, 0, 0});
    m.owner->UpdateTransform();
    m.part->Fill(out, indices, 0);
    // After the owner's update the position is worked out again from the local vertex (1 + 20 =
    // 21), so the edit to 99 is gone.
    EXPECT_FLOAT_EQ(out[2].position.x, 21);

    // Without owner: written as it is.
    CPPtr<CPRenderObject> loose = new CPRenderObject();
    loose->GetLocalVertices().assign(std::begin(kQuad), std::end(kQuad));
    loose->ResetWorldVertices();
    loose->Fill(out, indices, 0);
    EXPECT_FLOAT_EQ(out[2].position.x, 1);
}

TEST_F(VertexEffectTest, CopiedObjectsCarryTheirOwnPartsSpritesAndEffects)
{
    Moved m;
    m.part->AddEffect(new CPFadeEffect(255));
    CPPtr<CPGameObject> glowObject = new CPGameObject("glow");
    CPPtr<CPSprite> sprite = new CPSprite(2);
    sprite->SetOwner(glowObject.Get());
    sprite->colour = 0x80FF0000;
    glowObject->SetDrawable(sprite, DrawableSprite);
    m.owner->AddChild(glowObject);

    CPPtr<CPGameObject> copy = new CPGameObject("copy");
    // CopyFrom must give the copy a render object, effect and child sprite of its own, each
    // pointing back to its new owner and keeping the colour and half size.
    copy->CopyFrom(m.owner);
    auto* part = dynamic_cast<CPRenderObject*>(copy->GetDrawable());
    ASSERT_TRUE(part);
    EXPECT_NE(part, m.part.Get());
    EXPECT_EQ(part->GetOwner(), copy.Get());
    EXPECT_EQ(part->GetVertexCount(), 4);
    ASSERT_EQ(part->GetEffects().size(), 1u);
    EXPECT_NE(part->GetEffects()[0], m.part->GetEffects()[0]);
    auto* copiedSprite = dynamic_cast<CPSprite*>(copy->GetChildren().at(0)->GetDrawable());
    ASSERT_TRUE(copiedSprite);
    EXPECT_NE(copiedSprite, sprite.Get());
    EXPECT_EQ(copiedSprite->GetOwner(), copy->GetChildren()[0].Get());
    EXPECT_EQ(copiedSprite->colour, 0x80FF0000u);
    EXPECT_FLOAT_EQ(copiedSprite->GetHalfSize(), 2);

    // The copy fades on its own clock.
    CPVertex out[4];
    std::uint16_t indices[6];
    // A full second at 255 per second takes the copy's fade to alpha 0, while the original,
    // applied with no time passed, stays at 255: each effect keeps its own clock.
    g_frameTime = 1;
    part->Fill(out, indices, 0);
    EXPECT_EQ(out[0].diffuse >> 24, 0u);
    g_frameTime = 0;
    m.part->Fill(out, indices, 0);
    EXPECT_EQ(out[0].diffuse >> 24, 255u);
}

}  // namespace
