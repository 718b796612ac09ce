/*
 * Compiles effect text on a test graphics device and checks what its passes draw and which device
 * states they set and put back. Compile keeps one current effect in m_effect, releasing the one
 * before, and TearDown releases the last; Solid makes a one-pixel texture the caller must release.
 * DrawWithEffect clears the target to black, runs Begin, each pass between BeginPass and EndPass
 * with a full-screen quad of one vertex colour, and End, after which pixels are read back. Demo
 * effects are read as text from the source tree's data/Effects folder.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/graphics/Effect.h"
#include "platform/graphics/ShaderProgram.h"
#include "platform/graphics/Texture.h"
#include "support/GraphicsFixture.h"

using namespace plat;

namespace {

class EffectTest : public GraphicsFixture {
protected:
    void TearDown() override
    {
        if (m_effect) m_effect->Release();
        GraphicsFixture::TearDown();
    }

    // The result becomes the current effect even when compilation failed and it is null, so later
    // calls on m_effect need a successful Compile first.
    Effect* Compile(const std::string& text)
    {
        std::string errors;
        Effect* e = nullptr;
        EXPECT_EQ(CreateEffect(m_device, text.data(), text.size(), "test.fx", &e, &errors), Ok) << errors;
        if (m_effect) m_effect->Release();
        m_effect = e;
        return e;
    }

    // The texture is one pixel, locked at level 0 so the colour can be written straight into its
    // bits; the caller owns the reference.
    Texture* Solid(Color color)
    {
        Texture* t = nullptr;
        EXPECT_EQ(m_device->CreateTexture(1, 1, 1, 0, FmtA8R8G8B8, PoolManaged, &t), Ok);
        LockedRect lr;
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), Ok);
        *static_cast<Color*>(lr.bits) = color;
        t->UnlockRect(0);
        return t;
    }

    // Every pass of the effect over the whole screen, vertices of the colour.
    void DrawWithEffect(Color vertexColor)
    {
        m_device->BeginScene();
        m_device->Clear(ClearTarget | ClearZBuffer, 0xff000000, 1.0f);
        std::uint32_t passes = 0;
        // Begin reports the selected technique's pass count; a failing assertion here only leaves
        // this helper, so the calling test carries on.
        ASSERT_EQ(m_effect->Begin(&passes, 0), Ok);
        for (std::uint32_t p = 0; p < passes; ++p) {
            ASSERT_EQ(m_effect->BeginPass(p), Ok);
            ASSERT_EQ(DrawScreenQuad(m_device, Size, Size, vertexColor), Ok);
            m_effect->EndPass();
        }
        m_effect->End();
        m_device->EndScene();
    }

    Effect* m_effect = nullptr;
};

TEST_F(EffectTest, FlatColourFromTheTextureFactorFillsTheQuad)
{
    // Stage 0 selects the texture factor for colour and alpha, so the green vertices must not show
    // anywhere.
    Compile("technique { pass {\n"
            "  Lighting = false; TextureFactor = 0xffff00ff;\n"
            "  ColorOp[0] = SelectArg1; ColorArg1[0] = TFactor; AlphaOp[0] = SelectArg1; AlphaArg1[0] = TFactor;\n"
            "} }");
    DrawWithEffect(0xff00ff00);
    EXPECT_EQ(ReadPixel(3, 3), 0xffff00ffu);
    EXPECT_EQ(ReadPixel(Size - 2, Size - 2), 0xffff00ffu);
}

TEST_F(EffectTest, TextureParametersBindByNameThroughTheirStage)
{
    Compile("texture tex0; texture tex1;\n"
            "technique { pass { Texture[0] = <tex1>; ColorOp[0] = Modulate; ColorArg1[0] = Texture;"
            " ColorArg2[0] = Diffuse; } }");
    // Handles follow declaration order, tex0 is 0 and tex1 is 1, and an undeclared name gives
    // kNoHandle.
    const EffectHandle tex1 = m_effect->GetParameterByName("tex1");
    EXPECT_EQ(tex1, 1);
    EXPECT_EQ(m_effect->GetParameterByName("tex2"), kNoHandle);
    EffectParameterDesc desc;
    ASSERT_EQ(m_effect->GetParameterDesc(tex1, &desc), Ok);
    EXPECT_EQ(desc.name, "tex1");
    EXPECT_EQ(desc.type, EffectParameterType::Texture);
    Texture* t = Solid(0xff00ff00);
    ASSERT_EQ(m_effect->SetTexture(tex1, t), Ok);
    // Modulate multiplies texture by vertex colour per colour channel: red 00×ff and blue 00×80
    // are 0 and green ff×ff stays ff, giving 0xff00ff00.
    DrawWithEffect(0xffffff80);
    EXPECT_EQ(ReadPixel(5, 5), 0xff00ff00u);
    EXPECT_EQ(m_device->GetTexture(0), nullptr);  // restored by End
    t->Release();
}

TEST_F(EffectTest, EndRestoresEveryStateTheTechniqueSet)
{
    Texture* before = Solid(0xff0000ff);
    Texture* bound = Solid(0xffffffff);
    ShaderProgram* program = nullptr;
    ASSERT_EQ(m_device->CreateProgram(nullptr, "void main() { o_color = vec4(1.0); }", &program), Ok);
    // These states are set before Begin so End has known values to put back, each differing from
    // what the passes set.
    m_device->SetTexture(2, before);
    m_device->SetProgram(program);
    m_device->SetRenderState(RenderState::CullMode, CullCW);
    m_device->SetSamplerState(1, SamplerState::MinFilter, FilterPoint);
    m_device->LightEnable(3, true);
    Material material;
    material.diffuse = {0.25f, 0.25f, 0.25f, 1};
    material.power = 3;
    m_device->SetMaterial(material);

    Compile("texture tex0;\n"
            "technique {\n"
            " pass { CullMode = None; Lighting = false; MinFilter[1] = Linear; Texture[2] = <tex0>; }\n"
            " pass { LightEnable[3] = false; MaterialDiffuse = {1, 0, 0, 1}; MaterialPower = 8;\n"
            "        PixelShader = glsl { void main() { o_color = v_diffuse; } }; ColorOp[1] = Add; }\n"
            "}");
    // Handle 0 is tex0, the only parameter; the first pass binds it to stage 2.
    m_effect->SetTexture(0, bound);
    std::uint32_t passes = 0;
    ASSERT_EQ(m_effect->Begin(&passes, 0), Ok);
    ASSERT_EQ(passes, 2u);
    ASSERT_EQ(m_effect->BeginPass(0), Ok);
    EXPECT_EQ(m_device->GetRenderState(RenderState::CullMode), std::uint32_t(CullNone));
    EXPECT_EQ(m_device->GetSamplerState(1, SamplerState::MinFilter), std::uint32_t(FilterLinear));
    EXPECT_EQ(m_device->GetTexture(2), bound);
    EXPECT_EQ(m_effect->BeginPass(1), ErrInvalidCall);  // still in pass 0
    m_effect->EndPass();
    ASSERT_EQ(m_effect->BeginPass(1), Ok);
    EXPECT_EQ(m_device->GetRenderState(RenderState::CullMode), std::uint32_t(CullNone));  // kept from pass 0
    EXPECT_FALSE(m_device->GetLightEnable(3));
    EXPECT_FLOAT_EQ(m_device->GetMaterial().diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(m_device->GetMaterial().power, 8.0f);
    EXPECT_NE(m_device->GetProgram(), program);
    EXPECT_EQ(m_device->GetTextureStageState(1, StageState::ColorOp), std::uint32_t(TopAdd));
    m_effect->EndPass();
    ASSERT_EQ(m_effect->End(), Ok);

    // After End every state either pass touched is back to its value before Begin, Lighting to 1
    // and stage 1's ColorOp to TopDisable among them.
    EXPECT_EQ(m_device->GetRenderState(RenderState::CullMode), std::uint32_t(CullCW));
    EXPECT_EQ(m_device->GetRenderState(RenderState::Lighting), 1u);
    EXPECT_EQ(m_device->GetSamplerState(1, SamplerState::MinFilter), std::uint32_t(FilterPoint));
    EXPECT_EQ(m_device->GetTexture(2), before);
    EXPECT_TRUE(m_device->GetLightEnable(3));
    EXPECT_FLOAT_EQ(m_device->GetMaterial().diffuse.r, 0.25f);
    EXPECT_FLOAT_EQ(m_device->GetMaterial().power, 3.0f);
    EXPECT_EQ(m_device->GetProgram(), program);
    EXPECT_EQ(m_device->GetTextureStageState(1, StageState::ColorOp), std::uint32_t(TopDisable));
    // Ending again with no Begin in progress is refused.
    EXPECT_EQ(m_effect->End(), ErrInvalidCall);

    // Without saving, the states stay.
    ASSERT_EQ(m_effect->Begin(&passes, Effect::DontSaveState), Ok);
    m_effect->BeginPass(0);
    m_effect->EndPass();
    m_effect->End();
    EXPECT_EQ(m_device->GetRenderState(RenderState::CullMode), std::uint32_t(CullNone));

    // The device's bindings are cleared before the program and textures are released.
    m_device->SetTexture(2, nullptr);
    m_device->SetProgram(nullptr);
    program->Release();
    before->Release();
    bound->Release();
}

TEST_F(EffectTest, GlslProgramsDrawAndTheirErrorsNameTheEffectLine)
{
    Compile("pixelshader green = glsl {\n"
            "  void main() { o_color = vec4(0.0, v_diffuse.r, 0.0, 1.0); }\n"
            "};\n"
            "technique { pass { PixelShader = green; } }");
    DrawWithEffect(0xffffffff);
    // v_diffuse.r of white vertices is 1, so the program writes full green; End then restores the
    // earlier program, none.
    EXPECT_EQ(ReadPixel(4, 4), 0xff00ff00u);
    EXPECT_EQ(m_device->GetProgram(), nullptr);

    const std::string broken = "texture tex0;\n"
                               "technique {\n"
                               "  pass {\n"
                               "    PixelShader = glsl {\n"
                               "      void main() { o_color = undefinedThing; }\n"
                               "    };\n"
                               "  }\n"
                               "}\n";
    Effect* e = nullptr;
    std::string errors;
    // When a program does not compile, creation fails, leaves the pointer null and writes the
    // error text.
    EXPECT_EQ(CreateEffect(m_device, broken.data(), broken.size(), "broken.fx", &e, &errors), ErrInvalidCall);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(errors.rfind("broken.fx(4): the GLSL programs of this pass do not compile: ", 0), 0u) << errors;
    EXPECT_NE(errors.find("5"), std::string::npos) << errors;  // the compiler's line is the file's
}

TEST_F(EffectTest, TechniquesAreSelectedByHandle)
{
    Compile("technique a { pass { } }\ntechnique b { pass { } pass { } pass { } }");
    EXPECT_EQ(m_effect->GetDesc().techniques, 2u);
    // Techniques are indexed from 0, so with two of them index 2 has no handle, and selecting
    // kNoHandle is refused.
    EXPECT_EQ(m_effect->GetTechnique(2), kNoHandle);
    EXPECT_EQ(m_effect->SetTechnique(kNoHandle), ErrInvalidCall);
    ASSERT_EQ(m_effect->SetTechnique(m_effect->GetTechnique(1)), Ok);
    std::uint32_t passes = 0;
    ASSERT_EQ(m_effect->Begin(&passes, 0), Ok);
    EXPECT_EQ(passes, 3u);
    // Technique b has passes 0 to 2, so pass 3 is out of range.
    EXPECT_EQ(m_effect->BeginPass(3), ErrInvalidCall);
    m_effect->End();
}

std::string DemoEffect(const char* name)
{
    // Reads the whole file in 4096-byte chunks; a missing file gives an empty string, which
    // callers assert against.
    const std::string path = std::string(VEXMOOR_SOURCE_DIR) + "/data/Effects/" + name;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return {};
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

TEST_F(EffectTest, DemoEffectsCompileAndDrawTheirColours)
{
    // Each demo effect must compile; every Compile releases the one before.
    for (const char* name : {"_default.fx", "error.fx", "shad.fx", "interface.fx", "interface2.fx", "holey.fx",
                             "holey_tree.fx", "holey_shadow.fx", "land.fx"}) {
        const std::string text = DemoEffect(name);
        ASSERT_FALSE(text.empty()) << name;
        ASSERT_NE(Compile(text), nullptr) << name;
    }

    Compile(DemoEffect("error.fx"));
    // error.fx declares no tex0 and draws magenta whatever the vertex colour.
    EXPECT_EQ(m_effect->GetParameterByName("tex0"), kNoHandle);
    DrawWithEffect(0xff00ff00);
    EXPECT_EQ(ReadPixel(7, 9), 0xffff00ffu);

    Texture* orange = Solid(0xffff8000);
    Compile(DemoEffect("interface.fx"));
    m_effect->SetTexture(m_effect->GetParameterByName("tex0"), orange);
    DrawWithEffect(0xffffffff);
    EXPECT_EQ(ReadPixel(7, 9), 0xffff8000u);

    Texture* grey = Solid(0xff808080);
    Compile(DemoEffect("land.fx"));
    m_effect->SetTexture(m_effect->GetParameterByName("tex0"), orange);
    m_effect->SetTexture(m_effect->GetParameterByName("tex1"), grey);
    m_effect->SetTexture(m_effect->GetParameterByName("tex2"), grey);
    DrawWithEffect(0xffffffff);
    // With tex0 orange and tex1 and tex2 grey, the pixel must come within a tolerance of 2 of
    // orange.
    EXPECT_PRED3(ColorNear, ReadPixel(7, 9), 0xffff8000u, 2);
    orange->Release();
    grey->Release();
}

TEST_F(EffectTest, TheBlastAndPlasmaEffectsCompileAndTheSmartBombFlashTintsTheFrame)
{
    for (const char* name : {"light.fx", "particle_light.fx", "plasma.fx", "super.fx"}) {
        const std::string text = DemoEffect(name);
        ASSERT_FALSE(text.empty()) << name;
        ASSERT_NE(Compile(text), nullptr) << name;
    }
    // The flash at its height: white of alpha 255 over black comes out a
    // cold blue at two thirds; at alpha 0 it leaves the frame as it was.
    Compile(DemoEffect("super.fx"));
    DrawWithEffect(0xffffffff);
    // Worked out, the expected colour is about 0.495 red, 0.561 green and 0.66 blue at full alpha,
    // with a tolerance of 3.
    EXPECT_PRED3(ColorNear, ReadPixel(7, 9), ToColor(0.75f * 0.66f, 0.85f * 0.66f, 0.66f, 1), 3);
    DrawWithEffect(0x00ffffff);
    EXPECT_PRED3(ColorNear, ReadPixel(7, 9), 0xff000000u, 1);
}

}  // namespace
