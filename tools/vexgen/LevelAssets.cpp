#include "LevelAssets.h"
#include "AssetFiles.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "LevelWriter.h"
#include "MeshWriter.h"
#include "platform/codec/ImageWriter.h"
#include "platform/system/FileSystem.h"

namespace {

using meshgen::Node;

std::vector<std::uint8_t> Texels(std::uint32_t size, unsigned (*texel)(unsigned x, unsigned y, unsigned size))
{
    std::vector<std::uint8_t> bytes;
    for (unsigned y = 0; y < size; ++y)
        for (unsigned x = 0; x < size; ++x) {
            const unsigned c = texel(x, y, size);
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(c >> (8 * i)));
        }
    return bytes;
}

// Grass with a sandy road along y through the middle.
unsigned Colour(unsigned x, unsigned y, unsigned size)
{
    const float u = static_cast<float>(x) / static_cast<float>(size) - 0.5f;
    const unsigned n = NoiseByte(x, y) / 16;
    if (std::fabs(u) < 0.03f) return plat::ColorArgb(255, 170 + n, 150 + n, 100 + n);
    return plat::ColorArgb(255, 60 + n, 120 + n + y % 7, 50 + n);
}

unsigned Detail(unsigned x, unsigned y, unsigned)
{
    const unsigned v = 96 + NoiseByte(x, y) / 4;
    return plat::ColorArgb(255, v, v, v);
}

unsigned DetailCoarse(unsigned x, unsigned y, unsigned)
{
    const unsigned v = 100 + NoiseByte(x / 4, y / 4) / 5;
    return plat::ColorArgb(255, v, v, v);
}

std::vector<std::uint8_t> Dds(std::uint32_t size, unsigned (*texel)(unsigned, unsigned, unsigned))
{
    return plat::EncodeDds(size, size, plat::FmtA8R8G8B8, {Texels(size, texel)});
}

// One 10 × 10 terrain tile. Its part box lies just under the surface: rays
// from above meet the ground there (an enemy's ground probe), while the
// path grid's rays, which start on the ground and rise, pass it by.
Node Land()
{
    Node land;
    land.name = "land";
    meshgen::AddQuad(land, {-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0});
    land.boxes.push_back({{0, 0, -0.5f, 0}, {5, 5, 0.45f, 0}});
    return land;
}

Node Box()
{
    Node box;
    box.name = "box";
    meshgen::AddBox(box, {-1, -1, -1}, {1, 1, 1});
    box.position = {0, 0, 1};
    box.body.sx = box.body.sy = box.body.sz = 2;
    box.body.mass = 200;
    meshgen::Shape shape;
    shape.sx = shape.sy = shape.sz = 2;
    shape.pz = -1;
    box.shapes.push_back(shape);
    return box;
}

Node Slab(const char* name, float halfLength, float height)
{
    Node node;
    node.name = name;
    meshgen::AddBox(node, {-halfLength, -0.5f, 0}, {halfLength, 0.5f, height});
    node.boxes.push_back({{0, 0, height / 2, 0}, {halfLength, 0.5f, height / 2, 0}});
    return node;
}

}  // namespace

bool WriteLevelAssets(const std::string& dataFolder)
{
    const std::string levels = dataFolder + "/Levels", meshes = dataFolder + "/Meshes",
                      textures = dataFolder + "/Textures/level1";
    std::error_code ec;
    std::filesystem::create_directories(levels, ec);
    std::filesystem::create_directories(meshes, ec);
    std::filesystem::create_directories(textures, ec);

    bool ok = true;
    const std::string sourcePath = levels + "/level1.lvl.txt";
    // A Data folder without the level's source (one being made for the
    // scores alone, say) gets no level.
    if (std::filesystem::exists(sourcePath)) {
        std::ifstream source(sourcePath);
        std::stringstream text;
        text << source.rdbuf();
        LevelFile level;
        std::string error;
        if (!source || !levelgen::ParseLevelSource(text.str(), level, error)) {
            std::fprintf(stderr, "vexgen: %s: %s\n", sourcePath.c_str(), source ? error.c_str() : "cannot be read");
            ok = false;
        } else {
            ok &= WriteAsset(levels + "/level1.lvl", levelgen::EncodeLevel(level));
        }
    }

    ok &= WriteAsset(textures + "/color.dds", Dds(256, Colour));
    ok &= WriteAsset(textures + "/detail1.dds", Dds(64, Detail));
    ok &= WriteAsset(textures + "/detail2.dds", Dds(64, DetailCoarse));
    const std::vector<std::uint8_t> map = Texels(128, Colour);
    std::vector<plat::Color> mapTexels(map.size() / 4);
    for (std::size_t i = 0; i < mapTexels.size(); ++i)
        mapTexels[i] = map[4 * i] | map[4 * i + 1] << 8 | map[4 * i + 2] << 16 | static_cast<unsigned>(map[4 * i + 3]) << 24;
    ok &= WriteAsset(textures + "/map.tga", plat::EncodeTga(128, 128, mapTexels.data()));

    // The barriers' glass: a blue field crossed by brighter bands, which
    // its description scrolls upward. It tiles in both directions.
    std::vector<plat::Color> shimmer(64 * 64);
    for (unsigned y = 0; y < 64; ++y)
        for (unsigned x = 0; x < 64; ++x) {
            const float u = static_cast<float>(x) / 64, v = static_cast<float>(y) / 64;
            const float band = 0.5f + 0.5f * std::sin(6.2831853f * (2 * v + 0.5f * std::sin(6.2831853f * u)));
            const float a = 0.25f + 0.55f * band * band * band + static_cast<float>(NoiseByte(x, y) % 32) / 255.0f;
            shimmer[y * 64 + x] = plat::ColorArgb(static_cast<unsigned>(std::fmin(a, 1.0f) * 255), 90 + static_cast<unsigned>(120 * band),
                                                  170 + static_cast<unsigned>(60 * band), 255);
        }
    ok &= WriteAsset(dataFolder + "/Textures/barrier.tga", plat::EncodeTga(64, 64, shimmer.data()));

    ok &= WriteAsset(meshes + "/land.msh", meshgen::EncodeMesh({Land()}));
    ok &= WriteAsset(meshes + "/box.p3d", meshgen::EncodeP3D({Box()}));
    Node wall = Slab("wall", 6, 4);
    wall.children.push_back(Slab("glass", 4, 3));
    ok &= WriteAsset(meshes + "/wall.msh", meshgen::EncodeMesh({wall}));
    ok &= WriteAsset(meshes + "/gate.msh", meshgen::EncodeMesh({Slab("gate", 5, 5)}));
    return ok;
}
