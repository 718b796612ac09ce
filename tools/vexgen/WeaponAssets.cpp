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
std::vector<std::uint8_t> Texture(unsigned size, F texel)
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
    ok &= WriteAsset(textures + "/crate_fire.tga", Texture(64, [](float x, float y, unsigned px, unsigned py) {
        const bool frame = x < 0.1f || x > 0.9f || y < 0.1f || y > 0.9f || std::fabs(x - y) < 0.06f;
        const float soot = static_cast<float>(NoiseByte(px, py / 4)) / 255.0f;
        if (frame) return plat::ColorArgb(255, Clamp(150 + 80 * soot), Clamp(50 + 30 * soot), 10);
        return plat::ColorArgb(255, Clamp(40 + 30 * soot), Clamp(30 + 20 * soot), Clamp(25 + 10 * soot));
    }));
    // The gauss beam: a white-blue core fading to the edges across v, and
    // brightest at the head (u 1).
    ok &= WriteAsset(textures + "/gauss_beam.tga", Texture(64, [](float u, float v, unsigned, unsigned) {
        const float across = 1.0f - std::fabs(v - 0.5f) * 2.0f;
        const float core = across * across;
        const float a = core * (0.35f + 0.65f * u);
        return plat::ColorArgb(Clamp(255 * a), Clamp(150 + 105 * core), Clamp(200 + 55 * core), 255);
    }));
    return ok;
}
