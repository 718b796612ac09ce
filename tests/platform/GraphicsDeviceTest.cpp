/*
 * Exercises a fixed-function graphics device, reached through the fixture's m_device, by drawing
 * into a Size × Size back buffer and comparing pixels read back with colours the test computes
 * itself. The fixture class adds helpers that build quads in two vertex layouts, fill small solid
 * textures and restart a scene with a clear. Each test sets render, stage or sampler states,
 * draws, then checks ReadPixel results against CPU reference formulas for lighting, stage
 * combiners and blending, so every expectation follows from the inputs. Begin must run before
 * drawing; loops call it once per case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/Buffer.h"
#include "platform/graphics/Font.h"
#include "platform/math/Matrix.h"
#include "platform/graphics/ShaderProgram.h"
#include "platform/graphics/Texture.h"
#include "support/GraphicsFixture.h"

using namespace plat;

namespace {

// The engine's vertex: position, normal, diffuse, specular, two coordinate pairs.
struct LitVertex {
    // Position and normal are read by the device as six consecutive floats; the order of these
    // fields must match the vertex format passed with this struct.
    float x, y, z, nx, ny, nz;
    Color diffuse, specular;
    float u0, v0, u1, v1;
};
// Twelve 4-byte members with no padding: six floats (24) + two Colors (8) + four floats (16) = 48,
// which is the stride handed to DrawPrimitiveUP.
static_assert(sizeof(LitVertex) == 48);
// Always passed to SetFvf together with LitVertex data, so it must describe exactly this struct's
// layout.
constexpr std::uint32_t kLitFvf = 0x2d2;

// The pre-transformed layout: screen position with reciprocal w, colour, one pair.
struct ScreenVertex {
    // rhw of 1 is used everywhere, so x and y are taken as pixel positions directly.
    float x, y, z, rhw;
    Color color;
    float u, v;
};
// Four floats (16) + one Color (4) + two floats (8) = 28; the vertex buffer test sizes its buffer
// as 8 × 28 from this.
static_assert(sizeof(ScreenVertex) == 28);
constexpr std::uint32_t kScreenFvf = FvfXyzRhw | FvfDiffuse | FvfTex1;

// Takes the byte at the given bit shift and maps 0–255 onto 0–1: shift 24 is alpha, 16 red, 8
// green, 0 blue, e.g. Channel(0x80c04020, 24) = 128 / 255 ≈ 0.502.
float Channel(Color c, int shift)
{
    return ((c >> shift) & 0xff) / 255.0f;
}

// Every helper draws through m_device from the fixture, and the quads assume a scene has been
// opened with Begin.
class GraphicsDeviceTest : public GraphicsFixture {
protected:
    // Pixels (left, top) to (right, bottom) exclusive, with the pixel-centre
    // convention: pixel i spans i − 0.5 … i + 0.5.
    void ScreenQuad(float left, float top, float right, float bottom, Color color, float z = 0.5f,
                    float u1 = 1.0f, float v1 = 1.0f)
    {
        // Subtracting 0.5 puts each edge on a pixel boundary, e.g. (10, 20, 20, 30) spans x 9.5 to
        // 19.5 and so covers pixels 10 through 19; the order top left, top right, bottom left,
        // bottom right makes a two-triangle strip. u1 and v1 above 1 repeat or clamp the texture
        // depending on the sampler address mode.
        const ScreenVertex v[4] = {
            {left - 0.5f, top - 0.5f, z, 1, color, 0, 0},
            {right - 0.5f, top - 0.5f, z, 1, color, u1, 0},
            {left - 0.5f, bottom - 0.5f, z, 1, color, 0, v1},
            {right - 0.5f, bottom - 0.5f, z, 1, color, u1, v1},
        };
        // The format is set on every call, because other helpers and tests leave a different one
        // in place.
        m_device->SetFvf(kScreenFvf);
        // ASSERT_EQ in a void helper returns only from the helper on failure, so the calling test
        // keeps running and its later pixel checks report the miss.
        ASSERT_EQ(m_device->DrawPrimitiveUP(PrimTriangleStrip, 2, v, sizeof(ScreenVertex)), Ok);
    }
    // Covers pixels 0 to Size − 1 in both directions, so any pixel read afterwards shows this draw
    // unless depth, alpha test or culling rejects it.
    void FullScreen(Color color, float z = 0.5f) { ScreenQuad(0, 0, Size, Size, color, z); }

    // A quad filling the screen under an orthographic 2 × 2 lens, at view
    // depth z, facing the viewer.
    void LitQuad(Color diffuse, Color specular = 0, float z = 5.0f)
    {
        // Corners at ±1 with normals (0, 0, −1) point toward the viewer at the origin; both
        // coordinate pairs run 0 to 1 across the quad.
        const LitVertex v[4] = {
            {-1, 1, z, 0, 0, -1, diffuse, specular, 0, 0, 0, 0},
            {1, 1, z, 0, 0, -1, diffuse, specular, 1, 0, 1, 0},
            {-1, -1, z, 0, 0, -1, diffuse, specular, 0, 1, 0, 1},
            {1, -1, z, 0, 0, -1, diffuse, specular, 1, 1, 1, 1},
        };
        // The 2 × 2 orthographic lens maps x and y in −1…1 onto the whole screen and keeps z = 5
        // inside 0.1…100. It replaces whatever projection an earlier step set.
        m_device->SetTransform(TransformType::Projection, MatrixOrthoLH(2, 2, 0.1f, 100));
        m_device->SetFvf(kLitFvf);
        ASSERT_EQ(m_device->DrawPrimitiveUP(PrimTriangleStrip, 2, v, sizeof(LitVertex)), Ok);
    }

    // Creates a 2 × 2 texture with one level in the managed pool and fills every texel with color;
    // the caller owns it and must Release it. It writes 4-byte Color values, so the format should
    // have 4-byte texels.
    Texture* SolidTexture(Color color, Format format = FmtA8R8G8B8)
    {
        Texture* t = nullptr;
        EXPECT_EQ(m_device->CreateTexture(2, 2, 1, 0, format, PoolManaged, &t), Ok);
        LockedRect lr;
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), Ok);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                reinterpret_cast<Color*>(static_cast<char*>(lr.bits) + y * lr.pitch)[x] = color;
        EXPECT_EQ(t->UnlockRect(0), Ok);
        return t;
    }

    // EndScene runs first with its result ignored, so tests can call Begin repeatedly in a loop
    // without pairing each call. Clearing depth to 1.0 along with the target stops earlier draws
    // from hiding later ones.
    void Begin(Color clear = 0xff000000)
    {
        m_device->EndScene();
        ASSERT_EQ(m_device->BeginScene(), Ok);
        ASSERT_EQ(m_device->Clear(ClearTarget | ClearZBuffer, clear, 1.0f), Ok);
    }
};

TEST_F(GraphicsDeviceTest, ClearsAndReadsBackTopRowFirst)
{
    Begin(0xff204060);
    // Fills rows 0 to 7 only, so finding red at y = 3 and the clear colour at y = 40 shows that
    // row 0 of the readback is the top of the screen.
    ScreenQuad(0, 0, Size, 8, 0xffff0000);
    EXPECT_EQ(ReadPixel(10, 3), 0xffff0000u);
    EXPECT_EQ(ReadPixel(10, 40), 0xff204060u);
    EXPECT_EQ(m_device->EndScene(), Ok);
    EXPECT_EQ(m_device->Present(), Ok);
}

TEST_F(GraphicsDeviceTest, PreTransformedQuadCoversExactlyItsPixels)
{
    Begin();
    // Pixels 10–19 by 20–29 must be white and their four neighbours just outside must stay black,
    // which proves right and bottom edges are exclusive.
    ScreenQuad(10, 20, 20, 30, 0xffffffff);
    EXPECT_EQ(ReadPixel(10, 20), 0xffffffffu);
    EXPECT_EQ(ReadPixel(19, 29), 0xffffffffu);
    EXPECT_EQ(ReadPixel(9, 25), 0xff000000u);
    EXPECT_EQ(ReadPixel(20, 25), 0xff000000u);
    EXPECT_EQ(ReadPixel(15, 19), 0xff000000u);
    EXPECT_EQ(ReadPixel(15, 30), 0xff000000u);
}

TEST_F(GraphicsDeviceTest, PixelSpaceCameraPutsIntegerCornersOnPixelCentres)
{
    // The renderer's pixel-space camera: origin top left, y down.
    m_device->SetTransform(TransformType::View, MatrixOrthoOffCenterLH(0, Size, Size, 0, 0, 1));
    // With lighting off the vertex diffuse reaches the pixel unchanged. Culling is off because the
    // y-flipping view reverses the winding of the strip.
    m_device->SetRenderState(RenderState::Lighting, 0);
    m_device->SetRenderState(RenderState::CullMode, CullNone);
    Begin();
    // Integer corners 10 to 20 must land on the same pixels that ScreenQuad(10, 20, 20, 30)
    // covers.
    const LitVertex v[4] = {
        {10, 20, 0.5f, 0, 0, 0, 0xff00ff00, 0, 0, 0, 0, 0},
        {20, 20, 0.5f, 0, 0, 0, 0xff00ff00, 0, 0, 0, 0, 0},
        {10, 30, 0.5f, 0, 0, 0, 0xff00ff00, 0, 0, 0, 0, 0},
        {20, 30, 0.5f, 0, 0, 0, 0xff00ff00, 0, 0, 0, 0, 0},
    };
    m_device->SetFvf(kLitFvf);
    ASSERT_EQ(m_device->DrawPrimitiveUP(PrimTriangleStrip, 2, v, sizeof(LitVertex)), Ok);
    EXPECT_EQ(ReadPixel(10, 20), 0xff00ff00u);
    EXPECT_EQ(ReadPixel(19, 29), 0xff00ff00u);
    EXPECT_EQ(ReadPixel(20, 25), 0xff000000u);
    EXPECT_EQ(ReadPixel(15, 30), 0xff000000u);
    EXPECT_EQ(ReadPixel(9, 25), 0xff000000u);
}

// --- Lighting ---------------------------------------------------------------------

struct LightCase {
    // Shows up in the failure trace through SCOPED_TRACE.
    const char* name;
    Light light;
    bool specular;
    // Used only when diffuseSource is McsColor1; the other cases pass 0 and take diffuse from the
    // material.
    Color vertexDiffuse;
    std::uint32_t diffuseSource;
};

// Fields not set here keep whatever the Light default constructor gives them.
Light Directional(Vec3 direction, ColorValue diffuse, ColorValue ambient = {}, ColorValue specular = {})
{
    Light l;
    l.type = LightDirectional;
    l.direction = direction;
    l.diffuse = diffuse;
    l.ambient = ambient;
    l.specular = specular;
    return l;
}

// Ambient and specular are left at their defaults, so a point light here adds only diffuse.
Light Point(Vec3 position, float range, float a0, float a1, float a2, ColorValue diffuse)
{
    Light l;
    l.type = LightPoint;
    l.position = position;
    l.range = range;
    l.attenuation0 = a0;
    l.attenuation1 = a1;
    l.attenuation2 = a2;
    l.diffuse = diffuse;
    return l;
}

// The classic per-vertex lighting of one vertex in view space (identity
// view), with the local viewer: emissive + ambient × global ambient +
// attenuation × (light ambient × ambient + N·L × light diffuse × diffuse +
// (N·H)^power × light specular × specular).
Vec3 LightVertex(const Light& l, const Material& m, ColorValue diffuse, Color globalAmbient, bool specular,
                 Vec3 p, Vec3 n)
{
    // The global ambient arrives as a packed Color and is unpacked per channel, red to blue.
    const float ga[3] = {Channel(globalAmbient, 16), Channel(globalAmbient, 8), Channel(globalAmbient, 0)};
    const float md[3] = {diffuse.r, diffuse.g, diffuse.b};
    const float ma[3] = {m.ambient.r, m.ambient.g, m.ambient.b};
    const float ms[3] = {m.specular.r, m.specular.g, m.specular.b};
    const float me[3] = {m.emissive.r, m.emissive.g, m.emissive.b};
    Vec3 L;
    float atten = 1;
    // L always points from the vertex toward the light.
    if (l.type == LightDirectional) {
        // A directional light's direction is the way it travels, so the vector toward the light is
        // its negation.
        L = -Vec3Normalize(l.direction);
    } else {
        const Vec3 d = l.position - p;
        const float dist = Vec3Length(d);
        // Beyond range, attenuation is zero and only emissive plus material ambient × global
        // ambient remain. E.g. a light at (0, 0, 3) and a vertex at (1, 1, 5) are √6 ≈ 2.45 apart,
        // past the range of 1.5.
        if (dist > l.range) atten = 0;
        else {
            // Three zero terms would divide by zero: such a light shines unattenuated.
            const float q = l.attenuation0 + l.attenuation1 * dist + l.attenuation2 * dist * dist;
            // With a0 = 1 and a1 = 0.5 at dist 2.45, q = 1 + 1.22 = 2.22 and atten ≈ 0.45.
            atten = q > 0 ? 1 / q : 1;
        }
        // Dividing by dist normalises d, and is done even when the light is out of range.
        L = d * (1 / dist);
    }
    const float ndotl = Vec3Dot(n, L);
    // The eye sits at the view-space origin, so −p is the direction to the viewer and h is the
    // half vector used for specular.
    const Vec3 h = Vec3Normalize(L + Vec3Normalize(-p));
    // Specular counts only when the light is in front of the surface, so a light from behind adds
    // no highlight even where N·H is positive.
    const float spec = ndotl > 0 ? std::pow(std::max(Vec3Dot(n, h), 0.0f), m.power) : 0;
    const float ld[3] = {l.diffuse.r, l.diffuse.g, l.diffuse.b};
    const float la[3] = {l.ambient.r, l.ambient.g, l.ambient.b};
    const float ls[3] = {l.specular.r, l.specular.g, l.specular.b};
    float out[3];
    for (int i = 0; i < 3; ++i) {
        // Head-on case, red channel: 0.1 emissive + 0.5 × 0.251 global ambient + 0 light ambient,
        // then + 1 × 1 × 0.8 diffuse gives ≈ 0.926.
        float c = me[i] + ma[i] * ga[i] + atten * la[i] * ma[i];
        if (ndotl > 0) c += atten * ndotl * ld[i] * md[i];
        // Ambient and diffuse are clamped together before specular is added, and specular is
        // clamped on its own, so the output channel may exceed 1.
        c = std::min(c, 1.0f);
        if (specular) c += std::min(atten * spec * ls[i] * ms[i], 1.0f);
        out[i] = c;
    }
    return {out[0], out[1], out[2]};
}

TEST_F(GraphicsDeviceTest, LightsAVertexAsTheFixedFunctionPipelineDoes)
{
    // Covers lights straight on, at an angle, behind, with a highlight, attenuated linearly or
    // quadratically, with no attenuation terms, out of range, and taking diffuse from the vertex
    // colour.
    const LightCase cases[] = {
        {"head-on directional", Directional({0, 0, 1}, {1, 1, 1, 1}), false, 0, McsMaterial},
        {"slanted directional", Directional({-0.6f, 0, 0.8f}, {1, 0.5f, 1, 1}), false, 0, McsMaterial},
        {"light from behind adds only its ambient", Directional({0, 0, -1}, {1, 1, 1, 1}, {0.2f, 0.2f, 0.2f, 1}),
         false, 0, McsMaterial},
        {"specular with the local viewer", Directional({-0.6f, 0, 0.8f}, {0, 0, 0, 1}, {}, {1, 1, 1, 1}), true, 0,
         McsMaterial},
        {"point light with attenuation", Point({0, 0, 3}, 10, 1, 0.5f, 0, {1, 1, 1, 1}), false, 0, McsMaterial},
        {"point light with quadratic attenuation", Point({0, 0, 3}, 10, 0, 0, 0.5f, {1, 1, 1, 1}), false, 0,
         McsMaterial},
        {"point light without attenuation terms", Point({0, 0, 3}, 10, 0, 0, 0, {0.5f, 0.5f, 0.5f, 1}), false, 0,
         McsMaterial},
        {"point light out of range", Point({0, 0, 3}, 1.5f, 1, 0, 0, {1, 1, 1, 1}), false, 0, McsMaterial},
        {"diffuse from the vertex colour", Directional({0, 0, 1}, {1, 1, 1, 1}), false, 0xff336699, McsColor1},
    };
    Material m;
    m.diffuse = {0.8f, 0.6f, 0.4f, 1};
    m.ambient = {0.5f, 0.5f, 0.5f, 1};
    m.specular = {1, 1, 1, 1};
    m.emissive = {0.1f, 0, 0, 0};
    m.power = 10;
    // 0x40 per channel, about 0.251 of full ambient.
    const Color ambient = 0xff404040;
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every state is set again on each pass, because the previous case may have changed it.
        m_device->SetRenderState(RenderState::CullMode, CullNone);
        m_device->SetRenderState(RenderState::Ambient, ambient);
        m_device->SetRenderState(RenderState::SpecularEnable, c.specular ? 1 : 0);
        m_device->SetRenderState(RenderState::DiffuseMaterialSource, c.diffuseSource);
        m_device->SetRenderState(RenderState::SpecularMaterialSource, McsMaterial);
        // Passes the stage's second argument through alone, so no texture changes the lit colour.
        m_device->SetTextureStageState(0, StageState::ColorOp, TopSelectArg2);
        m_device->SetMaterial(m);
        ASSERT_EQ(m_device->SetLight(0, c.light), Ok);
        ASSERT_EQ(m_device->LightEnable(0, true), Ok);
        Begin();
        LitQuad(c.vertexDiffuse);
        // Lit per vertex: the centre lies halfway along the diagonal from
        // the corner (1, 1) to the corner (−1, −1).
        const ColorValue md = c.diffuseSource == McsColor1
                                  ? ColorValue{Channel(c.vertexDiffuse, 16), Channel(c.vertexDiffuse, 8),
                                               Channel(c.vertexDiffuse, 0), 1}
                                  : m.diffuse;
        // With an identity view both corners are already in view space. By symmetry a point light
        // at (0, 0, 3) is the same distance from each.
        const Vec3 a = LightVertex(c.light, m, md, ambient, c.specular, {1, 1, 5}, {0, 0, -1});
        const Vec3 b = LightVertex(c.light, m, md, ambient, c.specular, {-1, -1, 5}, {0, 0, -1});
        // Gouraud interpolation gives the centre pixel the mean of the two diagonal corners.
        const Color expected = ToColor((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, 1);
        const Color got = ReadPixel(Size / 2, Size / 2);
        // Three levels of tolerance absorb the device's rounding and interpolation.
        EXPECT_PRED3(ColorNear, got, expected, 3) << std::hex << got << " " << expected;
        // Closes each case's scene, so the next Begin starts cleanly.
        m_device->EndScene();
    }
}

TEST_F(GraphicsDeviceTest, LightsInWorldSpaceFollowTheView)
{
    // A view turned half round: a light shining along +z in the world
    // shines at the viewer's back, so only the global ambient remains.
    m_device->SetRenderState(RenderState::CullMode, CullNone);
    // With no global ambient and the material's other colours left at their defaults, an unlit
    // surface reads black.
    m_device->SetRenderState(RenderState::Ambient, 0);
    m_device->SetTextureStageState(0, StageState::ColorOp, TopSelectArg2);
    Material m;
    m.diffuse = {1, 1, 1, 1};
    m_device->SetMaterial(m);
    m_device->SetLight(0, Directional({0, 0, 1}, {1, 1, 1, 1}));
    m_device->LightEnable(0, true);
    Begin();
    LitQuad(0xffffffff);
    // Identity view: light (0, 0, 1) meets normal (0, 0, −1) head-on, and white material with
    // white diffuse gives full white.
    EXPECT_EQ(ReadPixel(32, 32), 0xffffffffu);
    // The world turn and the view turn cancel, so the quad sits where it did and still faces the
    // camera. The view turn alone takes the light to (0, 0, −1) in view space, so N·L = −1 and no
    // diffuse remains.
    m_device->SetTransform(TransformType::View, MatrixRotationY(3.14159265f));
    m_device->SetTransform(TransformType::World, MatrixRotationY(3.14159265f));
    LitQuad(0xffffffff);
    EXPECT_PRED3(ColorNear, ReadPixel(32, 32), 0xff000000u, 1);
}

TEST_F(GraphicsDeviceTest, UnlitVerticesKeepTheirColoursAndSpecularAdds)
{
    m_device->SetRenderState(RenderState::Lighting, 0);
    m_device->SetRenderState(RenderState::CullMode, CullNone);
    m_device->SetTextureStageState(0, StageState::ColorOp, TopSelectArg2);
    Begin();
    LitQuad(0xff204080, 0xff101010);
    // Lighting off: the vertex diffuse reaches the pixel as it is, and specular is ignored while
    // SpecularEnable is 0.
    EXPECT_PRED3(ColorNear, ReadPixel(32, 32), 0xff204080u, 1);
    m_device->SetRenderState(RenderState::SpecularEnable, 1);
    LitQuad(0xff204080, 0xff101010);
    // Specular adds per channel: 0x20 + 0x10 = 0x30, 0x40 + 0x10 = 0x50, 0x80 + 0x10 = 0x90.
    EXPECT_PRED3(ColorNear, ReadPixel(32, 32), 0xff305090u, 1);
}

// --- Texture stages ------------------------------------------------------------------

struct StageCase {
    // One stage-0 colour operation with its two colour arguments.
    std::uint32_t op, arg1, arg2;
};

TEST_F(GraphicsDeviceTest, EachColourOperationMatchesItsFormula)
{
    // Each source has different values per channel, so a mix-up of arguments or channels changes
    // the expected colour.
    const Color tex = 0x80c04020, diffuse = 0x40608090, factor = 0xc0306090, specular = 0xff202020;
    Texture* texture = SolidTexture(tex);
    m_device->SetTexture(0, texture);
    m_device->SetRenderState(RenderState::TextureFactor, factor);
    m_device->SetRenderState(RenderState::SpecularEnable, 0);
    // Resolves a stage argument to 0–1 for one channel the way the device should, applying alpha
    // replication and then complement.
    auto value = [&](std::uint32_t arg, int shift) {
        Color c = arg == TaTexture ? tex : arg == TaTFactor ? factor : arg == TaSpecular ? specular : diffuse;
        // Masking with TaSelectMask removes the modifier flags, so TaTexture | TaComplement still
        // selects the texture.
        const std::uint32_t sel = arg & TaSelectMask;
        c = sel == TaTexture ? tex : sel == TaTFactor ? factor : sel == TaSpecular ? specular : diffuse;
        // Alpha replication reads bits 24–31 for every channel, e.g. TaTFactor | TaAlphaReplicate
        // gives 0xc0 / 255 ≈ 0.753 for red, green and blue.
        float v = Channel(c, (arg & TaAlphaReplicate) ? 24 : shift);
        if (arg & TaComplement) v = 1 - v;
        return v;
    };
    const StageCase cases[] = {
        {TopSelectArg1, TaTexture, TaDiffuse},       {TopSelectArg2, TaTexture, TaDiffuse},
        {TopModulate, TaTexture, TaDiffuse},         {TopModulate2x, TaTexture, TaDiffuse},
        {TopModulate4x, TaTexture, TaTFactor},       {TopAdd, TaTexture, TaDiffuse},
        {TopAddSigned, TaTexture, TaDiffuse},        {TopAddSigned2x, TaTexture, TaDiffuse},
        {TopSubtract, TaTexture, TaDiffuse},         {TopAddSmooth, TaTexture, TaDiffuse},
        {TopBlendDiffuseAlpha, TaTexture, TaTFactor}, {TopBlendTextureAlpha, TaTexture, TaDiffuse},
        {TopBlendFactorAlpha, TaTexture, TaDiffuse}, {TopBlendCurrentAlpha, TaTexture, TaTFactor},
        {TopSelectArg1, TaTexture | TaComplement, TaDiffuse},
        {TopSelectArg1, TaTFactor | TaAlphaReplicate, TaDiffuse},
        {TopModulate, TaSpecular, TaTFactor},
    };
    // The current colour entering stage 0 is the vertex diffuse, so TopBlendCurrentAlpha mixes by
    // da just as TopBlendDiffuseAlpha does.
    const float da = Channel(diffuse, 24), ta = Channel(tex, 24), fa = Channel(factor, 24);
    for (const StageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " args " << c.arg1 << ", " << c.arg2);
        m_device->SetTextureStageState(0, StageState::ColorOp, c.op);
        m_device->SetTextureStageState(0, StageState::ColorArg1, c.arg1);
        m_device->SetTextureStageState(0, StageState::ColorArg2, c.arg2);
        // The alpha path selects the diffuse alpha in every case, so the expected alpha is always
        // da.
        m_device->SetTextureStageState(0, StageState::AlphaOp, TopSelectArg1);
        m_device->SetTextureStageState(0, StageState::AlphaArg1, TaDiffuse);
        float rgb[3];
        for (int i = 0; i < 3; ++i) {
            // i = 0, 1, 2 gives shifts 16, 8, 0: red, green, blue.
            const int shift = 16 - 8 * i;
            const float a = value(c.arg1, shift), b = value(c.arg2, shift);
            float r = 0;
            switch (c.op) {
            case TopSelectArg1: r = a; break;
            case TopSelectArg2: r = b; break;
            // Red for texture × diffuse: 0xc0 / 255 × 0x60 / 255 ≈ 0.753 × 0.376 ≈ 0.283.
            case TopModulate: r = a * b; break;
            case TopModulate2x: r = 2 * a * b; break;
            case TopModulate4x: r = 4 * a * b; break;
            case TopAdd: r = a + b; break;
            case TopAddSigned: r = a + b - 0.5f; break;
            case TopAddSigned2x: r = 2 * (a + b - 0.5f); break;
            case TopSubtract: r = a - b; break;
            case TopAddSmooth: r = a + b - a * b; break;
            case TopBlendDiffuseAlpha: r = a * da + b * (1 - da); break;
            case TopBlendTextureAlpha: r = a * ta + b * (1 - ta); break;
            case TopBlendFactorAlpha: r = a * fa + b * (1 - fa); break;
            case TopBlendCurrentAlpha: r = a * da + b * (1 - da); break;
            }
            rgb[i] = r;
        }
        Begin();
        // The vertex colour is diffuse, which is the TaDiffuse input every case expects.
        FullScreen(diffuse);
        // Specular comes from the screen vertex's missing specular: black.
        Color expected = ToColor(rgb[0], rgb[1], rgb[2], da);
        // The only case with TaSpecular as first argument is modulate with the factor, and black
        // times anything is black.
        if (c.arg1 == TaSpecular) expected = ToColor(0, 0, 0, da);
        // Pixel (20, 20) is well inside the full-screen quad; two levels of tolerance cover
        // rounding.
        EXPECT_PRED3(ColorNear, ReadPixel(20, 20), expected, 2) << std::hex << ReadPixel(20, 20);
        m_device->EndScene();
    }
    // The texture stays bound to stage 0 after release.
    texture->Release();
}

TEST_F(GraphicsDeviceTest, AlphaOperationsAndChainedStages)
{
    // Alpha 0x80, red 0xff, green 0x80, blue 0x00.
    Texture* texture = SolidTexture(0x80ff8000);
    m_device->SetTexture(0, texture);
    m_device->SetRenderState(RenderState::TextureFactor, 0x40102030);
    // Stage 0: texture × diffuse, alpha texture × diffuse; stage 1: + factor,
    // alpha from the factor.
    m_device->SetTextureStageState(0, StageState::AlphaOp, TopModulate);
    // Stage 0 keeps its colour operation and first arguments as the fixture leaves them, and only
    // its second arguments are pointed at diffuse.
    m_device->SetTextureStageState(0, StageState::AlphaArg2, TaDiffuse);
    m_device->SetTextureStageState(0, StageState::ColorArg2, TaDiffuse);
    m_device->SetTextureStageState(1, StageState::ColorOp, TopAdd);
    m_device->SetTextureStageState(1, StageState::ColorArg1, TaCurrent);
    m_device->SetTextureStageState(1, StageState::ColorArg2, TaTFactor);
    m_device->SetTextureStageState(1, StageState::AlphaOp, TopSelectArg1);
    m_device->SetTextureStageState(1, StageState::AlphaArg1, TaTFactor);
    Begin();
    FullScreen(0x80808080);
    // Vertex colour 0x80 per channel is this fraction, so stage 0's modulate halves each texture
    // channel.
    const float half = 128 / 255.0f;
    // Red 1 × half + 0x10, green 128 / 255 × half + 0x20, blue 0 + 0x30, alpha taken from the
    // factor's 0x40.
    EXPECT_PRED3(ColorNear, ReadPixel(5, 5),
                 ToColor(1.0f * half + 0x10 / 255.0f, (128 / 255.0f) * half + 0x20 / 255.0f, 0x30 / 255.0f,
                         0x40 / 255.0f),
                 2);
    // A disabled alpha operation passes the current alpha through.
    m_device->SetTextureStageState(1, StageState::AlphaOp, TopDisable);
    FullScreen(0x80808080);
    // Stage 0's alpha is texture alpha × diffuse alpha = half × half, and 255 × 0.252 ≈ 64.
    EXPECT_PRED3(ColorNear, ReadPixel(5, 5) >> 24, static_cast<Color>(std::lround(255 * half * half)), 2);
    // A disabled colour operation ends the cascade.
    m_device->SetTextureStageState(0, StageState::ColorOp, TopDisable);
    FullScreen(0x80112233);
    EXPECT_PRED3(ColorNear, ReadPixel(5, 5), 0x80112233u, 1);
    texture->Release();
}

TEST_F(GraphicsDeviceTest, SamplersFilterAndAddress)
{
    // A 2 × 2 texture: red, green on top; blue, white below.
    Texture* t = nullptr;
    ASSERT_EQ(m_device->CreateTexture(2, 2, 1, 0, FmtA8R8G8B8, PoolManaged, &t), Ok);
    LockedRect lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), Ok);
    // Row 0 can be written directly from bits; row 1 needs the pitch offset below.
    Color* rows = static_cast<Color*>(lr.bits);
    rows[0] = 0xffff0000;
    rows[1] = 0xff00ff00;
    reinterpret_cast<Color*>(static_cast<char*>(lr.bits) + lr.pitch)[0] = 0xff0000ff;
    reinterpret_cast<Color*>(static_cast<char*>(lr.bits) + lr.pitch)[1] = 0xffffffff;
    ASSERT_EQ(t->UnlockRect(0), Ok);
    m_device->SetTexture(0, t);
    m_device->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    Begin();
    // Point sampling: v = 0 is the image's top.
    FullScreen(0xffffffff);
    // Under point sampling each quadrant of the screen shows one texel: red top left, green top
    // right, blue bottom left.
    EXPECT_EQ(ReadPixel(5, 5), 0xffff0000u);
    EXPECT_EQ(ReadPixel(60, 5), 0xff00ff00u);
    EXPECT_EQ(ReadPixel(5, 60), 0xff0000ffu);
    // Wrap repeats the image; clamp stretches its last texels.
    ScreenQuad(0, 0, Size, Size, 0xffffffff, 0.5f, 2, 2);
    // Wrap keeps the fraction 0.27, which falls in texel 0: red.
    EXPECT_EQ(ReadPixel(40, 5), 0xffff0000u);
    m_device->SetSamplerState(0, SamplerState::AddressU, AddressClamp);
    m_device->SetSamplerState(0, SamplerState::AddressV, AddressClamp);
    ScreenQuad(0, 0, Size, Size, 0xffffffff, 0.5f, 2, 2);
    // Clamp pins u ≈ 1.27 to the last column, giving green on the top row and white at the bottom
    // right.
    EXPECT_EQ(ReadPixel(40, 5), 0xff00ff00u);
    EXPECT_EQ(ReadPixel(60, 60), 0xffffffffu);
    // Linear filtering blends at the texels' shared corner.
    m_device->SetSamplerState(0, SamplerState::MagFilter, FilterLinear);
    m_device->SetSamplerState(0, SamplerState::MinFilter, FilterLinear);
    ScreenQuad(0, 0, 2, 2, 0xffffffff, 0.5f, 1, 1);
    FullScreen(0xffffffff);
    // Near the centre all four texels mix about equally: (red + green + blue + white) / 4 = 0.5
    // per channel. Pixel 31 sits a little off the exact centre, hence the wide tolerance of 12.
    EXPECT_PRED3(ColorNear, ReadPixel(31, 31), ToColor(0.5f, 0.5f, 0.5f, 1), 12);
    // A maximum anisotropy below 1 applies as 1; the value is kept as set.
    EXPECT_EQ(m_device->SetSamplerState(0, SamplerState::MaxAnisotropy, 0), Ok);
    m_device->SetSamplerState(0, SamplerState::MinFilter, FilterAnisotropic);
    FullScreen(0xffffffff);
    EXPECT_EQ(m_device->GetSamplerState(0, SamplerState::MaxAnisotropy), 0u);
    // The texture stays bound to stage 0 after release.
    t->Release();
}

// --- Output merger --------------------------------------------------------------------

struct BlendCase {
    std::uint32_t src, dst, op;
};

TEST_F(GraphicsDeviceTest, BlendsWithEachFactorAndOperation)
{
    // Source alpha 0x80 gives a factor near 0.5, and the two colours differ in every channel, so
    // each factor changes the result.
    const Color background = 0xff406080, source = 0x80c08040;
    m_device->SetTextureStageState(0, StageState::ColorOp, TopSelectArg2);
    m_device->SetTextureStageState(0, StageState::AlphaOp, TopSelectArg2);
    const BlendCase cases[] = {
        {BlendSrcAlpha, BlendInvSrcAlpha, BlendOpAdd}, {BlendOne, BlendOne, BlendOpAdd},
        {BlendZero, BlendSrcColor, BlendOpAdd},       {BlendDestColor, BlendZero, BlendOpAdd},
        {BlendOne, BlendOne, BlendOpRevSubtract},     {BlendOne, BlendOne, BlendOpSubtract},
        {BlendOne, BlendOne, BlendOpMin},             {BlendOne, BlendOne, BlendOpMax},
        {BlendInvDestColor, BlendOne, BlendOpAdd},
    };
    // Returns the blend factor for one channel; s is the source channel, d the destination
    // channel, sa the source alpha.
    auto factor = [](std::uint32_t f, float s, float d, float sa) {
        switch (f) {
        case BlendZero: return 0.0f;
        case BlendOne: return 1.0f;
        case BlendSrcColor: return s;
        case BlendSrcAlpha: return sa;
        case BlendInvSrcAlpha: return 1 - sa;
        case BlendDestColor: return d;
        case BlendInvDestColor: return 1 - d;
        default: return 0.0f;
        }
    };
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.src << " " << c.dst << " " << c.op);
        m_device->SetRenderState(RenderState::SrcBlend, c.src);
        m_device->SetRenderState(RenderState::DestBlend, c.dst);
        m_device->SetRenderState(RenderState::BlendOp, c.op);
        float rgb[3];
        const float sa = Channel(source, 24);
        for (int i = 0; i < 3; ++i) {
            const float s = Channel(source, 16 - 8 * i), d = Channel(background, 16 - 8 * i);
            // Src-alpha / inv-src-alpha, red: 0.753 × 0.502 + 0.251 × 0.498 ≈ 0.503.
            const float fs = s * factor(c.src, s, d, sa), fd = d * factor(c.dst, s, d, sa);
            rgb[i] = c.op == BlendOpAdd ? fs + fd
                   : c.op == BlendOpSubtract ? fs - fd
                   : c.op == BlendOpRevSubtract ? fd - fs
                   : c.op == BlendOpMin ? std::min(s, d)
                                        : std::max(s, d);
        }
        Begin(background);
        FullScreen(source);
        // Alpha is forced opaque because only the colour channels are checked; the blended alpha
        // is not computed here.
        EXPECT_PRED3(ColorNear, ReadPixel(7, 7) | 0xff000000u, ToColor(rgb[0], rgb[1], rgb[2], 1), 2)
            << std::hex << ReadPixel(7, 7);
        m_device->EndScene();
    }
}

TEST_F(GraphicsDeviceTest, AlphaTestComparesWithTheReference)
{
    // Sends the vertex alpha through, so the alpha test sees exactly c.alpha.
    m_device->SetTextureStageState(0, StageState::AlphaOp, TopSelectArg2);
    m_device->SetRenderState(RenderState::AlphaTestEnable, 1);
    // Every case compares against 0x80, so 0x7f, 0x80 and 0x81 test the boundaries of each
    // comparison.
    m_device->SetRenderState(RenderState::AlphaRef, 0x80);
    struct Case {
        std::uint32_t func;
        unsigned alpha;
        bool drawn;
    };
    const Case cases[] = {
        {CmpGreater, 0x80, false}, {CmpGreater, 0x81, true},  {CmpGreaterEqual, 0x80, true},
        {CmpLess, 0x7f, true},     {CmpLess, 0x80, false},    {CmpEqual, 0x80, true},
        {CmpNotEqual, 0x80, false}, {CmpNever, 0xff, false},  {CmpAlways, 0x00, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "func " << c.func << " alpha " << c.alpha);
        m_device->SetRenderState(RenderState::AlphaFunc, c.func);
        Begin();
        FullScreen(ColorArgb(c.alpha, 255, 255, 255));
        // The vertex colour is white and the clear is black, so any non-zero RGB means the quad
        // passed the test.
        EXPECT_EQ((ReadPixel(3, 3) & 0xffffff) != 0, c.drawn);
        m_device->EndScene();
    }
}

TEST_F(GraphicsDeviceTest, CullsByScreenWindingClockwiseBeingFront)
{
    // Clockwise on screen: top left, top right, bottom left.
    const ScreenVertex cw[3] = {{0, 0, 0.5f, 1, 0xffffffff, 0, 0},
                                {60, 0, 0.5f, 1, 0xffffffff, 0, 0},
                                {0, 60, 0.5f, 1, 0xffffffff, 0, 0}};
    // Swapping the last two vertices reverses the winding while covering the same pixels.
    const ScreenVertex ccw[3] = {cw[0], cw[2], cw[1]};
    // Without texture coordinates in the format, the sizeof stride still steps over the unused u
    // and v.
    m_device->SetFvf(FvfXyzRhw | FvfDiffuse);
    struct Case {
        std::uint32_t mode;
        bool cwDrawn, ccwDrawn;
    };
    // CullCCW removes counter-clockwise triangles, so the clockwise one is drawn, and the reverse
    // holds for CullCW.
    const Case cases[] = {{CullCCW, true, false}, {CullCW, false, true}, {CullNone, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        m_device->SetRenderState(RenderState::CullMode, c.mode);
        Begin();
        m_device->DrawPrimitiveUP(PrimTriangleList, 1, cw, sizeof(ScreenVertex));
        EXPECT_EQ(ReadPixel(10, 10) == 0xffffffffu, c.cwDrawn);
        // The second Begin clears, so the counter-clockwise result is not hidden by the clockwise
        // draw.
        Begin();
        m_device->DrawPrimitiveUP(PrimTriangleList, 1, ccw, sizeof(ScreenVertex));
        EXPECT_EQ(ReadPixel(10, 10) == 0xffffffffu, c.ccwDrawn);
        m_device->EndScene();
    }
}

TEST_F(GraphicsDeviceTest, DepthTestsWritesAndClipsZeroToOne)
{
    m_device->SetTextureStageState(0, StageState::ColorOp, TopSelectArg2);
    Begin();
    FullScreen(0xffff0000, 0.3f);
    // Under the default depth test, green at 0.6 lies behind red at 0.3 and is rejected.
    FullScreen(0xff00ff00, 0.6f);
    EXPECT_EQ(ReadPixel(5, 5), 0xffff0000u);
    m_device->SetRenderState(RenderState::ZFunc, CmpGreater);
    // Greater passes 0.6 > 0.3 and writes 0.6 as the new depth.
    FullScreen(0xff0000ff, 0.6f);
    EXPECT_EQ(ReadPixel(5, 5), 0xff0000ffu);
    m_device->SetRenderState(RenderState::ZFunc, CmpLessEqual);
    m_device->SetRenderState(RenderState::ZWriteEnable, 0);
    FullScreen(0xffffff00, 0.1f);
    // With depth writes off, depth stays 0.6, so cyan at 0.2 still passes; had yellow written 0.1,
    // cyan would have failed.
    FullScreen(0xff00ffff, 0.2f);
    EXPECT_EQ(ReadPixel(5, 5), 0xff00ffffu);
    m_device->SetRenderState(RenderState::ZEnable, 0);
    // With the depth test off, 0.9 draws even though it is farther than anything before it.
    FullScreen(0xffff00ff, 0.9f);
    EXPECT_EQ(ReadPixel(5, 5), 0xffff00ffu);

    // Through a perspective lens with near 1 and far 10, only depths inside
    // are drawn, and a nearer surface hides a farther one.
    m_device->SetRenderState(RenderState::ZEnable, 1);
    m_device->SetRenderState(RenderState::ZWriteEnable, 1);
    m_device->SetRenderState(RenderState::Lighting, 0);
    m_device->SetRenderState(RenderState::CullMode, CullNone);
    // A 1-radian field of view with aspect 1, near 1 and far 10.
    m_device->SetTransform(TransformType::Projection, MatrixPerspectiveFovLH(1.0f, 1.0f, 1.0f, 10.0f));
    auto quadAt = [&](float z, Color color) {
        // Corners at ±z and depth z keep x / z = 1, beyond tan(0.5) ≈ 0.55, so at any depth the
        // quad fills the view and only clipping decides whether the centre is drawn.
        const LitVertex v[4] = {{-z, z, z, 0, 0, 0, color, 0, 0, 0, 0, 0},
                                {z, z, z, 0, 0, 0, color, 0, 0, 0, 0, 0},
                                {-z, -z, z, 0, 0, 0, color, 0, 0, 0, 0, 0},
                                {z, -z, z, 0, 0, 0, color, 0, 0, 0, 0, 0}};
        m_device->SetFvf(kLitFvf);
        m_device->DrawPrimitiveUP(PrimTriangleStrip, 2, v, sizeof(LitVertex));
    };
    struct Case {
        float z;
        bool drawn;
    };
    // 0.5 is in front of the near plane and 10.5 beyond the far plane; both are clipped, while 1.5
    // and 9.5 are drawn.
    for (const Case& c : {Case{0.5f, false}, Case{1.5f, true}, Case{9.5f, true}, Case{10.5f, false}}) {
        SCOPED_TRACE(c.z);
        Begin();
        quadAt(c.z, 0xffffffff);
        EXPECT_EQ(ReadPixel(32, 32) == 0xffffffffu, c.drawn);
    }
    Begin();
    quadAt(3, 0xffff0000);
    // Green at 6 is behind red at 3 and fails the depth test.
    quadAt(6, 0xff00ff00);
    EXPECT_EQ(ReadPixel(32, 32), 0xffff0000u);
}

TEST_F(GraphicsDeviceTest, ColourWriteMaskAndViewportLimitDrawingAndClearing)
{
    m_device->SetTextureStageState(0, StageState::ColorOp, TopSelectArg2);
    Begin(0xff000000);
    m_device->SetRenderState(RenderState::ColorWriteEnable, ColorWriteRed | ColorWriteAlpha);
    FullScreen(0xffffffff);
    // Only red and alpha are written over the black clear, so white becomes 0xffff0000.
    EXPECT_EQ(ReadPixel(5, 5), 0xffff0000u);
    // 0xf enables all four channels again, so later draws write fully.
    m_device->SetRenderState(RenderState::ColorWriteEnable, 0xf);
    // A 16 × 16 viewport at (16, 16); the clear below is limited to it, and (5, 5) keeps the
    // earlier red.
    Viewport vp{16, 16, 16, 16, 0, 1};
    m_device->SetViewport(vp);
    m_device->Clear(ClearTarget, 0xff0000ff, 1);
    EXPECT_EQ(ReadPixel(20, 20), 0xff0000ffu);
    EXPECT_EQ(ReadPixel(5, 5), 0xffff0000u);
    // A pre-transformed quad at screen (18, 18) lands there in the viewport too.
    ScreenQuad(18, 18, 20, 20, 0xff00ff00);
    EXPECT_EQ(ReadPixel(18, 18), 0xff00ff00u);
    // The quad covers pixels 18–19 only, so (20, 20) keeps the viewport's blue clear.
    EXPECT_EQ(ReadPixel(20, 20), 0xff0000ffu);
}

// --- Buffers, targets, textures ---------------------------------------------------------

TEST_F(GraphicsDeviceTest, DrawsIndexedTrianglesFromLockedBuffers)
{
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    // Eight ScreenVertex records of 28 bytes, and twelve 16-bit indices: two copies of a six-index
    // quad.
    ASSERT_EQ(m_device->CreateVertexBuffer(8 * 28, UsageDynamic | UsageWriteOnly, kScreenFvf, PoolDefault, &vb), Ok);
    ASSERT_EQ(m_device->CreateIndexBuffer(12 * 2, UsageDynamic | UsageWriteOnly, FmtIndex16, PoolDefault, &ib), Ok);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, LockDiscard | LockNoSysLock), Ok);
    auto* v = static_cast<ScreenVertex*>(data);
    // Quad A at vertices 0..3 (left half), quad B at 4..7 (right half).
    const float xs[2][2] = {{-0.5f, 31.5f}, {31.5f, 63.5f}};
    const Color colors[2] = {0xffff0000, 0xff0000ff};
    for (int q = 0; q < 2; ++q) {
        v[q * 4 + 0] = {xs[q][0], -0.5f, 0.5f, 1, colors[q], 0, 0};
        v[q * 4 + 1] = {xs[q][1], -0.5f, 0.5f, 1, colors[q], 0, 0};
        v[q * 4 + 2] = {xs[q][0], 63.5f, 0.5f, 1, colors[q], 0, 0};
        v[q * 4 + 3] = {xs[q][1], 63.5f, 0.5f, 1, colors[q], 0, 0};
    }
    ASSERT_EQ(vb->Unlock(), Ok);
    ASSERT_EQ(ib->Lock(0, 0, &data, LockDiscard), Ok);
    // Two triangles sharing the edge 1–2; the indices are relative, so a base vertex chooses which
    // quad they reach.
    const std::uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    std::copy(quad, quad + 6, static_cast<std::uint16_t*>(data));
    // The second copy at index 6 gives the start-index case the same relative indices.
    std::copy(quad, quad + 6, static_cast<std::uint16_t*>(data) + 6);
    ASSERT_EQ(ib->Unlock(), Ok);
    m_device->SetTextureStageState(0, StageState::ColorOp, TopSelectArg2);
    m_device->SetFvf(kScreenFvf);
    m_device->SetStreamSource(vb, 0, sizeof(ScreenVertex));
    m_device->SetIndices(ib);
    Begin();
    // The second quad through a base vertex of 4 and a start index of 6.
    ASSERT_EQ(m_device->DrawIndexedPrimitive(PrimTriangleList, 4, 0, 4, 6, 2), Ok);
    EXPECT_EQ(ReadPixel(10, 10), 0xff000000u);
    EXPECT_EQ(ReadPixel(50, 10), 0xff0000ffu);
    ASSERT_EQ(m_device->DrawIndexedPrimitive(PrimTriangleList, 0, 0, 4, 0, 2), Ok);
    EXPECT_EQ(ReadPixel(10, 10), 0xffff0000u);
    // Out of the buffers' bounds, or while locked: refused.
    EXPECT_EQ(m_device->DrawIndexedPrimitive(PrimTriangleList, 0, 0, 4, 6, 3), ErrInvalidCall);
    ASSERT_EQ(vb->Lock(0, 0, &data, LockDiscard), Ok);
    // Drawing while the vertex buffer is locked must fail.
    EXPECT_EQ(m_device->DrawPrimitive(PrimTriangleList, 0, 1), ErrInvalidCall);
    // A second lock of a buffer already locked is refused as well.
    EXPECT_EQ(vb->Lock(0, 0, &data, 0), ErrInvalidCall);
    vb->Unlock();
    // Unbinding before release leaves the device holding no stream or index buffer.
    m_device->SetStreamSource(nullptr, 0, 0);
    m_device->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

TEST_F(GraphicsDeviceTest, RenderTargetsResetTheViewportAndCopyWithStretch)
{
    Texture* target = nullptr;
    // A 16 × 16 render-target texture in the default pool.
    ASSERT_EQ(m_device->CreateTexture(16, 16, 1, UsageRenderTarget, FmtA8R8G8B8, PoolDefault, &target), Ok);
    Surface* surface = nullptr;
    Surface* back = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &surface), Ok);
    ASSERT_EQ(m_device->GetBackBuffer(&back), Ok);
    m_device->SetTextureStageState(0, StageState::ColorOp, TopSelectArg2);
    Begin(0xff000000);
    ASSERT_EQ(m_device->SetRenderTarget(0, surface), Ok);
    // Setting a render target sizes the viewport to that target.
    const Viewport vp = m_device->GetViewport();
    EXPECT_EQ(vp.width, 16u);
    EXPECT_EQ(vp.height, 16u);
    // The depth surface is unbound while drawing into the 16 × 16 target.
    m_device->SetDepthStencilSurface(nullptr);
    m_device->Clear(ClearTarget, 0xff00ff00, 1);
    ScreenQuad(0, 0, 16, 8, 0xffff0000);  // top half red
    // Back to the back buffer: the whole of it is the viewport again.
    ASSERT_EQ(m_device->SetRenderTarget(0, back), Ok);
    EXPECT_EQ(m_device->GetViewport().width, static_cast<std::uint32_t>(Size));
    // Stretched copy into the back buffer's left half.
    const Rect dest{0, 0, 32, 32};
    // A null source rectangle copies the whole 16 × 16 target into the 32 × 32 destination,
    // doubling it: rows 0–15 red, rows 16–31 green.
    ASSERT_EQ(m_device->StretchRect(surface, nullptr, back, &dest, FilterLinear), Ok);
    EXPECT_EQ(ReadPixel(10, 4), 0xffff0000u);
    EXPECT_EQ(ReadPixel(10, 28), 0xff00ff00u);
    // Outside the destination rectangle the back buffer keeps Begin's black clear.
    EXPECT_EQ(ReadPixel(40, 28), 0xff000000u);
    // Sampled as a texture, the target's top is v = 0.
    m_device->SetTexture(0, target);
    m_device->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    FullScreen(0xffffffff);
    // The full-screen quad samples the target with v running top to bottom: red in the top half,
    // green in the bottom half.
    EXPECT_EQ(ReadPixel(32, 5), 0xffff0000u);
    EXPECT_EQ(ReadPixel(32, 60), 0xff00ff00u);
    // The texture is unbound before its surface references and the texture itself are released.
    m_device->SetTexture(0, nullptr);
    surface->Release();
    back->Release();
    target->Release();
}

TEST_F(GraphicsDeviceTest, TexturesOfEachFormatSampleToTheirColours)
{
    m_device->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    m_device->SetTextureStageState(0, StageState::AlphaOp, TopSelectArg1);
    struct Case {
        Format format;
        // Compressed formats hold one 4 × 4 block; other formats hold 16 texels, written as
        // little-endian bytes.
        std::vector<std::uint8_t> level0;  // one 4 × 4 block or 4 × 4 pixels
        Color expected;
    };
    // Repeats a 16-bit texel 16 times, low byte first.
    auto pixels16 = [](std::uint16_t v) {
        std::vector<std::uint8_t> out;
        for (int i = 0; i < 16; ++i) out.insert(out.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
        return out;
    };
    // Repeats a 32-bit texel 16 times, low byte first.
    auto pixels32 = [](Color v) {
        std::vector<std::uint8_t> out;
        for (int i = 0; i < 16; ++i)
            out.insert(out.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)});
        return out;
    };
    const Case cases[] = {
        {FmtA8R8G8B8, pixels32(0x80112233), 0x80112233},
        {FmtX8R8G8B8, pixels32(0x00112233), 0xff112233},
        {FmtR5G6B5, pixels16(0xf800), 0xffff0000},
        {FmtA1R5G5B5, pixels16(0x03e0), 0x0000ff00},
        // DXT1: colour 0 pure red (0xf800), colour 1 pure blue, every texel index 0.
        {FmtDxt1, {0x00, 0xf8, 0x1f, 0x00, 0, 0, 0, 0}, 0xffff0000},
        // Every texel index 1: blue.
        {FmtDxt1, {0x00, 0xf8, 0x1f, 0x00, 0x55, 0x55, 0x55, 0x55}, 0xff0000ff},
        // DXT3: explicit alpha 0x8 (of 15) everywhere, colour green.
        {FmtDxt3, {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0xe0, 0x07, 0xe0, 0x07, 0, 0, 0, 0}, 0x8800ff00},
        // DXT5: alpha endpoints 0xff and 0x00, every index 1 (alpha 0), colour white.
        {FmtDxt5, {0xff, 0x00, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0}, 0x00ffffff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Texture* t = nullptr;
        // A level count of 0 requests the full chain: 4 × 4, 2 × 2 and 1 × 1, three levels in all.
        ASSERT_EQ(m_device->CreateTexture(4, 4, 0, 0, c.format, PoolManaged, &t), Ok);
        EXPECT_EQ(t->GetLevelCount(), 3u);
        LockedRect lr;
        ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), Ok);
        // For every format the test's byte count must equal pitch × rows; the ASSERT catches a
        // case table that disagrees with the format's sizing.
        const std::uint32_t rowBytes = Texture::LevelPitch(c.format, 4);
        const std::uint32_t rows = Texture::LevelRows(c.format, 4);
        ASSERT_EQ(rowBytes * rows, c.level0.size());
        for (std::uint32_t r = 0; r < rows; ++r)
            std::copy_n(c.level0.data() + r * rowBytes, rowBytes, static_cast<std::uint8_t*>(lr.bits) + r * lr.pitch);
        ASSERT_EQ(t->UnlockRect(0), Ok);
        SurfaceDesc desc;
        // Level 2 of the 4 × 4 chain is 1 × 1.
        ASSERT_EQ(t->GetLevelDesc(2, &desc), Ok);
        EXPECT_EQ(desc.width, 1u);
        m_device->SetTexture(0, t);
        // Clearing to 0, transparent black, keeps the clear from being mistaken for a sampled
        // colour, including the zero-alpha cases.
        Begin(0);
        FullScreen(0xffffffff);
        EXPECT_PRED3(ColorNear, ReadPixel(30, 30), c.expected, 2) << std::hex << ReadPixel(30, 30);
        m_device->SetTexture(0, nullptr);
        t->Release();
    }
    Texture* t = nullptr;
    // A zero width is refused.
    EXPECT_EQ(m_device->CreateTexture(0, 4, 1, 0, FmtA8R8G8B8, PoolManaged, &t), ErrInvalidCall);
    // A width of 1 << 20 = 1,048,576 is refused as well.
    EXPECT_EQ(m_device->CreateTexture(1u << 20, 4, 1, 0, FmtA8R8G8B8, PoolManaged, &t), ErrInvalidCall);
}

TEST_F(GraphicsDeviceTest, OneProgramPerDistinctStateCombination)
{
    Begin();
    FullScreen(0xffffffff);
    // The count after the first draw is the baseline; later draws must add at most one program.
    const std::size_t first = m_device->GetProgramCount();
    FullScreen(0xff00ff00);
    // A different vertex colour reuses the same program.
    EXPECT_EQ(m_device->GetProgramCount(), first);
    m_device->SetRenderState(RenderState::AlphaTestEnable, 1);
    FullScreen(0xffffffff);
    // Turning on the alpha test changes the program and adds exactly one.
    EXPECT_EQ(m_device->GetProgramCount(), first + 1);
    m_device->SetRenderState(RenderState::AlphaTestEnable, 0);
    // States that do not shape the program share it.
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    m_device->SetRenderState(RenderState::DitherEnable, 1);
    FullScreen(0xffffffff);
    // With the alpha test off again the first program is reused, and blending and dithering add
    // none.
    EXPECT_EQ(m_device->GetProgramCount(), first + 1);
}

TEST_F(GraphicsDeviceTest, UserProgramReplacesTheFragmentHalf)
{
    ShaderProgram* p = nullptr;
    // The shader swaps the diffuse channels to bgr, so red vertex colour becomes blue.
    ASSERT_EQ(m_device->CreateProgram(nullptr, "void main() { o_color = vec4(v_diffuse.bgr, 1.0); }", &p), Ok);
    m_device->SetProgram(p);
    Begin();
    FullScreen(0xffff0000);
    EXPECT_EQ(ReadPixel(5, 5), 0xff0000ffu);
    // With the program removed, the fixed-function path is back and the red vertex colour passes
    // through unchanged.
    m_device->SetProgram(nullptr);
    m_device->SetTextureStageState(0, StageState::ColorOp, TopSelectArg2);
    FullScreen(0xffff0000);
    EXPECT_EQ(ReadPixel(5, 5), 0xffff0000u);
    p->Release();
}

TEST_F(GraphicsDeviceTest, ResetRefusesWhileDefaultPoolResourcesLiveThenRestoresDefaults)
{
    VertexBuffer* vb = nullptr;
    // A default-pool buffer kept alive blocks Reset.
    ASSERT_EQ(m_device->CreateVertexBuffer(64, UsageDynamic, 0, PoolDefault, &vb), Ok);
    Texture* managed = SolidTexture(0xff336699);
    m_device->SetRenderState(RenderState::CullMode, CullNone);
    m_device->SetRenderState(RenderState::Lighting, 0);
    // Non-default states set here must come back to their defaults after a successful Reset.
    m_device->SetSamplerState(1, SamplerState::MaxAnisotropy, 8);
    // The refused Reset leaves the device waiting for a reset: the cooperative level reports
    // not-reset and Present reports the device lost.
    EXPECT_EQ(m_device->Reset(DefaultParams()), ErrInvalidCall);
    EXPECT_EQ(m_device->TestCooperativeLevel(), ErrDeviceNotReset);
    EXPECT_EQ(m_device->Present(), ErrDeviceLost);
    vb->Release();
    // With the default-pool buffer released, Reset succeeds.
    ASSERT_EQ(m_device->Reset(DefaultParams()), Ok);
    EXPECT_EQ(m_device->TestCooperativeLevel(), Ok);
    // The defaults restored: cull CCW, lighting on, depth on, anisotropy 1, stage 0 modulate,
    // stage 1 disabled.
    EXPECT_EQ(m_device->GetRenderState(RenderState::CullMode), static_cast<std::uint32_t>(CullCCW));
    EXPECT_EQ(m_device->GetRenderState(RenderState::Lighting), 1u);
    EXPECT_EQ(m_device->GetRenderState(RenderState::ZEnable), 1u);
    EXPECT_EQ(m_device->GetSamplerState(1, SamplerState::MaxAnisotropy), 1u);
    EXPECT_EQ(m_device->GetTextureStageState(0, StageState::ColorOp), static_cast<std::uint32_t>(TopModulate));
    EXPECT_EQ(m_device->GetTextureStageState(1, StageState::ColorOp), static_cast<std::uint32_t>(TopDisable));
    // Managed resources live through it and still work.
    m_device->SetTexture(0, managed);
    Begin(0xff000000);
    FullScreen(0xffffffff);
    EXPECT_EQ(ReadPixel(5, 5), 0xff336699u);
    EXPECT_EQ(m_device->Present(), Ok);
    m_device->SetTexture(0, nullptr);
    managed->Release();
}

TEST_F(GraphicsDeviceTest, MultisampledBackBufferResolvesForReadingAndCopying)
{
    PresentParams p = DefaultParams();
    p.multiSampleType = MultisampleNonMaskable;
    p.multiSampleQuality = 1;
    // Rebuilds the fixture's device with a multisampled back buffer before anything is drawn.
    Recreate(p);
    Begin(0xff101010);
    ScreenQuad(8, 8, 24, 24, 0xffffffff);
    // ReadPixel must return resolved colours: white inside the 8–23 quad, the clear colour outside
    // it.
    EXPECT_EQ(ReadPixel(16, 16), 0xffffffffu);
    EXPECT_EQ(ReadPixel(40, 40), 0xff101010u);
    EXPECT_EQ(m_device->Present(), Ok);
}

TEST_F(GraphicsDeviceTest, FontDrawsInsideItsRectangleAndPutsStatesBack)
{
    plat::Font* font = nullptr;
    ASSERT_EQ(plat::Font::Create(m_device, 16, 700, &font), Ok);
    // Depth on and an add-signed stage 0 are set on purpose, so the test can check the font puts
    // both states back after drawing.
    m_device->SetRenderState(RenderState::ZEnable, 1);
    m_device->SetTextureStageState(0, StageState::ColorOp, TopAddSigned);
    Begin(0xff000000);
    const Rect rect{4, 4, 40, 30};
    // DrawText returns a positive value when it drew the text.
    EXPECT_GT(font->DrawText("FPS 60", -1, rect, TextLeft | TextTop, 0xffffff00), 0);
    Surface* back = nullptr;
    m_device->GetBackBuffer(&back);
    std::vector<Color> pixels;
    ASSERT_EQ(m_device->ReadPixels(back, {0, 0, Size, Size}, pixels), Ok);
    back->Release();
    int inside = 0, outside = 0;
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            // Only pixels exactly equal to the text colour are counted; any other value is
            // skipped.
            if (pixels[y * Size + x] != 0xffffff00u) continue;
            const bool in = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
            (in ? inside : outside)++;
        }
    EXPECT_GT(inside, 20);
    // No text-coloured pixel may fall outside the clipping rectangle, and at least 21 must fall
    // inside it.
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(m_device->GetRenderState(RenderState::ZEnable), 1u);
    // Drawing text must leave the caller's states as they were before the call.
    EXPECT_EQ(m_device->GetTextureStageState(0, StageState::ColorOp), static_cast<std::uint32_t>(TopAddSigned));
    font->Release();
}

TEST_F(GraphicsDeviceTest, ResourcesOutlivingTheDeviceAreReleasedSafely)
{
    Texture* t = SolidTexture(0xffffffff);
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(64, 0, 0, PoolManaged, &vb), Ok);
    m_device->SetTexture(0, t);
    // The device is released while a texture is still bound and a buffer still exists.
    m_device->Release();
    // Cleared so the fixture no longer holds the released device.
    m_device = nullptr;
    // A texture that outlives its device reports no device.
    EXPECT_EQ(t->GetDevice(), nullptr);
    // Both releases after the device is gone must complete without touching it.
    t->Release();
    vb->Release();
}

}  // namespace
