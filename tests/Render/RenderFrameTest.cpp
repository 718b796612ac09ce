#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "game/CPGameObject.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/math/Matrix.h"
#include "Render/CPBaseCamera.h"
#include "Render/CPPerspectiveCamera.h"
#include "Render/CPRenderBlock.h"
#include "scene/CPLight.h"
#include "FrameFixture.h"
#include "TestQuad.h"

using plat::Color;

namespace {

using RenderFrameTest = FrameFixture;

CPPtr<CPBaseCamera> PixelCamera(bool mirrored = false)
{
    CPPtr<CPBaseCamera> camera = new CPBaseCamera();
    camera->SetViewMatrix(mirrored ? plat::MatrixOrthoOffCenterLH(64, 0, 64, 0, 0, 1)
                                   : plat::MatrixOrthoOffCenterLH(0, 64, 64, 0, 0, 1));
    return camera;
}

TEST_F(RenderFrameTest, LayersDrawInOrderWithTheirCamerasAndWorlds)
{
    // Layer 20: five red quads of one two-pass material (one batch, one draw
    // per pass). Layer 30, without a camera of its own, moved 16 pixels right
    // by its world: green over the red. Layer 40 with a mirroring camera:
    // a blue strip drawn at the left lands at the right.
    CPPtr<CPMaterial> red = Material(20, "twopass.fx");
    CPPtr<CPMaterial> green = Material(30, "flat.fx");
    CPPtr<CPMaterial> blue = Material(40, "flat.fx");
    m_render->SetCamera(20, PixelCamera());
    m_render->SetLayerWorld(plat::MatrixTranslation(16, 0, 0), 30);
    m_render->SetCamera(40, PixelCamera(true));
    m_render->SetLayerWorld(plat::Matrix{}, 40);

    m_block->AddDrawable(new TestQuad(red, 0, 0, 32, 64, 0.5f, kRed));
    for (int i = 0; i < 4; ++i) m_block->AddDrawable(new TestQuad(red, 4.0f * i, 0, 4.0f * i + 4, 4, 0.5f, kRed));
    m_block->AddDrawable(new TestQuad(green, 0, 0, 32, 64, 0.5f, kGreen));
    m_block->AddDrawable(new TestQuad(blue, 0, 0, 8, 64, 0.5f, kBlue));
    m_render->Update();

    EXPECT_EQ(m_render->GetDrawCalls(), 4);
    EXPECT_EQ(m_render->GetTriangles(), 5 * 2 * 2 + 2 + 2);
    EXPECT_EQ(Pixel(8, 32), kRed);
    EXPECT_EQ(Pixel(24, 32), kGreen);
    EXPECT_EQ(Pixel(40, 32), kGreen);
    EXPECT_EQ(Pixel(52, 32), kBlack);
    EXPECT_EQ(Pixel(60, 32), kBlue);

    // Nothing submitted: nothing drawn, and the picture is cleared.
    m_render->Update();
    EXPECT_EQ(m_render->GetDrawCalls(), 0);
    EXPECT_EQ(Pixel(8, 32), kBlack);
}

TEST_F(RenderFrameTest, BakedDrawablesDrawFromTheirBuffersWithTheirWorldTimesTheLayers)
{
    // One material: a baked 16-pixel quad placed by its owner at x 8, in a
    // layer whose world moves everything 32 down; then a quad written into
    // the shared buffer, at the layer's world again.
    CPPtr<CPMaterial> material = Material(20, "flat.fx");
    m_render->SetCamera(20, PixelCamera());
    m_render->SetLayerWorld(plat::MatrixTranslation(0, 32, 0), 20);
    CPPtr<TestQuad> baked = new TestQuad(material, 0, 0, 16, 16, 0.5f, kBlue);
    baked->Bake(m_render->GetMeshBuffers("baked quad", baked->GetCorners(), TestQuad::kOrder, 4, 6));
    CPPtr<CPGameObject> owner = QuadObject("baked", baked);
    owner->SetPosition({8, 0, 0});
    owner->UpdateTransform();
    EXPECT_EQ(baked->GetWorldMatrix().m[3][0], 8.0f);  // the owner's update hands it over

    m_block->AddObject(owner);
    m_block->AddDrawable(new TestQuad(material, 40, 0, 56, 16, 0.5f, kGreen));
    m_render->Update();
    EXPECT_EQ(Pixel(16, 40), kBlue);
    EXPECT_EQ(Pixel(4, 40), kBlack);
    EXPECT_EQ(Pixel(16, 8), kBlack);
    EXPECT_EQ(Pixel(48, 40), kGreen);
    EXPECT_EQ(Pixel(48, 8), kBlack);
    EXPECT_EQ(m_render->GetDrawCalls(), 1);  // the baked draws are not counted
}

TEST_F(RenderFrameTest, NodesNotDrawnForMoreThanTenFramesLeaveTheTree)
{
    CPPtr<CPMaterial> material = Material(20, "flat.fx");
    m_render->SetCamera(20, PixelCamera());  // keeps the layer in the frame
    CPPtr<TestQuad> quad = new TestQuad(material, 0, 0, 64, 64, 0.5f, kGreen);
    const CPRenderLayer* layer = m_render->GetLayer(20);
    ASSERT_NE(layer, nullptr);

    g_frameCounter = 100;
    m_block->AddDrawable(quad);
    m_render->Update();
    EXPECT_TRUE(material->IsEntered());
    EXPECT_EQ(Pixel(32, 32), kGreen);

    for (std::uint32_t k = 1; k <= 10; ++k) {
        g_frameCounter = 100 + k;
        m_render->Update();
        ASSERT_EQ(layer->effectNodes.size(), 1u) << k;
        EXPECT_EQ(layer->effectNodes[0].textureNodes.size(), 1u) << k;
        EXPECT_TRUE(material->IsEntered()) << k;
    }
    g_frameCounter = 111;
    m_render->Update();
    ASSERT_EQ(layer->effectNodes.size(), 1u);
    EXPECT_TRUE(layer->effectNodes[0].textureNodes.empty());
    EXPECT_FALSE(material->IsEntered());
    EXPECT_EQ(layer->count, 1);  // the camera's

    // The emptied effect node goes more than ten frames after it was last begun.
    g_frameCounter = 121;
    m_render->Update();
    EXPECT_EQ(layer->effectNodes.size(), 1u);
    g_frameCounter = 122;
    m_render->Update();
    EXPECT_TRUE(layer->effectNodes.empty());

    // Submitted again, the material enters anew and is drawn.
    g_frameCounter = 123;
    m_block->AddDrawable(quad);
    m_render->Update();
    EXPECT_TRUE(material->IsEntered());
    ASSERT_EQ(layer->effectNodes.size(), 1u);
    EXPECT_EQ(layer->effectNodes[0].textureNodes.size(), 1u);
    EXPECT_EQ(Pixel(32, 32), kGreen);
}

TEST_F(RenderFrameTest, FadeDarkensThePicture)
{
    struct Case {
        float fade;
        float level;
        Color pixel;
    };
    const Case cases[] = {
        {0.5f, 128, 0xff808080},  // a quad of alpha 127 over white
        {2.0f, 256, 0xffffffff},  // no fade
        {-1.0f, 0, 0xff000000},   // black
        {0.25f, 64, 0xff404040},  // alpha 191
    };
    CPPtr<CPMaterial> white = Material(200, "flat.fx");
    for (const Case& c : cases) {
        m_render->SetFade(c.fade);
        EXPECT_EQ(m_render->GetFadeLevel(), c.level) << c.fade;
        m_block->AddDrawable(new TestQuad(white, 0, 0, 64, 64, 0.5f, 0xffffffff));
        m_render->Update();
        // The back buffer's alpha takes the blend too; the picture is the colour.
        EXPECT_PRED3(ColorNear, Pixel(32, 32) | 0xff000000, c.pixel, 2) << c.fade;
    }
    // The frame's states are back for what follows.
    EXPECT_EQ(m_device->GetRenderState(plat::RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(m_device->GetFvf(), 0x2d2u);
}

TEST_F(RenderFrameTest, BrightnessScalesTheSceneAndLeavesTheInterface)
{
    // A grey quad in the scene (layer 100) at the left, the same grey in
    // the interface (layer 200) at the right.
    struct Case {
        float brightness;
        float gain;
        Color scene;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 0xff808080},   // as made: untouched
        {0.25f, 0.75f, 0xff606060}, // darker: 0x80 x 0.75
        {1.0f, 1.5f, 0xffc0c0c0},   // brighter: 0x80 x 1.5
        {0.0f, 0.55f, 0xff464646},  // below its least: as 0.05
        {7.0f, 1.5f, 0xffc0c0c0},   // above its most: as 1
    };
    CPPtr<CPMaterial> scene = Material(100, "flat.fx");
    CPPtr<CPMaterial> face = Material(200, "flat.fx");
    m_render->SetCamera(100, PixelCamera());
    for (const Case& c : cases) {
        m_render->SetBrightness(c.brightness);
        EXPECT_FLOAT_EQ(m_render->GetBrightnessGain(), c.gain) << c.brightness;
        m_block->AddDrawable(new TestQuad(scene, 0, 0, 32, 64, 0.5f, 0xff808080));
        m_block->AddDrawable(new TestQuad(face, 32, 0, 64, 64, 0.5f, 0xff808080));
        m_render->Update();
        EXPECT_PRED3(ColorNear, Pixel(16, 32) | 0xff000000, c.scene, 2) << c.brightness;
        EXPECT_PRED3(ColorNear, Pixel(48, 32) | 0xff000000, 0xff808080, 2) << c.brightness;
    }
    EXPECT_EQ(m_device->GetRenderState(plat::RenderState::AlphaBlendEnable), 0u);
    m_render->SetBrightness(0.5f);
}

TEST_F(RenderFrameTest, LitTexturedObjectThroughTheDefaultEffect)
{
    // Eye 10 units before the origin, a right angle of view: the quad of
    // world x 0..5, y −5..5 at z 0 covers pixels 32..48 across, 16..48 down.
    CPPtr<CPPerspectiveCamera> camera = new CPPerspectiveCamera();
    camera->SetEye({0, 0, -10});
    camera->SetTarget({0, 0, 0});
    camera->SetUp({0, 1, 0});
    camera->SetFieldOfView(std::numbers::pi_v<float> / 2);
    camera->SetNear(1);
    camera->SetFar(100);
    camera->UpdateMatrices();
    m_render->SetCamera(20, camera);

    // A group placed at x 2.5 holding the quad, centred on it, and a white
    // half-strength light shining along +z.
    CPPtr<CPGameObject> group = new CPGameObject("post");
    group->SetPosition({2.5f, 0, 0});
    group->AddChild(QuadObject("panel", new TestQuad(Material(20, "_default.fx", {"tan.tga"}), -2.5f, 5, 2.5f, -5, 0)));
    CPPtr<CPGameObject> lamp = new CPGameObject("lamp");
    CPPtr<CPLight> light = new CPLight();
    light->SetOwner(lamp.Get());
    light->GetLightRecord().type = plat::LightDirectional;
    light->GetLightRecord().diffuse = {0.5f, 0.5f, 0.5f, 1};
    light->GetLightRecord().direction = {0, 0, 1};
    lamp->SetDrawable(light, DrawableLight);
    group->AddChild(lamp);
    group->UpdateTransform();

    m_block->AddObject(group);
    m_render->Update();

    // Lit: global ambient 0x96 × material ambient 0.75, plus material
    // diffuse 1 × light 0.5 × N·L 1; times the texel (200, 100, 50).
    const float lit = 0x96 / 255.0f * 0.75f + 0.5f;
    const Color expected = ToColor(200 / 255.0f * lit, 100 / 255.0f * lit, 50 / 255.0f * lit, 1);
    EXPECT_PRED3(ColorNear, Pixel(40, 32), expected, 3);
    EXPECT_PRED3(ColorNear, Pixel(34, 18), expected, 3);
    EXPECT_EQ(Pixel(24, 32), kBlack);
    EXPECT_EQ(Pixel(56, 32), kBlack);
    EXPECT_EQ(Pixel(40, 8), kBlack);
}

TEST_F(RenderFrameTest, DebugLinesLeaveTheStageStatesAsTheyFoundThem)
{
    // Lines after layer 20 (the one camera layer so far), then a textured
    // quad whose effect leaves stage 0's operation to the device: red
    // texture times white vertices.
    m_render->SetCamera(20, PixelCamera());
    CPPtr<CPMaterial> textured = Material(30, "textured.fx", {"red.tga"});
    m_block->AddDrawable(new TestQuad(textured, 32, 0, 64, 64, 0.5f, 0xffffffff));
    const float from[3] = {0, 10, 0.5f}, to[3] = {30, 10, 0.5f};
    m_render->AddLine(kGreen, from, to);
    m_render->Update();

    bool line = false;
    for (int y = 9; y <= 11; ++y) line = line || Pixel(15, y) == kGreen;
    EXPECT_TRUE(line);
    EXPECT_EQ(Pixel(48, 32), kRed);
    EXPECT_EQ(m_render->GetDebugLineCount(), 0u);
    EXPECT_EQ(m_device->GetTextureStageState(0, plat::StageState::ColorOp), +plat::TopModulate);
}

TEST_F(RenderFrameTest, DebugLinesThatCannotBeDrawnDoNotPileUp)
{
    // Two camera layers before layer 20: the lines are not drawn, and go.
    m_render->SetCamera(16, PixelCamera());
    m_render->SetCamera(19, PixelCamera());
    const float from[3] = {0, 10, 0.5f}, to[3] = {30, 10, 0.5f};
    for (int frame = 0; frame < 3; ++frame) {
        for (int i = 0; i < 100; ++i) m_render->AddLine(kGreen, from, to);
        EXPECT_EQ(m_render->GetDebugLineCount(), 100u);
        m_render->Update();
        EXPECT_EQ(m_render->GetDebugLineCount(), 0u);
    }
    EXPECT_EQ(Pixel(15, 10), kBlack);
}

}  // namespace
