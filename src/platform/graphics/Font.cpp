/*
 * Draws short diagnostic text with the stb_easy_font glyph generator. The text is turned into
 * glyph quads, which are scaled, offset to the rectangle and clipped to it, and each quad is
 * emitted as two screen-space triangles. Drawing goes through the device in one user-memory call.
 * The font first records each render state, stage state and the FVF it is about to change, then
 * sets its own states, and afterwards writes every recorded value back. Bold is drawn as a second
 * copy shifted one pixel to the right.
 */
#include "platform/graphics/Font.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsDevice.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

namespace plat {

namespace {

// One pre-transformed vertex: a screen position with a reciprocal w and a per-vertex colour,
// matching kScreenFvf.
struct ScreenVertex {
    float x, y, z, rhw;
    Color color;
};
constexpr std::uint32_t kScreenFvf = FvfXyzRhw | FvfDiffuse;

// The states the font sets, to put back afterwards.
constexpr RenderState kStates[] = {
    RenderState::ZEnable, RenderState::AlphaBlendEnable, RenderState::SrcBlend, RenderState::DestBlend,
    RenderState::BlendOp, RenderState::AlphaTestEnable, RenderState::CullMode, RenderState::FillMode,
    RenderState::SpecularEnable, RenderState::ColorWriteEnable,
};
// Stage 0 takes its colour and alpha from the vertex colour; these four are the stage states
// changed there.
constexpr StageState kSavedStageStates[] = {StageState::ColorOp, StageState::ColorArg1, StageState::AlphaOp,
                                       StageState::AlphaArg1};

}  // namespace

Result Font::Create(GraphicsDevice* device, int height, int weight, Font** font)
{
    if (!device || !font) return ErrInvalidCall;
    // The glyphs are 12 pixels a line; whole multiples keep them crisp.
    *font = new Font(device, std::max(1, (height + 6) / 12), weight >= 700);
    return Ok;
}

int Font::DrawText(const char* text, int count, const Rect& rect, std::uint32_t format, Color color)
{
    if (!text) return 0;
    // A count of −1 or any negative count takes the whole string. Otherwise the text stops at
    // count characters or at an earlier terminator.
    std::string s = count < 0 ? std::string(text) : std::string(text, strnlen(text, static_cast<std::size_t>(count)));
    if (s.empty()) return 0;
    // The quad buffer is sized from the text length with extra room; the generator writes no more
    // than the size it is given.
    std::vector<char> quads(s.size() * 270 * 4 + 64);
    // The generator's colour bytes are taken from the colour as red, green, blue and then alpha.
    // The vertices below carry the colour argument directly.
    unsigned char rgba[4] = {static_cast<unsigned char>(color >> 16), static_cast<unsigned char>(color >> 8),
                             static_cast<unsigned char>(color), static_cast<unsigned char>(color >> 24)};
    const int quadCount = stb_easy_font_print(0, 0, s.data(), rgba, quads.data(), static_cast<int>(quads.size()));
    const float scale = static_cast<float>(m_scale);
    const bool clip = !(format & TextNoClip);
    std::vector<ScreenVertex> vertices;
    // The reserve covers six vertices per quad, doubled for the bold pass.
    vertices.reserve(static_cast<std::size_t>(quadCount) * 6 * (m_bold ? 2 : 1));
    for (int pass = 0; pass < (m_bold ? 2 : 1); ++pass) {
        for (int q = 0; q < quadCount; ++q) {
            // Each quad takes 64 bytes, four vertices of 16 bytes. Floats 0–1 are the x and y of
            // corner 0, and floats 8–9 are those of corner 2.
            const float* v = reinterpret_cast<const float*>(quads.data() + q * 64);
            // Corners 0 and 2 of a quad are opposite.
            float x0 = rect.left + v[0] * scale + pass, y0 = rect.top + v[1] * scale;
            float x1 = rect.left + v[8] * scale + pass, y1 = rect.top + v[9] * scale;
            if (clip) {
                x0 = std::max<float>(x0, rect.left);
                y0 = std::max<float>(y0, rect.top);
                x1 = std::min<float>(x1, rect.right);
                y1 = std::min<float>(y1, rect.bottom);
                // A quad that lies wholly outside the rectangle is dropped.
                if (x0 >= x1 || y0 >= y1) continue;
            }
            // Pixel centres sit on integers: the quad spans x0 − 0.5 … x1 − 0.5.
            const ScreenVertex a{x0 - 0.5f, y0 - 0.5f, 0, 1, color}, b{x1 - 0.5f, y0 - 0.5f, 0, 1, color},
                c{x1 - 0.5f, y1 - 0.5f, 0, 1, color}, d{x0 - 0.5f, y1 - 0.5f, 0, 1, color};
            // Two triangles per quad: a–b–c and a–c–d.
            vertices.insert(vertices.end(), {a, b, c, a, c, d});
        }
    }
    // The returned height is the generator's text height times the scale, even when clipping left
    // nothing to draw.
    const int drawnHeight = stb_easy_font_height(s.data()) * m_scale;
    if (vertices.empty()) return drawnHeight;

    std::uint32_t saved[std::size(kStates)];
    // Values are saved before any state changes, so the loops at the end restore the caller's
    // states exactly.
    for (std::size_t i = 0; i < std::size(kStates); ++i) saved[i] = m_device->GetRenderState(kStates[i]);
    std::uint32_t savedStage[std::size(kSavedStageStates)];
    for (std::size_t i = 0; i < std::size(kSavedStageStates); ++i)
        savedStage[i] = m_device->GetTextureStageState(0, kSavedStageStates[i]);
    // Stage 1 is disabled while drawing, so its colour op is saved as well.
    const std::uint32_t savedStage1 = m_device->GetTextureStageState(1, StageState::ColorOp);
    const std::uint32_t savedFvf = m_device->GetFvf();

    m_device->SetRenderState(RenderState::ZEnable, 0);
    m_device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    m_device->SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
    m_device->SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
    m_device->SetRenderState(RenderState::BlendOp, BlendOpAdd);
    m_device->SetRenderState(RenderState::AlphaTestEnable, 0);
    m_device->SetRenderState(RenderState::CullMode, CullNone);
    m_device->SetRenderState(RenderState::FillMode, FillSolid);
    m_device->SetRenderState(RenderState::SpecularEnable, 0);
    // All four colour channels are written, whatever mask the caller had set.
    m_device->SetRenderState(RenderState::ColorWriteEnable, 0xf);
    m_device->SetTextureStageState(0, StageState::ColorOp, TopSelectArg1);
    m_device->SetTextureStageState(0, StageState::ColorArg1, TaDiffuse);
    m_device->SetTextureStageState(0, StageState::AlphaOp, TopSelectArg1);
    m_device->SetTextureStageState(0, StageState::AlphaArg1, TaDiffuse);
    // Disabling stage 1 keeps later stages from changing the vertex colour.
    m_device->SetTextureStageState(1, StageState::ColorOp, TopDisable);
    m_device->SetFvf(kScreenFvf);
    // The vertices form a triangle list, so the primitive count is the vertex count divided by 3.
    m_device->DrawPrimitiveUP(PrimTriangleList, static_cast<std::uint32_t>(vertices.size() / 3), vertices.data(),
                              sizeof(ScreenVertex));

    for (std::size_t i = 0; i < std::size(kStates); ++i) m_device->SetRenderState(kStates[i], saved[i]);
    for (std::size_t i = 0; i < std::size(kSavedStageStates); ++i)
        m_device->SetTextureStageState(0, kSavedStageStates[i], savedStage[i]);
    m_device->SetTextureStageState(1, StageState::ColorOp, savedStage1);
    m_device->SetFvf(savedFvf);
    return drawnHeight;
}

}  // namespace plat
