#include "LevelPlayAssets.h"
#include "AssetFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "MeshWriter.h"
#include "platform/codec/ImageWriter.h"
#include "platform/system/FileSystem.h"

namespace {

using meshgen::Node;
using plat::Color;

// A 10 × 10 piece of ground haze; its texture thickens toward the field's edge.
Node FogPiece(const char* name)
{
    Node node;
    node.name = name;
    meshgen::AddQuad(node, {-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0});
    node.boxes.push_back({{0, 0, 0.5f, 0}, {5, 5, 0.5f, 0}});
    return node;
}

// Grey haze; alpha from the quad's coordinates (u along x, v against y).
std::vector<Color> Haze(std::uint32_t size, bool corner)
{
    std::vector<Color> texels(static_cast<std::size_t>(size) * size);
    for (std::uint32_t y = 0; y < size; ++y)
        for (std::uint32_t x = 0; x < size; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
            // Stored bottom row first: row y is v = 1 - y / size.
            float thickness = 1 - u;
            if (corner) thickness = std::max(thickness, 1 - v);
            const auto alpha = static_cast<unsigned>(std::clamp(thickness, 0.0f, 1.0f) * 230.0f);
            texels[static_cast<std::size_t>(y) * size + x] = plat::ColorArgb(alpha, 200, 205, 215);
        }
    return texels;
}

// A pixel-space triangle pointing along +y, its tip `length` from the centre.
void AddArrow(Node& node, float length, float halfWidth)
{
    meshgen::AddQuad(node, {0, length, 0}, {-halfWidth, -length * 0.6f, 0}, {0, -length * 0.2f, 0},
                     {halfWidth, -length * 0.6f, 0});
    node.boxes.push_back({{0, 0, 0, 0}, {halfWidth, length, 1, 0}});
}

void AddDiamond(Node& node, float radius)
{
    meshgen::AddQuad(node, {0, -radius, 0}, {radius, 0, 0}, {0, radius, 0}, {-radius, 0, 0});
    node.boxes.push_back({{0, 0, 0, 0}, {radius, radius, 1, 0}});
}

std::vector<std::uint8_t> Solid(Color colour)
{
    std::vector<Color> texels(8 * 8, colour);
    return plat::EncodeTga(8, 8, texels.data());
}

}  // namespace

bool WriteLevelPlayAssets(const std::string& dataFolder)
{
    const std::string meshes = dataFolder + "/Meshes", textures = dataFolder + "/Textures";
    std::error_code ec;
    std::filesystem::create_directories(meshes, ec);
    std::filesystem::create_directories(textures, ec);

    bool ok = WriteAsset(meshes + "/fog.msh", meshgen::EncodeMesh({FogPiece("fog")}));
    ok &= WriteAsset(meshes + "/fogu.msh", meshgen::EncodeMesh({FogPiece("fogu")}));
    const std::vector<Color> edge = Haze(32, false), corner = Haze(32, true);
    ok &= WriteAsset(textures + "/fog.tga", plat::EncodeTga(32, 32, edge.data()));
    ok &= WriteAsset(textures + "/fogu.tga", plat::EncodeTga(32, 32, corner.data()));

    // The minimap: the player's arrow and the target's, then the markers.
    Node pointers;
    pointers.name = "pointers";
    Node arrow;
    arrow.name = "arrow";
    AddArrow(arrow, 9, 6);
    Node target;
    target.name = "checkpoint";
    AddArrow(target, 7, 5);
    pointers.children = {arrow, target};
    ok &= WriteAsset(meshes + "/minimap_obj.msh", meshgen::EncodeMesh({pointers}));
    Node buildings;
    buildings.name = "buildings";
    Node marker;
    marker.name = "checkpoint";
    AddDiamond(marker, 4);
    buildings.children = {marker};
    ok &= WriteAsset(meshes + "/minimap_obj2.msh", meshgen::EncodeMesh({buildings}));
    ok &= WriteAsset(textures + "/minimap_arrow.tga", Solid(plat::ColorArgb(255, 255, 230, 40)));
    ok &= WriteAsset(textures + "/minimap_target.tga", Solid(plat::ColorArgb(255, 60, 200, 255)));
    ok &= WriteAsset(textures + "/minimap_mark.tga", Solid(plat::ColorArgb(255, 255, 60, 40)));
    return ok;
}
