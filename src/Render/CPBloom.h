#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/CPResult.h"
#include "platform/graphics/Effect.h"

namespace plat {
class GraphicsDevice;
class Surface;
class Texture;
}

// The glow around bright things: once per frame, before the interface
// layers, the frame drawn so far is copied into a small target, run through
// two effects (a bright pass, then a blur) and added back onto the back
// buffer. Its targets live in the default pool: they go before a device
// reset and are made again after it.
class CPBloom {
public:
    static constexpr std::uint32_t kWidth = 256;
    static constexpr std::uint32_t kHeight = 192;

    CPBloom() = default;
    ~CPBloom();
    CPBloom(const CPBloom&) = delete;
    CPBloom& operator=(const CPBloom&) = delete;

    HRESULT Init(plat::GraphicsDevice* device);
    void BeginCapture();
    void Apply();
    void OnLostDevice();

    bool IsInitialised() const { return m_device != nullptr; }
    bool HasEffects() const { return m_effect1 && m_effect2; }
    // The full quad's far corner: the back buffer's size less half a pixel.
    float GetFullQuadRight() const { return m_fullQuad[0].x; }
    float GetFullQuadBottom() const { return m_fullQuad[1].y; }

    struct QuadVertex {
        float x, y, z, rhw;
        std::uint32_t colour;
        float u, v;
    };

private:
    plat::Effect* LoadEffect(const char* fileName, std::vector<plat::EffectHandle>& textures);
    void SetStates();
    void RestoreStates();
    // Draws the effect's passes over the small quad from one target into the other.
    void RunChain(plat::Effect* effect, const std::vector<plat::EffectHandle>& textures, plat::Texture* source,
                  plat::Surface* target);

    plat::GraphicsDevice* m_device = nullptr;
    plat::Texture* m_captureTexture = nullptr;
    plat::Surface* m_captureSurface = nullptr;
    plat::Texture* m_secondTexture = nullptr;
    plat::Surface* m_secondSurface = nullptr;
    plat::Surface* m_backBuffer = nullptr;
    plat::Surface* m_depthSurface = nullptr;
    plat::Effect* m_effect1 = nullptr;
    plat::Effect* m_effect2 = nullptr;
    std::vector<plat::EffectHandle> m_textures1;
    std::vector<plat::EffectHandle> m_textures2;
    // BeginCapture's copy of the frame waits for Apply.
    bool m_captured = false;

    QuadVertex m_smallQuad[4] = {
        {255.5f, -0.5f, 1, 1, 0xffffffff, 1, 0},
        {255.5f, 191.5f, 1, 1, 0xffffffff, 1, 1},
        {-0.5f, -0.5f, 1, 1, 0xffffffff, 0, 0},
        {-0.5f, 191.5f, 1, 1, 0xffffffff, 0, 1},
    };
    QuadVertex m_fullQuad[4] = {
        {1023.5f, -0.5f, 1, 1, 0xffffffff, 1, 0},
        {1023.5f, 767.5f, 1, 1, 0xffffffff, 1, 1},
        {-0.5f, -0.5f, 1, 1, 0xffffffff, 0, 0},
        {-0.5f, 767.5f, 1, 1, 0xffffffff, 0, 1},
    };
};

extern CPBloom g_bloom;
