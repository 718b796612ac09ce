/*
 * Paints five pictures into in-memory ARGB texel grids and writes them under Textures: three as
 * TGA, the detail noise as a single-level DXT1 DDS, and the sky as JPG at quality 90. Picture
 * holds each grid row by row, and each painter fills every texel.
 */
#include "Textures.h"
#include "AssetFiles.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/codec/Dxt.h"
#include "platform/system/FileSystem.h"
#include "platform/codec/ImageWriter.h"

namespace {

using plat::Color;

struct Picture {
    std::uint32_t width, height;
    std::vector<Color> texels;

    Picture(std::uint32_t w, std::uint32_t h) : width(w), height(h), texels(static_cast<std::size_t>(w) * h) {}
    // Row-major: x must be below width and y below height.
    Color& At(std::uint32_t x, std::uint32_t y) { return texels[static_cast<std::size_t>(y) * width + x]; }
};

Color Grey(unsigned v, unsigned alpha = 255)
{
    return plat::ColorArgb(alpha, v, v, v);
}

// Squares of two colours, `cell` texels wide.
Picture Checker(std::uint32_t size, std::uint32_t cell, Color a, Color b)
{
    Picture p(size, size);
    for (std::uint32_t y = 0; y < size; ++y)
        for (std::uint32_t x = 0; x < size; ++x) p.At(x, y) = ((x / cell + y / cell) & 1) ? b : a;
    return p;
}

// A window frame for the interface: a light border, a translucent dark
// inside, transparent rounded corners.
Picture Panel(std::uint32_t size)
{
    Picture p(size, size);
    const float r = size * 0.125f, half = size * 0.5f;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            // Distance past an inner square inset by r on each side, zero inside it, so d measures
            // how far a texel lies from that core.
            const float dx = std::max(std::fabs(x + 0.5f - half) - (half - r), 0.0f);
            const float dy = std::max(std::fabs(y + 0.5f - half) - (half - r), 0.0f);
            const float d = std::sqrt(dx * dx + dy * dy);
            // For size 64, r is 8: texels more than 8 from the core are fully transparent, and the
            // outer 2 texels of the rounded shape form the light border.
            if (d > r) p.At(x, y) = 0;
            else if (d > r - 2.0f || x < 2 || y < 2 || x >= size - 2 || y >= size - 2) p.At(x, y) = 0xffc8d2dc;
            else p.At(x, y) = plat::ColorArgb(200, 20, 28, 40);
        }
    }
    return p;
}

// Mid-grey value noise for the terrain's detail maps.
Picture ValueNoise(std::uint32_t size, unsigned seed)
{
    Picture p(size, size);
    unsigned state = seed;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7fff;
    };
    // A lattice point every 8 texels, blended bilinearly in between.
    const std::uint32_t grid = 8, cells = size / grid;
    std::vector<float> lattice((cells + 1) * (cells + 1));
    for (float& v : lattice) v = next() / 32767.0f;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            const std::uint32_t cx = x / grid, cy = y / grid;
            const float fx = (x % grid) / float(grid), fy = (y % grid) / float(grid);
            // Wraps at the edge so the map tiles.
            auto L = [&](std::uint32_t i, std::uint32_t j) { return lattice[(j % cells) * (cells + 1) + (i % cells)]; };
            const float top = L(cx, cy) * (1 - fx) + L(cx + 1, cy) * fx;
            const float bottom = L(cx, cy + 1) * (1 - fx) + L(cx + 1, cy + 1) * fx;
            const float v = top * (1 - fy) + bottom * fy;
            // Grey levels stay within 96..175: a base of 96, up to 64 from the lattice and up to
            // 15 of per-texel grain.
            p.At(x, y) = Grey(static_cast<unsigned>(96 + v * 64 + (next() % 16)));
        }
    }
    return p;
}

// Sky blue at the top to haze at the bottom.
Picture Sky(std::uint32_t w, std::uint32_t h)
{
    Picture p(w, h);
    for (std::uint32_t y = 0; y < h; ++y) {
        // t runs from 0 at the top row to 1 at the bottom, so h must be at least 2; red goes 40 to
        // 210, green 90 to 220, blue 200 to 240.
        const float t = y / float(h - 1);
        const Color c = plat::ColorArgb(255, static_cast<unsigned>(40 + 170 * t), static_cast<unsigned>(90 + 130 * t),
                                        static_cast<unsigned>(200 + 40 * t));
        for (std::uint32_t x = 0; x < w; ++x) p.At(x, y) = c;
    }
    return p;
}

}  // namespace

bool WriteTextures(const std::string& dataFolder)
{
    const std::string folder = dataFolder + "/Textures";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);

    // Magenta and black squares, 8 texels wide.
    const Picture error = Checker(64, 8, 0xffff00ff, 0xff000000);
    const Picture checker = Checker(128, 16, Grey(200), Grey(150));
    const Picture panel = Panel(64);
    const Picture detail = ValueNoise(128, 7);
    const Picture sky = Sky(256, 128);
    // Only the full-size level is compressed and handed to EncodeDds.
    const std::vector<std::vector<std::uint8_t>> detailLevels = {
        plat::CompressDxt(plat::FmtDxt1, detail.texels.data(), detail.width, detail.height)};

    // Each write is attempted even after one fails; ok reports whether all succeeded.
    bool ok = true;
    ok &= WriteAsset(folder + "/error.tga", plat::EncodeTga(error.width, error.height, error.texels.data()));
    ok &= WriteAsset(folder + "/checker.tga", plat::EncodeTga(checker.width, checker.height, checker.texels.data()));
    ok &= WriteAsset(folder + "/panel.tga", plat::EncodeTga(panel.width, panel.height, panel.texels.data(), false, true));
    ok &= WriteAsset(folder + "/detail.dds", plat::EncodeDds(detail.width, detail.height, plat::FmtDxt1, detailLevels));
    // Asked for as "sky.tga", found by the jpg substitute.
    ok &= WriteAsset(folder + "/sky.jpg", plat::EncodeJpg(sky.width, sky.height, sky.texels.data(), 90));
    return ok;
}
