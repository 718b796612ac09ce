/*
 * While the video player runs with a texture, Update works out a centred, shape-keeping rectangle
 * and hands the one Quad to the current render block, whose Fill writes four vertices and six
 * indices from that rectangle. The Quad is made once in the constructor and reused every frame;
 * its material is fetched on the first frame that draws. The constructor registers the instance in
 * g_videoScreen, and the destructor clears it only while it still points here.
 */
#include "ui/CPVideoScreen.h"

#include <algorithm>

#include "core/CPSettings.h"
#include "Render/CPAVIPlayer.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPRender.h"
#include "Render/CPRenderBlock.h"
#include "Render/CPTextureManager.h"

CPVideoScreen* g_videoScreen = nullptr;

// Two triangles in the pixel-space layers, texture coordinates over the
// part of the texture the frames fill.
class CPVideoScreen::Quad : public CPDrawable {
public:
    std::uint32_t GetObjectSize() override { return sizeof(*this); }
    std::string GetTypeName() override { return "CPVideoScreen::Quad"; }
    std::int32_t IsStatic() override { return 0; }
    void SetStatic(std::int32_t) override {}
    std::int32_t GetVertexCount() override { return 4; }
    std::int32_t GetIndexCount() override { return 6; }
    CPPtr<CPMaterial> GetMaterial() override { return material; }

    void Fill(CPVertex* vertices, std::uint16_t* indices, std::uint16_t first) override
    {
        const float xy[4][2] = {{rect[0], rect[1]}, {rect[2], rect[1]}, {rect[2], rect[3]}, {rect[0], rect[3]}};
        // u and v are the share of the texture the frames cover, so the unused part of a larger
        // texture is not drawn.
        const float uv[4][2] = {{0, 0}, {u, 0}, {u, v}, {0, v}};
        for (int i = 0; i < 4; ++i) {
            vertices[i] = CPVertex{};
            vertices[i].position = {xy[i][0], xy[i][1], 0.5f};
            vertices[i].normal = {0, 0, -1};
            vertices[i].diffuse = 0xffffffff;
            vertices[i].tu = uv[i][0];
            vertices[i].tv = uv[i][1];
        }
        // Two triangles, 0-1-2 and 0-2-3, shifted by first, the index where this quad's vertices
        // begin in the shared buffer.
        static constexpr std::uint16_t kOrder[6] = {0, 1, 2, 0, 2, 3};
        for (int i = 0; i < 6; ++i) indices[i] = static_cast<std::uint16_t>(first + kOrder[i]);
    }

    CPPtr<CPMaterial> material;
    float rect[4] = {};
    float u = 1, v = 1;
};

CPVideoScreen::CPVideoScreen() : m_quad(new Quad())
{
    g_videoScreen = this;
}

CPVideoScreen::~CPVideoScreen()
{
    // A newer screen may have taken the global since; it is left alone then.
    if (g_videoScreen == this) g_videoScreen = nullptr;
}

void CPVideoScreen::GetRect(float rect[4]) const
{
    std::copy(m_quad->rect, m_quad->rect + 4, rect);
}

void CPVideoScreen::Update()
{
    CPAVIPlayer* player = g_videoPlayer;
    CPRender* render = g_render;
    if (!player || !player->IsRunning() || !player->GetTexture() || !render || !g_materialManager) return;
    CPPtr<CPRenderBlock> block = render->GetRenderBlock();
    if (!block) return;
    if (!m_quad->material)
        m_quad->material = g_materialManager->GetMaterial(kLayer, "interface2.fx", {CPTextureManager::kVideoTexture});

    // Held at 1 at least, so a player that reports no size does not divide by zero.
    const float videoW = static_cast<float>(std::max(player->GetVideoWidth(), 1));
    const float videoH = static_cast<float>(std::max(player->GetVideoHeight(), 1));
    const float screenW = static_cast<float>(screenWidth), screenH = static_cast<float>(screenHeight);
    // The smaller ratio keeps the picture whole: a 640 x 360 video on 1024 x 768 gives scale 1.6,
    // so 1024 x 576, top (768 - 576) / 2 = 96 and bottom 672.
    const float scale = std::min(screenW / videoW, screenH / videoH);
    const float w = videoW * scale, h = videoH * scale;
    m_quad->rect[0] = (screenW - w) * 0.5f;
    m_quad->rect[1] = (screenH - h) * 0.5f;
    m_quad->rect[2] = m_quad->rect[0] + w;
    m_quad->rect[3] = m_quad->rect[1] + h;
    // For example, 640 video pixels in a 1024-wide texture give u = 0.625.
    m_quad->u = videoW / static_cast<float>(player->GetTextureWidth());
    m_quad->v = videoH / static_cast<float>(player->GetTextureHeight());
    block->AddDrawable(CPPtr<CPDrawable>(m_quad.Get()));
}
