#include "ParticleTextures.h"
#include "AssetFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/codec/ImageWriter.h"
#include "platform/system/FileSystem.h"

namespace {

using plat::Color;

// A small repeatable generator, so the assets are the same on every build.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : m_state(seed) {}
    float Next()
    {
        m_state = m_state * 1103515245u + 12345u;
        return static_cast<float>((m_state >> 16) & 0x7fff) / 32767.0f;
    }

private:
    std::uint32_t m_state;
};

// A square image, each texel from its coordinates in 0..1 within its cell
// of a cells × cells grid, and the cell's number.
std::vector<Color> Paint(std::uint32_t size, std::uint32_t cells,
                         const std::function<Color(float, float, std::uint32_t)>& texel)
{
    std::vector<Color> texels(static_cast<std::size_t>(size) * size);
    const std::uint32_t cellSize = size / cells;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            const std::uint32_t cell = (y / cellSize) * cells + x / cellSize;
            const float u = ((x % cellSize) + 0.5f) / cellSize, v = ((y % cellSize) + 0.5f) / cellSize;
            texels[static_cast<std::size_t>(y) * size + x] = texel(u, v, cell);
        }
    }
    return texels;
}

// 1 at the centre, 0 at the rim of the inscribed circle and beyond.
float Disc(float u, float v)
{
    const float dx = u - 0.5f, dy = v - 0.5f;
    return std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) * 2.0f);
}

// A soft blob whose rim is pushed in and out by a few random lobes.
float Blob(float u, float v, std::uint32_t seed, int lobes, float wobble)
{
    Noise n(seed);
    float phase[6], amount[6];
    for (int i = 0; i < 6; ++i) {
        phase[i] = n.Next() * 6.2831853f;
        amount[i] = n.Next() * wobble;
    }
    const float dx = u - 0.5f, dy = v - 0.5f;
    const float angle = std::atan2(dy, dx);
    float radius = 0.36f;
    for (int i = 0; i < lobes && i < 6; ++i) radius += amount[i] * 0.1f * std::sin(angle * (i + 2) + phase[i]);
    const float d = std::sqrt(dx * dx + dy * dy) / std::max(radius, 0.05f);
    return std::clamp(1.0f - d, 0.0f, 1.0f);
}

bool Write(const std::string& path, std::uint32_t size, const std::vector<Color>& texels)
{
    const std::vector<std::uint8_t> bytes = plat::EncodeTga(size, size, texels.data());
    if (plat::WriteFileReplacing(path, bytes.data(), bytes.size())) return true;
    std::fprintf(stderr, "vexgen: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

bool WriteParticleTextures(const std::string& dataFolder)
{
    const std::string folder = dataFolder + "/Textures";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    bool ok = true;

    // Flames: a tongue narrowing upwards, white-yellow at its root; the four
    // cells flicker by their own wobble. The batch's colour keys tint it.
    ok &= Write(folder + "/particle_fire.tga", 64, Paint(64, 2, [](float u, float v, std::uint32_t cell) {
        const float width = 0.42f * v + 0.08f + 0.05f * std::sin(v * 9.0f + cell * 1.7f);
        const float dx = std::fabs(u - 0.5f - 0.06f * std::sin(v * 5.0f + cell)) / std::max(width, 0.02f);
        const float body = std::clamp(1.0f - dx, 0.0f, 1.0f) * std::clamp(v * 1.6f, 0.0f, 1.0f) *
                           std::clamp((1.0f - v) * 6.0f, 0.0f, 1.0f);
        return Argb(body, 1.0f, 0.75f + 0.25f * v, 0.35f * v);
    }));
    // Smoke: a grey puff with a ragged rim; a mono batch darkens it.
    ok &= Write(folder + "/particle_smoke.tga", 64, Paint(64, 1, [](float u, float v, std::uint32_t) {
        const float a = Blob(u, v, 7, 5, 1.0f);
        return Argb(a * 0.8f, 0.75f, 0.75f, 0.75f);
    }));
    // Sparks: a hot point with a short glow.
    ok &= Write(folder + "/particle_spark.tga", 16, Paint(16, 1, [](float u, float v, std::uint32_t) {
        const float d = Disc(u, v);
        return Argb(d * d, 1.0f, 1.0f, 0.8f);
    }));
    // Dust: a faint sandy cloud.
    ok &= Write(folder + "/particle_dust.tga", 32, Paint(32, 1, [](float u, float v, std::uint32_t) {
        const float a = Blob(u, v, 11, 4, 0.8f);
        return Argb(a * 0.6f, 0.72f, 0.62f, 0.45f);
    }));
    // Blood drops.
    ok &= Write(folder + "/particle_blood.tga", 16, Paint(16, 1, [](float u, float v, std::uint32_t) {
        return Argb(std::min(1.0f, Disc(u, v) * 2.0f), 0.55f, 0.02f, 0.02f);
    }));
    // Stains on the ground: four blood splats, an oil pool, a scorch mark.
    ok &= Write(folder + "/spot_blood.tga", 128, Paint(128, 2, [](float u, float v, std::uint32_t cell) {
        const float a = Blob(u, v, 100 + cell, 6, 0.7f);
        return Argb(std::min(1.0f, a * 3.0f) * 0.9f, 0.45f, 0.0f, 0.0f);
    }));
    // Xelth, the giant walker's green blood: four splats.
    ok &= Write(folder + "/spot_xelth.tga", 128, Paint(128, 2, [](float u, float v, std::uint32_t cell) {
        const float a = Blob(u, v, 200 + cell, 6, 0.9f);
        return Argb(std::min(1.0f, a * 3.0f) * 0.9f, 0.2f, 0.6f, 0.08f);
    }));
    ok &= Write(folder + "/spot_oil.tga", 64, Paint(64, 1, [](float u, float v, std::uint32_t) {
        const float a = Blob(u, v, 23, 4, 1.0f);
        const float sheen = 0.08f + 0.1f * std::sin((u + v) * 20.0f) * a;
        return Argb(std::min(1.0f, a * 2.5f) * 0.85f, sheen, sheen, sheen * 1.3f);
    }));
    ok &= Write(folder + "/spot_scorch.tga", 64, Paint(64, 1, [](float u, float v, std::uint32_t) {
        const float a = Blob(u, v, 31, 6, 1.2f);
        return Argb(a * 0.9f, 0.05f, 0.04f, 0.03f);
    }));
    return ok;
}
