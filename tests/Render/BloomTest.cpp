#include <gtest/gtest.h>

#include "gameapi/SettingsFunctions.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/math/Matrix.h"
#include "Render/CPBaseCamera.h"
#include "Render/CPBloom.h"
#include "FrameFixture.h"
#include "TestQuad.h"
#include "support/LuaCall.h"

using plat::Color;

namespace {

// The frame fixture with the demo's bloom effects, bloom on or off.
class BloomFixture : public FrameFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        m_bloom = GetParam() ? 1 : 0;
        for (const char* name : {"bloom.fx", "bloom2.fx"})
            m_dir.Write(std::string("Data/Effects/") + name, SourceFile(std::string("data/Effects/") + name));
        FrameFixture::SetUp();
    }

    // A black screen with one square of the colour in its middle, drawn in
    // a world layer through a pixel camera.
    void DrawSquare(Color colour, float half)
    {
        CPPtr<CPBaseCamera> camera = new CPBaseCamera();
        camera->SetViewMatrix(plat::MatrixOrthoOffCenterLH(0, 64, 64, 0, 0, 1));
        m_render->SetCamera(20, camera);
        m_block->AddDrawable(new TestQuad(Material(20, "flat.fx"), 32 - half, 32 - half, 32 + half, 32 + half, 0.5f,
                                          colour));
        m_render->Update();
    }
    static int Red(Color c) { return static_cast<int>((c >> 16) & 0xff); }
};

TEST_P(BloomFixture, BrightThingsGlowAndDarkOnesDoNot)
{
    const bool on = GetParam();
    EXPECT_EQ(m_render->IsPostProcess(), on);
    EXPECT_EQ(g_bloom.IsInitialised(), on);
    if (on) {
        EXPECT_TRUE(g_bloom.HasEffects());
        EXPECT_EQ(g_bloom.GetFullQuadRight(), 63.5f);
        EXPECT_EQ(g_bloom.GetFullQuadBottom(), 63.5f);
    }

    // A white square 8 pixels wide: with bloom the black around it lights
    // up, falling off with distance; the square itself stays white. (The
    // glow reaches about 9 texels of the 256-wide target: 2 pixels here.)
    DrawSquare(0xffffffff, 4);
    const int near = Red(Pixel(36, 32)), far = Red(Pixel(38, 32)), corner = Red(Pixel(2, 2));
    EXPECT_EQ(Pixel(32, 32), 0xffffffffu);
    if (on) {
        EXPECT_GT(near, 24);
        EXPECT_GT(near, far);
        EXPECT_EQ(corner, 0);
    } else {
        EXPECT_EQ(near, 0);
        EXPECT_EQ(far, 0);
    }

    // A dim scene, all of it below the threshold, stays as it was drawn.
    DrawSquare(0xff606060, 40);
    EXPECT_PRED3(ColorNear, Pixel(32, 32), 0xff606060u, 1);
    EXPECT_PRED3(ColorNear, Pixel(2, 60), 0xff606060u, 1);

    // The filters bloom leaves behind follow aniso: linear up to 1,
    // anisotropic from 2.
    if (on) {
        EXPECT_EQ(m_device->GetSamplerState(0, plat::SamplerState::MinFilter), plat::FilterLinear);
        aniso = 2;
        DrawSquare(0xff000000, 1);
        EXPECT_EQ(m_device->GetSamplerState(1, plat::SamplerState::MagFilter), plat::FilterAnisotropic);
        aniso = 0;
    }

    // A device reset releases the targets first (the reset would fail with
    // them alive) and makes them again: the glow is back in the next frame.
    m_render->ResetDevice();
    ASSERT_TRUE(plat::Succeeded(m_device->TestCooperativeLevel()));
    EXPECT_EQ(g_bloom.IsInitialised(), on);
    DrawSquare(0xffffffff, 4);
    EXPECT_EQ(Red(Pixel(36, 32)), near);
}

// Switched while the renderer runs, through the function the options'
// script calls: the setting changes, and the glow comes and goes from the
// next frame; a switch to what is already set changes nothing.
TEST_P(BloomFixture, TheSwitchTakesEffectAtTheNextFrame)
{
    const bool on = GetParam();
    LuaCall lua;
    for (bool next : {!on, !on, on}) {
        lua.Call(GameFunctions::SetBloom, next ? "true" : "false");
        EXPECT_EQ(lua.Call(GameFunctions::GetBloom), Values{next ? "true" : "false"});
        EXPECT_EQ(bloom, next ? 1 : 0);
        EXPECT_EQ(m_render->IsPostProcess(), next);
        EXPECT_EQ(g_bloom.IsInitialised(), next);
        DrawSquare(0xffffffff, 4);
        EXPECT_EQ(Pixel(32, 32), 0xffffffffu);
        if (next) EXPECT_GT(Red(Pixel(36, 32)), 24) << "no glow once switched on";
        else EXPECT_EQ(Red(Pixel(36, 32)), 0) << "a glow once switched off";
    }
}

INSTANTIATE_TEST_SUITE_P(BloomOnAndOff, BloomFixture, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
