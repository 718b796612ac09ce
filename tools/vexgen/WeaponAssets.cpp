#include "WeaponAssets.h"
#include "AssetFiles.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "MeshWriter.h"
#include "platform/codec/ImageWriter.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/system/FileSystem.h"

namespace {

using meshgen::Node;

unsigned Clamp(float v)
{
    return static_cast<unsigned>(std::fmin(std::fmax(v, 0.0f), 255.0f));
}

template <class F>
std::vector<std::uint8_t> GridTexture(unsigned size, F texel)
{
    std::vector<plat::Color> texels(static_cast<std::size_t>(size) * size);
    for (unsigned y = 0; y < size; ++y)
        for (unsigned x = 0; x < size; ++x)
            texels[static_cast<std::size_t>(y) * size + x] =
                texel(static_cast<float>(x) / static_cast<float>(size), static_cast<float>(y) / static_cast<float>(size), x, y);
    return plat::EncodeTga(size, size, texels.data());
}

// A chunk of a broken body: a small box with a body of its own (mass 30 in
// the file, 0.3 once loaded) and a part box for the rays.
Node Piece()
{
    Node piece;
    piece.name = "gib_piece";
    meshgen::AddBox(piece, {-0.25f, -0.2f, -0.15f}, {0.25f, 0.2f, 0.15f});
    piece.position = {0, 0, 0.15f};
    piece.body.sx = 0.5f;
    piece.body.sy = 0.4f;
    piece.body.sz = 0.3f;
    piece.body.mass = 30;
    meshgen::Shape shape;
    shape.sx = 0.5f;
    shape.sy = 0.4f;
    shape.sz = 0.3f;
    shape.pz = -0.15f;
    piece.shapes.push_back(shape);
    return piece;
}

// The rocket of both launchers, nose along -y as every weapon model: a
// body, a pointed nose, four fins at the tail.
Node Rocket()
{
    Node rocket;
    rocket.name = "rocket";
    const float r = 0.09f;
    meshgen::AddBox(rocket, {-r, -0.45f, -r}, {r, 0.55f, r});
    const plat::Vec3 tip{0, -0.75f, 0};
    const plat::Vec3 c[4] = {{-r, -0.45f, -r}, {r, -0.45f, -r}, {r, -0.45f, r}, {-r, -0.45f, r}};
    for (int i = 0; i < 4; ++i) meshgen::AddQuad(rocket, c[i], c[(i + 1) % 4], tip, tip);
    for (int i = 0; i < 2; ++i) {
        const float w = 0.01f;
        const plat::Vec3 lo = i == 0 ? plat::Vec3{-0.22f, 0.3f, -w} : plat::Vec3{-w, 0.3f, -0.22f};
        const plat::Vec3 hi = i == 0 ? plat::Vec3{0.22f, 0.6f, w} : plat::Vec3{w, 0.6f, 0.22f};
        meshgen::AddBox(rocket, lo, hi);
    }
    return rocket;
}

float Smooth(float edge0, float edge1, float x)
{
    const float t = std::fmin(std::fmax((x - edge0) / (edge1 - edge0), 0.0f), 1.0f);
    return t * t * (3 - 2 * t);
}

}  // namespace

bool WriteWeaponAssets(const std::string& dataFolder)
{
    const std::string meshes = dataFolder + "/Meshes", textures = dataFolder + "/Textures";
    std::error_code ec;
    std::filesystem::create_directories(meshes, ec);
    std::filesystem::create_directories(textures, ec);
    bool ok = true;
    ok &= WriteAsset(meshes + "/gib_piece.p3d", meshgen::EncodeP3D({Piece()}));
    // The crate once burnt: charred planks with glowing seams.
    ok &= WriteAsset(textures + "/crate_fire.tga", GridTexture(64, [](float x, float y, unsigned px, unsigned py) {
        const bool frame = x < 0.1f || x > 0.9f || y < 0.1f || y > 0.9f || std::fabs(x - y) < 0.06f;
        const float soot = static_cast<float>(NoiseByte(px, py / 4)) / 255.0f;
        if (frame) return plat::ColorArgb(255, Clamp(150 + 80 * soot), Clamp(50 + 30 * soot), 10);
        return plat::ColorArgb(255, Clamp(40 + 30 * soot), Clamp(30 + 20 * soot), Clamp(25 + 10 * soot));
    }));
    // The gauss beam: a white-blue core fading to the edges across v, and
    // brightest at the head (u 1).
    ok &= WriteAsset(textures + "/gauss_beam.tga", GridTexture(64, [](float u, float v, unsigned, unsigned) {
        const float across = 1.0f - std::fabs(v - 0.5f) * 2.0f;
        const float core = across * across;
        const float a = core * (0.35f + 0.65f * u);
        return plat::ColorArgb(Clamp(255 * a), Clamp(150 + 105 * core), Clamp(200 + 55 * core), 255);
    }));
    ok &= WriteAsset(meshes + "/rocket.msh", meshgen::EncodeMesh({Rocket()}));
    // The tracer: a hot yellow core across v, fading out toward the tail
    // (u 0) and brightest at the head (u 1).
    ok &= WriteAsset(textures + "/trasser.tga", GridTexture(64, [](float u, float v, unsigned, unsigned) {
        const float across = 1.0f - std::fabs(v - 0.5f) * 2.0f;
        const float core = across * across * across;
        const float a = Smooth(0.0f, 0.7f, u) * (0.25f + 0.75f * across);
        return plat::ColorArgb(Clamp(255 * a), 255, Clamp(190 + 65 * core), Clamp(60 + 195 * core));
    }));
    // The plasma bolt: a violet teardrop along v, its white head at v 0.
    ok &= WriteAsset(textures + "/plazma_bolt.tga", GridTexture(64, [](float u, float v, unsigned, unsigned) {
        const float x = (u - 0.5f) * 2.0f;
        const float y = v * 2.0f - 0.6f;  // the head's centre at v 0.3
        const float reach = y < 0 ? 0.4f : 1.4f;
        const float d = std::sqrt(x * x + (y / reach) * (y / reach));
        const float a = 1.0f - Smooth(0.2f, 1.0f, d);
        const float hot = 1.0f - Smooth(0.0f, 0.45f, d);
        return plat::ColorArgb(Clamp(255 * a), Clamp(150 + 105 * hot), Clamp(90 + 165 * hot), 255);
    }));
    // The plasma charge: eight frames of a swirling ball, four columns and
    // two rows of 64 texels, the arms turning an eighth of a turn a frame.
    {
        const unsigned cell = 64, columns = 4, rows = 2;
        std::vector<plat::Color> texels(static_cast<std::size_t>(cell * columns) * cell * rows);
        for (unsigned y = 0; y < cell * rows; ++y)
            for (unsigned x = 0; x < cell * columns; ++x) {
                const unsigned frame = (y / cell) * columns + x / cell;
                const float cx = (static_cast<float>(x % cell) + 0.5f) / cell * 2 - 1;
                const float cy = (static_cast<float>(y % cell) + 0.5f) / cell * 2 - 1;
                const float r = std::sqrt(cx * cx + cy * cy);
                const float turn = static_cast<float>(frame) * 0.785398f;
                const float arms = 0.5f + 0.5f * std::cos(3 * std::atan2(cy, cx) - 6 * r + turn);
                const float body = 1.0f - Smooth(0.1f, 0.95f, r);
                const float a = body * (0.45f + 0.55f * arms);
                const float hot = 1.0f - Smooth(0.0f, 0.5f, r);
                texels[static_cast<std::size_t>(y) * cell * columns + x] =
                    plat::ColorArgb(Clamp(255 * a), Clamp(120 + 135 * hot), Clamp(110 + 145 * hot), 255);
            }
        ok &= WriteAsset(textures + "/plazma_charge.tga", plat::EncodeTga(cell * columns, cell * rows, texels.data()));
    }
    return ok;
}
