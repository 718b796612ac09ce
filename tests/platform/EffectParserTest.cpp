/*
 * Checks the effect-text parser by giving it source strings and inspecting the EffectSource it
 * fills: texture parameter names, techniques with their passes, each pass's state assignments and
 * the GLSL programs. Parse wraps ParseEffect with the file name test.fx, and One wraps a single
 * assignment in a small effect that declares tex0, tex1 and the vertex program vs, so references
 * to them resolve. The tests cover a full sample, one value of each assignment kind, the
 * uniqueness of the state-name table, and the exact error text, which in every case starts with
 * the file name and the line in parentheses.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/codec/EffectParser.h"

using namespace plat;

namespace {

// On failure the test is marked failed with the parser's message, but whatever the parser left in
// s is still returned, so callers go on to fail their own checks.
EffectSource Parse(const std::string& text)
{
    EffectSource s;
    std::string error;
    EXPECT_TRUE(ParseEffect(text, "test.fx", s, error)) << error;
    return s;
}

// The one assignment of "technique { pass { <text> } }".
EffectAssignment One(const std::string& assignment)
{
    const EffectSource s = Parse("texture tex0; texture tex1;\nvertexshader vs = glsl { void main() {} };\n"
                                 "technique { pass { " + assignment + " } }");
    // Anything other than exactly one assignment in the first pass yields a default assignment, so
    // a bad case fails its field comparisons instead of indexing past the end.
    if (s.techniques.empty() || s.techniques[0].passes.empty() || s.techniques[0].passes[0].assignments.size() != 1)
        return {};
    return s.techniques[0].passes[0].assignments[0];
}

}  // namespace

TEST(EffectParserTest, ReadsTexturesTechniquesPassesAndPrograms)
{
    const EffectSource s = Parse(R"(// a comment
texture tex0;
texture tex1;   /* two
                   lines */
pixelshader bright = glsl {
    void main() { if (true) { o_color = vec4(1.0); } }
};
technique main {
  pass p0 {
    Lighting = true;
    AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;
    ZWriteEnable = false; CullMode = None;
    Texture[0] = <tex0>; ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;
    PixelShader = bright;
  }
  pass { VertexShader = glsl { void main() { gl_Position = vec4(0.0); } }; PixelShader = null; }
}
technique second { pass { } }
)");
    ASSERT_EQ(s.textures, (std::vector<std::string>{"tex0", "tex1"}));
    ASSERT_EQ(s.techniques.size(), 2u);
    EXPECT_EQ(s.techniques[0].name, "main");
    ASSERT_EQ(s.techniques[0].passes.size(), 2u);
    const auto& a = s.techniques[0].passes[0].assignments;
    // Eleven assignments in source order: Lighting, the three blend states, ZWriteEnable,
    // CullMode, Texture[0], three stage states and PixelShader, which puts SrcBlend at 2, CullMode
    // at 5, Texture[0] at 6, ColorArg1 at 8 and PixelShader at 10.
    ASSERT_EQ(a.size(), 11u);
    EXPECT_EQ(a[0].kind, EffectStateKind::Render);
    EXPECT_EQ(a[0].state, int(RenderState::Lighting));
    EXPECT_EQ(a[0].value, 1u);
    EXPECT_EQ(a[0].line, 10);
    EXPECT_EQ(a[2].value, std::uint32_t(BlendSrcAlpha));
    EXPECT_EQ(a[5].value, std::uint32_t(CullNone));
    EXPECT_EQ(a[6].kind, EffectStateKind::Texture);
    EXPECT_EQ(a[6].texture, 0);
    EXPECT_EQ(a[8].value, std::uint32_t(TaTexture));
    EXPECT_EQ(a[10].kind, EffectStateKind::PixelProgram);
    // Programs are numbered as they appear: bright, declared at the top, is 0, and the glsl block
    // written inline in the second pass is 1; null is stored as -1.
    ASSERT_EQ(s.programs.size(), 2u);
    EXPECT_EQ(a[10].program, 0);
    EXPECT_EQ(s.programs[0].name, "bright");
    EXPECT_EQ(s.programs[0].line, 5);
    // The body keeps the inner block's closing brace, so a glsl block ends at its matching brace,
    // not at the first one.
    EXPECT_NE(s.programs[0].glsl.find("o_color = vec4(1.0); }"), std::string::npos);
    const auto& b = s.techniques[0].passes[1].assignments;
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].program, 1);
    EXPECT_TRUE(s.programs[1].vertex);
    EXPECT_EQ(b[1].program, -1);
    EXPECT_TRUE(s.techniques[1].passes[0].assignments.empty());
}

TEST(EffectParserTest, ValuesOfEachKind)
{
    // Each case is one assignment: | joins named values into one, a braced colour is packed as
    // AARRGGBB, so {1, 0, 0.5, 1} gives ff, ff, 00 and 80 (0.5 becomes 128), and float states
    // store the bits of the float.
    const struct {
        const char* text;
        EffectStateKind kind;
        int state;
        std::uint32_t index, value;
    } cases[] = {
        {"ColorArg1[1] = Texture | Complement;", EffectStateKind::Stage, int(StageState::ColorArg1), 1, 0x12},
        {"alphaarg2[7] = CURRENT | alphareplicate;", EffectStateKind::Stage, int(StageState::AlphaArg2), 7, 0x21},
        {"ColorWriteEnable = Red | Blue;", EffectStateKind::Render, int(RenderState::ColorWriteEnable), 0, 5},
        {"TextureFactor = {1, 0, 0.5, 1};", EffectStateKind::Render, int(RenderState::TextureFactor), 0, 0xffff0080},
        {"Ambient = 0xff969696;", EffectStateKind::Render, int(RenderState::Ambient), 0, 0xff969696},
        {"DepthBias = -0.5f;", EffectStateKind::Render, int(RenderState::DepthBias), 0, FloatBits(-0.5f)},
        {"AlphaRef = 128;", EffectStateKind::Render, int(RenderState::AlphaRef), 0, 128},
        {"ZFunc = 4;", EffectStateKind::Render, int(RenderState::ZFunc), 0, 4},
        {"ZEnable = 0;", EffectStateKind::Render, int(RenderState::ZEnable), 0, 0},
        {"MinFilter[1] = Linear;", EffectStateKind::Sampler, int(SamplerState::MinFilter), 1, FilterLinear},
        {"AddressV[0] = Clamp;", EffectStateKind::Sampler, int(SamplerState::AddressV), 0, AddressClamp},
        {"LightEnable[29] = true;", EffectStateKind::LightEnable, 0, 29, 1},
        {"MaterialPower = 12.5;", EffectStateKind::MaterialPower, 0, 0, FloatBits(12.5f)},
        {"VertexShader = vs;", EffectStateKind::VertexProgram, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const EffectAssignment a = One(c.text);
        EXPECT_EQ(a.kind, c.kind) << c.text;
        EXPECT_EQ(a.state, c.state) << c.text;
        EXPECT_EQ(a.index, c.index) << c.text;
        EXPECT_EQ(a.value, c.value) << c.text;
    }
    // Only three components are given; alpha comes out as 1.
    const EffectAssignment m = One("MaterialDiffuse = {1, 0.5, 0};");
    EXPECT_EQ(m.kind, EffectStateKind::MaterialDiffuse);
    EXPECT_FLOAT_EQ(m.color.g, 0.5f);
    EXPECT_FLOAT_EQ(m.color.a, 1.0f);
    // A texture can be named in parentheses as well as angle brackets; tex1 is the second declared
    // texture, so its index is 1, and null gives -1.
    EXPECT_EQ(One("Texture[3] = (tex1);").texture, 1);
    EXPECT_EQ(One("Texture[3] = null;").texture, -1);
}

TEST(EffectParserTest, EveryStateNameIsKnownOnce)
{
    // The table must hold one name per value of the three state enumerations plus nine other
    // names, and no two may be equal, checked pair by pair.
    const auto names = EffectStateNames();
    EXPECT_EQ(names.size(), std::size_t(RenderState::Count) + std::size_t(StageState::Count) +
                                std::size_t(SamplerState::Count) + 9);
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = i + 1; j < names.size(); ++j) EXPECT_NE(names[i], names[j]);
}

TEST(EffectParserTest, ErrorsNameTheFileTheLineAndWhatWasExpected)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "test.fx(1): expected a technique"},
        {"// nothing\n\n", "test.fx(3): expected a technique"},
        {"technique { pass { Foo = 1; } }", "test.fx(1): unknown state 'Foo'"},
        {"texture tex0\ntechnique { pass { } }", "test.fx(2): expected ';', found 'technique'"},
        {"technique t {\n pass p {\n  CullMode = Sideways;\n } }",
         "test.fx(3): expected a value of CullMode (None, CW, CCW), found 'Sideways'"},
        {"technique {\n pass { Texture[0] = <tex9>; } }", "test.fx(2): expected a declared texture parameter, found 'tex9'"},
        {"technique { pass { ColorOp[8] = Modulate; } }", "test.fx(1): expected an index from 0 to 7, found '8'"},
        {"technique { pass { ColorOp = Modulate; } }", "test.fx(1): expected '[', found '='"},
        {"technique { pass { Lighting = maybe; } }", "test.fx(1): expected true or false, found 'maybe'"},
        {"technique { pass { Lighting = true } }", "test.fx(1): expected ';', found '}'"},
        {"technique { pass { AlphaRef = -1; } }", "test.fx(1): expected a whole number, found '-1'"},
        {"technique { pass { MaterialDiffuse = {1, 2}; } }", "test.fx(1): expected ',', found '}'"},
        {"technique { pass { Lighting = true; }", "test.fx(1): expected 'pass' or '}', found the end of the file"},
        {"texture a;\ntexture a;", "test.fx(2): texture parameter 'a' declared twice"},
        {"/* open\n\n", "test.fx(1): expected 'texture', 'vertexshader', 'pixelshader' or 'technique', found a comment that is never closed"},
        {"pixelshader p = glsl {\n void main() {\n", "test.fx(1): expected '}' closing the glsl block"},
        {"technique { pass { PixelShader = bright; } }",
         "test.fx(1): expected a pixel program declared above, glsl { ... } or null, found 'bright'"},
        {"vertexshader v = glsl { };\ntechnique { pass { PixelShader = v; } }",
         "test.fx(2): expected a pixel program declared above, glsl { ... } or null, found 'v'"},
        {"sampler s;", "test.fx(1): expected 'texture', 'vertexshader', 'pixelshader' or 'technique', found 'sampler'"},
        {"technique { pass { Ambient = \x01; } }", "test.fx(1): expected a colour (0xAARRGGBB or {r, g, b, a}), found '?'"},
    };
    // Each bad source must fail, the error must match in full, and no technique may be left in the
    // output.
    for (const auto& c : cases) {
        EffectSource s;
        std::string error;
        EXPECT_FALSE(ParseEffect(c.text, "test.fx", s, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(s.techniques.empty());
    }
}
