/*
 * Tests how CPRenderBlock gathers drawables and lights, using FrameFixture's renderer after its
 * first frame. Objects are walked with their children. A hidden object drops its whole subtree,
 * and a drawable without a material is dropped. Each material gets one batch, and the batch keeps
 * drawables in the order they were submitted. A frame draws the batches, sends the gathered lights
 * to the device and empties the block, but keeps the batches for reuse.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/CPGameObject.h"
#include "platform/graphics/GraphicsDevice.h"
#include "Render/CPIVBlock.h"
#include "Render/CPRenderBlock.h"
#include "scene/CPLight.h"
#include "FrameFixture.h"
#include "TestQuad.h"

namespace {

using RenderBlockTest = FrameFixture;

// A null batch gives an empty list, so a material with no batch compares equal to an empty vector.
std::vector<CPRenderable*> Drawables(const CPIVBlock* batch)
{
    std::vector<CPRenderable*> list;
    if (batch)
        for (const CPPtr<CPRenderable>& d : batch->drawables) list.push_back(d.Get());
    return list;
}

// Builds a game object whose drawable is a white point light of range 10. The light is owned by
// the lamp, so it is placed by the lamp's transform.
CPPtr<CPGameObject> Lamp(bool visible = true)
{
    CPPtr<CPGameObject> lamp = new CPGameObject("lamp");
    CPPtr<CPLight> light = new CPLight();
    light->SetOwner(lamp.Get());
    light->GetLightRecord().type = plat::LightPoint;
    light->GetLightRecord().diffuse = {1, 1, 1, 1};
    light->GetLightRecord().range = 10;
    lamp->SetDrawable(light, DrawableLight);
    lamp->SetVisible(visible);
    return lamp;
}

TEST_F(RenderBlockTest, OneBatchPerMaterialInSubmissionOrder)
{
    CPPtr<CPMaterial> a = Material(20, "flat.fx"), b = Material(21, "flat.fx"), c = Material(22, "flat.fx");
    CPPtr<TestQuad> a1 = new TestQuad(a, 0, 0, 1, 1), a2 = new TestQuad(a, 0, 0, 1, 1);
    CPPtr<TestQuad> b1 = new TestQuad(b, 0, 0, 1, 1), b2 = new TestQuad(b, 0, 0, 1, 1);
    CPPtr<TestQuad> c1 = new TestQuad(c, 0, 0, 1, 1);

    // A group with: a visible quad, a hidden quad whose visible child is
    // hidden with it, a quad of another material, an unlit lamp, and a quad
    // without a material.
    CPPtr<CPGameObject> root = new CPGameObject("root");
    CPPtr<CPGameObject> first = QuadObject("first", a1);
    CPPtr<CPGameObject> hidden = QuadObject("hidden", b1);
    CPPtr<CPGameObject> underHidden = QuadObject("under", b2);
    CPPtr<CPGameObject> other = QuadObject("other", c1);
    root->AddChild(first);
    root->AddChild(hidden);
    hidden->AddChild(underHidden);
    root->AddChild(other);
    // This lamp is hidden, so it adds no light, which is why the light count checked below is 0.
    root->AddChild(Lamp(false));
    CPPtr<TestQuad> bare = new TestQuad(nullptr, 0, 0, 1, 1);
    root->AddChild(QuadObject("bare", bare));
    hidden->SetVisible(false);
    underHidden->SetVisible(true);

    m_block->AddObject(root);
    m_block->AddDrawable(a2);
    // Quads without a material, in the tree or added directly, are dropped, so only a and c get
    // batches.
    m_block->AddDrawable(new TestQuad(nullptr, 0, 0, 1, 1));

    EXPECT_EQ(m_block->GetFrameBatchCount(), 2u);
    EXPECT_EQ(Drawables(m_block->GetFrameBatch(a.Get())), (std::vector<CPRenderable*>{a1.Get(), a2.Get()}));
    EXPECT_EQ(Drawables(m_block->GetFrameBatch(c.Get())), (std::vector<CPRenderable*>{c1.Get()}));
    EXPECT_EQ(m_block->GetFrameBatch(b.Get()), nullptr);
    // Two quads of 4 vertices and 6 indices each give 8 and 12.
    EXPECT_EQ(m_block->GetFrameBatch(a.Get())->vertexCount, 8);
    EXPECT_EQ(m_block->GetFrameBatch(a.Get())->indexCount, 12);
    EXPECT_EQ(m_render->GetLightCount(), 0);

    // Shadow casters only, each into the given material's batch, whatever
    // material of their own they have.
    other->SetShadow(false);
    CPPtr<CPMaterial> shadow = m_render->GetShadowMaterial();
    // other no longer casts and hidden still holds back its subtree. bare, though it has no
    // material, is taken because the shadow material is supplied here.
    m_block->AddObjectWithMaterial(shadow, root);
    EXPECT_EQ(Drawables(m_block->GetFrameBatch(shadow.Get())), (std::vector<CPRenderable*>{a1.Get(), bare.Get()}));

    // The frame draws the three batches and leaves the block empty.
    m_render->Update();
    // There is one draw call for each of the three batches: a, c and shadow.
    EXPECT_EQ(m_render->GetDrawCalls(), 3);
    EXPECT_EQ(m_block->GetFrameBatchCount(), 0u);
    m_block->Clear();
    EXPECT_EQ(m_block->GetFrameBatchCount(), 0u);

    // Batches are kept: the next frame reuses them.
    m_block->AddDrawable(a2);
    CPIVBlock* kept = m_block->GetFrameBatch(a.Get());
    m_block->Clear();
    m_block->AddDrawable(a1);
    // Clear empties the batch but keeps it for its material, so the next frame gets the same
    // pointer back.
    EXPECT_EQ(m_block->GetFrameBatch(a.Get()), kept);
}

TEST_F(RenderBlockTest, AtMostThirtyLightsReachTheDevice)
{
    std::vector<CPPtr<CPGameObject>> lamps;
    // 31 lamps are one over the limit. The 31st is refused, and so is any light added after it.
    for (int i = 0; i < 31; ++i) lamps.push_back(Lamp());
    for (const auto& lamp : lamps) m_block->AddObject(lamp);
    EXPECT_EQ(m_render->GetLightCount(), 30);
    EXPECT_FALSE(m_render->AddLight(plat::Light{}));

    m_render->Update();
    for (std::uint32_t i = 0; i < 30; ++i) EXPECT_TRUE(m_device->GetLightEnable(i)) << i;
    // The frame uses up the gathered lights, leaving a count of zero for the next one.
    EXPECT_EQ(m_render->GetLightCount(), 0);

    m_block->AddObject(lamps[0]);
    m_block->AddObject(lamps[1]);
    m_render->Update();
    // Only two lights this frame: slots 0 and 1 are enabled, and the 28 still on from the last
    // frame are switched off.
    for (std::uint32_t i = 0; i < 30; ++i) EXPECT_EQ(m_device->GetLightEnable(i), i < 2) << i;
}

TEST_F(RenderBlockTest, LightShinesFromWhereItsOwnerStands)
{
    CPPtr<CPGameObject> lamp = Lamp();
    lamp->SetPosition({3, 4, 5});
    lamp->UpdateTransform();
    m_block->AddObject(lamp);
    m_render->Update();
    plat::Light light;
    // The light record was never given a position; the frame takes it from the owner's transform.
    ASSERT_EQ(m_device->GetLight(0, &light), plat::Ok);
    EXPECT_EQ(light.position.x, 3.0f);
    EXPECT_EQ(light.position.z, 5.0f);
}

}  // namespace
