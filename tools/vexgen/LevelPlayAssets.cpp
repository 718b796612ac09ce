#include "LevelPlayAssets.h"
#include "AssetFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "MeshWriter.h"
#include "platform/codec/ImageWriter.h"
#include "platform/system/FileSystem.h"

namespace {

using meshgen::Node;
using plat::Color;

// How far the fog bank reaches beyond the field's edge: farther than the
// chase camera sees past the car at any aspect up to 2.4 : 1 (its top
// corners meet the ground some 125 units from the car).
constexpr float kBankReach = 140;

// A triangle on the piece's ground; u is the haze's depth from the field's
// edge at each corner (0 on the edge, 1 ten units in). The haze texture
// does not vary along v.
void Haze(Node& node, plat::Vec2 a, plat::Vec2 b, plat::Vec2 c, float ua, float ub, float uc)
{
    const auto base = static_cast<std::uint16_t>(node.vertices.size());
    for (const auto& [p, u] : {std::pair{a, ua}, std::pair{b, ub}, std::pair{c, uc}}) {
        CPVertex v{};
        v.position = {p.x, p.y, 0};
        v.normal = {0, 0, 1};
        v.diffuse = 0xFFFFFFFF;
        v.tu = v.tu2 = u;
        v.tv = v.tv2 = 0.5f;
        node.vertices.push_back(v);
    }
    for (int i = 0; i < 3; ++i) node.indices.push_back(static_cast<std::uint16_t>(base + i));
}

// The opaque bank: a rectangle of the haze's edge colour.
void Bank(Node& node, float x0, float y0, float x1, float y1)
{
    Haze(node, {x0, y0}, {x1, y0}, {x1, y1}, 0, 0, 0);
    Haze(node, {x0, y0}, {x1, y1}, {x0, y1}, 0, 0, 0);
}

// A fence the car and the enemies cannot pass: a box standing on the ground
// (the piece lies 0.2 above it), 8 high, from x0 to x1 and y0 to y1.
void Fence(Node& node, float x0, float y0, float x1, float y1)
{
    meshgen::Shape box;
    box.sx = x1 - x0;
    box.sz = y1 - y0;
    box.sy = 8;
    box.px = (x0 + x1) / 2;
    box.py = (y0 + y1) / 2;
    box.pz = -0.2f;
    node.shapes.push_back(box);
}

// The field's edge in a 10 × 10 piece whose -x side lies on the edge: haze
// thickening toward the edge, an opaque bank of it beyond, so that the
// camera never looks past the field into nothing, and a fence under the
// haze's last two units that nothing drives or walks through. The body
// stands still (negative mass).
Node EdgeFog()
{
    Node node;
    node.name = "fog";
    node.body.mass = -100;
    Haze(node, {-5, -5}, {5, -5}, {5, 5}, 0, 1, 1);
    Haze(node, {-5, -5}, {5, 5}, {-5, 5}, 0, 1, 0);
    Bank(node, -5 - kBankReach, -5, -5, 5);
    Fence(node, -15, -5.2f, -3, 5.2f);
    return node;
}

// A corner of the field, its -x and -y sides on the edges: the corner's
// haze (each half of the square takes the depth from its nearer edge), the
// two stretches of edge up to the first edge pieces (which the level
// places 20 units from the corner), the bank beyond both edges and the
// fences along them, each 25 units long so that they meet the edge pieces'
// whatever the field's size.
Node CornerFog()
{
    Node node;
    node.name = "fogu";
    node.body.mass = -100;
    Haze(node, {-5, -5}, {5, 5}, {-5, 5}, 0, 1, 0);
    Haze(node, {-5, -5}, {5, -5}, {5, 5}, 0, 0, 1);
    Haze(node, {5, -5}, {15, -5}, {15, 5}, 0, 0, 1);
    Haze(node, {5, -5}, {15, 5}, {5, 5}, 0, 1, 1);
    Haze(node, {-5, 5}, {5, 5}, {5, 15}, 0, 1, 1);
    Haze(node, {-5, 5}, {5, 15}, {-5, 15}, 0, 1, 0);
    const float far = -5 - kBankReach;
    Bank(node, far, far, -5, 15);
    Bank(node, -5, far, 15, -5);
    Fence(node, -15, -15, -3, 20);
    Fence(node, -3, -15, 20, -3);
    return node;
}

// Light grey haze, thickening from u = 1 to u = 0 and wholly opaque over
// the outer 1.5 units, where the bank begins; alike along v.
std::vector<Color> HazeTexture(std::uint32_t size)
{
    std::vector<Color> texels(static_cast<std::size_t>(size) * size);
    for (std::uint32_t y = 0; y < size; ++y)
        for (std::uint32_t x = 0; x < size; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
            const auto alpha = static_cast<unsigned>(std::clamp((1 - u) / 0.85f, 0.0f, 1.0f) * 255.0f);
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

    bool ok = WriteAsset(meshes + "/fog.p3d", meshgen::EncodeP3D({EdgeFog()}));
    ok &= WriteAsset(meshes + "/fogu.p3d", meshgen::EncodeP3D({CornerFog()}));
    const std::vector<Color> haze = HazeTexture(32);
    ok &= WriteAsset(textures + "/fog.tga", plat::EncodeTga(32, 32, haze.data()));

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
