#include "DemoModels.h"
#include "AssetFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "JeepWeapons.h"
#include "MeshWriter.h"
#include "platform/codec/ImageWriter.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/system/FileSystem.h"

namespace {

using meshgen::Node;
using meshgen::BoxShape;
using plat::Color;

// A texture of size × size texels from a function of (x, y) in 0..1.
Color Rgb(float r, float g, float b, unsigned a = 255)
{
    auto c = [](float v) { return static_cast<unsigned>(std::fmin(std::fmax(v, 0.0f), 255.0f)); };
    return plat::ColorArgb(a, c(r), c(g), c(b));
}

bool WriteModelTextures(const std::string& folder)
{
    bool ok = true;
    // Planks with a dark frame: the crate's orange-brown.
    ok &= WriteAsset(folder + "/crate.tga", Texture(64, [](float x, float y) {
        const bool frame = x < 0.1f || x > 0.9f || y < 0.1f || y > 0.9f || std::fabs(x - y) < 0.06f;
        const float grain = static_cast<float>(NoiseByte(static_cast<unsigned>(x * 64), static_cast<unsigned>(y * 8))) / 255.0f;
        return frame ? Rgb(120, 70, 25) : Rgb(210 + 30 * grain, 130 + 20 * grain, 40);
    }));
    ok &= WriteAsset(folder + "/jeep.tga", Texture(64, [](float x, float y) {
        const bool stripe = std::fabs(x - 0.5f) < 0.08f;
        (void)y;
        return stripe ? Rgb(230, 230, 220) : Rgb(60, 150, 60);
    }));
    ok &= WriteAsset(folder + "/wheel.tga", Texture(32, [](float x, float y) {
        const float d = std::hypot(x - 0.5f, y - 0.5f);
        return d < 0.2f ? Rgb(170, 170, 175) : Rgb(35, 35, 38);
    }));
    ok &= WriteAsset(folder + "/wall.tga", Texture(64, [](float x, float y) {
        const int row = static_cast<int>(y * 8);
        const float bx = x * 4 + (row % 2 ? 0.5f : 0);
        const bool mortar = std::fmod(y * 8, 1.0f) < 0.12f || std::fmod(bx, 1.0f) < 0.06f;
        return mortar ? Rgb(200, 200, 195) : Rgb(170 + NoiseByte(static_cast<unsigned>(bx), static_cast<unsigned>(row)) % 40, 80, 60);
    }));
    ok &= WriteAsset(folder + "/roof.tga", Texture(32, [](float x, float y) {
        return std::fmod(y * 6 + std::sin(x * 25) * 0.1f, 1.0f) < 0.15f ? Rgb(90, 30, 25) : Rgb(160, 50, 40);
    }));
    ok &= WriteAsset(folder + "/grass.tga", Texture(64, [](float x, float y) {
        const float n = static_cast<float>(NoiseByte(static_cast<unsigned>(x * 64), static_cast<unsigned>(y * 64))) / 255.0f;
        return Rgb(70 + 30 * n, 120 + 40 * n, 50);
    }));
    ok &= WriteAsset(folder + "/bark.tga", Texture(32, [](float x, float y) {
        (void)y;
        return std::fmod(x * 8, 1.0f) < 0.3f ? Rgb(70, 45, 25) : Rgb(110, 75, 40);
    }));
    // Leaves with holes: alpha below one half is cut away by holey_tree.fx.
    ok &= WriteAsset(folder + "/leaves.tga", Texture(64, [](float x, float y) {
        const unsigned h = NoiseByte(static_cast<unsigned>(x * 16), static_cast<unsigned>(y * 16));
        const float d = std::hypot(x - 0.5f, y - 0.5f);
        const bool leaf = d < 0.48f && h > 60;
        return Rgb(40 + h % 40, 110 + h % 60, 30, leaf ? 255 : 0);
    }));
    ok &= WriteAsset(folder + "/metal.tga", Texture(32, [](float x, float y) {
        return Rgb(120 + 40 * y, 125 + 40 * y, 135 + 40 * y + 0 * x);
    }));
    // The tower's beacon: a red glow, its alpha falling outward.
    ok &= WriteAsset(folder + "/beacon.tga", Texture(32, [](float x, float y) {
        const float d = std::hypot(x - 0.5f, y - 0.5f) * 2;
        const float a = d >= 1 ? 0.35f : 0.35f + 0.65f * (1 - d);
        return Rgb(255, 60 + 120 * (1 - std::fmin(d, 1.0f)), 40, static_cast<unsigned>(a * 255));
    }));
    // A soft round glow, white with the alpha falling outward.
    ok &= WriteAsset(folder + "/glow.tga", Texture(64, [](float x, float y) {
        const float d = std::hypot(x - 0.5f, y - 0.5f) * 2;
        const float a = d >= 1 ? 0 : (1 - d) * (1 - d);
        return Rgb(255, 240, 200, static_cast<unsigned>(a * 255));
    }));
    return ok;
}

Node Named(const char* name)
{
    Node node;
    node.name = name;
    return node;
}

void PartBoxOf(Node& node, plat::Vec3 lo, plat::Vec3 hi)
{
    node.boxes.push_back({{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2, 0},
                          {(hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2, 0}});
}

}  // namespace

namespace demo {

// The player's car: a physics body of mass 1000 (hundredths) with chassis and
// cabin boxes, and four wheels as child nodes, the front pair at −y, each
// centred a wheel radius above the ground plane z = −2.17.
constexpr float kWheelRadius = 0.45f;
constexpr float kGround = -2.17f;

Node Jeep()
{
    Node jeep = Named("jeep");
    jeep.body = BoxShape({0, 0, -1.6f}, 2.0f, 4.0f, 1.4f, 1000);
    jeep.shapes.push_back(BoxShape({0, 0, -1.6f}, 2.0f, 4.0f, 0.6f));
    jeep.shapes.push_back(BoxShape({0, 0.4f, -1.0f}, 1.6f, 2.0f, 0.8f));
    // The chassis is drawn up to 1.57 above the ground at rest. Rays find
    // the car in one box over its whole length up to above the weapons on
    // its roof, its origin inside: the enemies' melee rays run 1.5 above
    // the ground, their line of sight ends at the origin and their shots
    // aim 0.3 above it. Only the lower parts are physics shapes.
    meshgen::AddBox(jeep, {-1.0f, -2.0f, -1.6f}, {1.0f, 2.0f, -0.6f});
    Node hull = Named("hull");
    hull.shapes.push_back(BoxShape({0, 0, -1.6f}, 2.0f, 4.0f, 2.1f));
    jeep.children.push_back(hull);
    meshgen::AddBox(jeep, {-0.8f, -0.6f, -1.0f}, {0.8f, 1.4f, -0.2f});
    const struct {
        const char* name;
        float x, y;
    } wheels[4] = {{"fr", 1.0f, -1.5f}, {"lf", -1.0f, -1.5f}, {"rr", 1.0f, 1.5f}, {"lr", -1.0f, 1.5f}};
    for (const auto& w : wheels) {
        Node wheel = Named(w.name);
        wheel.position = {w.x, w.y, kGround + kWheelRadius};
        wheel.body.shape = 1;
        wheel.body.radius = kWheelRadius;
        wheel.body.sy = 0.35f;
        meshgen::AddCylinderX(wheel, {0, 0, 0}, kWheelRadius, 0.35f, 16);
        jeep.children.push_back(wheel);
    }
    AddJeepWeapons(jeep);
    return jeep;
}

float GroundHeight(float x, float y)
{
    // Rolling hills up to 3 units.
    float h = 1.5f + 0.75f * std::sin(x * 0.06f) + 0.75f * std::cos(y * 0.05f);
    // A flat start area round the origin.
    const float r = std::hypot(x, y);
    if (r < 25) h *= r < 15 ? 0 : (r - 15) / 10;
    // A 15° ramp along +y beside the start: up over 20 units, a short top.
    if (std::fabs(x - 30) < 6 && y > 0 && y < 30) {
        const float slope = std::tan(15 * 3.14159265f / 180);
        h = std::max(h, std::min(y, 20.0f) * slope);
    }
    // Bumps along −x.
    if (x < -20 && x > -60 && std::fabs(y) < 6) h += 0.3f * std::fabs(std::sin(x * 1.5f));
    return h;
}

Node Ground()
{
    // "land": a level mesh, kept in memory unbaked for the physics' terrain.
    Node ground = Named("land");
    meshgen::AddTerrain(ground, 200, 100, GroundHeight, 10);
    PartBoxOf(ground, {-100, -100, -1}, {100, 100, 0});
    return ground;
}

Node Crate()
{
    Node crate = Named("crate");
    meshgen::AddBox(crate, {-1.5f, -1.5f, 0}, {1.5f, 1.5f, 3});
    PartBoxOf(crate, {-1.5f, -1.5f, 0}, {1.5f, 1.5f, 3});
    return crate;
}

Node House()
{
    Node house = Named("house");
    meshgen::AddBox(house, {-4, -3, 0}, {4, 3, 5}, 4);
    PartBoxOf(house, {-4, -3, 0}, {4, 3, 5});
    Node roof = Named("roof");
    // A four-sided pyramid turned to the walls: corners at 45°.
    meshgen::AddCylinderZ(roof, {0, 0, 5}, 5.6f, 3, 4, 0);
    for (CPVertex& v : roof.vertices) {
        const float x = v.position.x, y = v.position.y;
        v.position.x = (x - y) * 0.7071f * 1.0f;
        v.position.y = (x + y) * 0.7071f * 0.75f;
    }
    house.children.push_back(roof);
    return house;
}

Node Tower()
{
    Node tower = Named("tower");
    std::vector<plat::Vec2> octagon;
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * 3.14159265f / 4 + 3.14159265f / 8;
        octagon.push_back({3 * std::cos(a), 3 * std::sin(a)});
    }
    meshgen::AddExtrusion(tower, octagon, 0, 12);
    PartBoxOf(tower, {-3, -3, 0}, {3, 3, 12});
    Node top = Named("top");
    meshgen::AddCylinderZ(top, {0, 0, 12}, 3.4f, 3, 8, 0);
    tower.children.push_back(top);
    // A warning beacon on the tip, which its description makes blink.
    Node beacon = Named("beacon");
    meshgen::AddBox(beacon, {-0.35f, -0.35f, 14.7f}, {0.35f, 0.35f, 15.4f});
    tower.children.push_back(beacon);
    return tower;
}

Node Tree()
{
    Node trunk = Named("trunk");
    meshgen::AddCylinderZ(trunk, {0, 0, 0}, 0.35f, 4, 8);
    PartBoxOf(trunk, {-0.35f, -0.35f, 0}, {0.35f, 0.35f, 4});
    Node crown = Named("crown");
    // Three crossed leaf quads and a flat one on top.
    for (int i = 0; i < 3; ++i) {
        const float a = static_cast<float>(i) * 3.14159265f / 3, c = 3 * std::cos(a), s = 3 * std::sin(a);
        meshgen::AddQuad(crown, {-c, -s, 2.5f}, {c, s, 2.5f}, {c, s, 8.5f}, {-c, -s, 8.5f});
    }
    meshgen::AddQuad(crown, {-3, -3, 6}, {3, -3, 6}, {3, 3, 6}, {-3, 3, 6});
    trunk.children.push_back(crown);
    return trunk;
}

Node Lamp()
{
    Node lamp = Named("lamp");
    meshgen::AddCylinderZ(lamp, {0, 0, 0}, 0.12f, 4, 8);
    meshgen::AddBox(lamp, {-0.35f, -0.35f, 4}, {0.35f, 0.35f, 4.3f});
    PartBoxOf(lamp, {-0.35f, -0.35f, 0}, {0.35f, 0.35f, 4.3f});
    // The bulb under the head, which its description makes flicker.
    Node bulb = Named("bulb");
    meshgen::AddBox(bulb, {-0.25f, -0.25f, 3.8f}, {0.25f, 0.25f, 4.0f});
    lamp.children.push_back(bulb);
    return lamp;
}

// A flag on a pole as vertex frames: the cloth waves through `frames`
// frames of a sine along it, with the amplitude given.
Node Flag(int frames, float amplitude)
{
    Node flag = Named("flag");
    flag.body.mass = 0;
    flag.bounds.sx = 2;
    flag.bounds.sy = 4;
    flag.bounds.sz = 0.2f;
    flag.bounds.mass = 1;  // enables the bounding box
    flag.frameTime = 0.1f * 2400;  // stored in 1/2400 s
    for (int f = 0; f < frames; ++f) {
        Node frame;
        meshgen::AddCylinderZ(frame, {0, 0, 0}, 0.06f, 4, 6);
        const int columns = 8, rows = 4;
        const std::uint16_t base = static_cast<std::uint16_t>(frame.vertices.size());
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= columns; ++c) {
                const float u = static_cast<float>(c) / columns, v = static_cast<float>(r) / rows;
                const float phase = 6.2831853f * static_cast<float>(f) / static_cast<float>(frames);
                CPVertex vertex{};
                vertex.position = {u * 2, amplitude * u * std::sin(u * 6 - phase), 4 - v * 1.2f};
                vertex.normal = {0, -1, 0};
                vertex.diffuse = 0xFFFFFFFF;
                vertex.tu = u;
                vertex.tv = v;
                frame.vertices.push_back(vertex);
            }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const int k = base + r * (columns + 1) + c;
                for (int corner : {k, k + 1, k + columns + 2, k, k + columns + 2, k + columns + 1})
                    frame.indices.push_back(static_cast<std::uint16_t>(corner));
            }
        flag.frames.push_back({std::move(frame.vertices), std::move(frame.indices)});
    }
    return flag;
}

Node Wrong()
{
    Node wrong = Named("wrong");
    meshgen::AddBox(wrong, {-1, -1, 0}, {1, 1, 2});
    PartBoxOf(wrong, {-1, -1, 0}, {1, 1, 2});
    return wrong;
}

}  // namespace demo

bool WriteDemoModels(const std::string& dataFolder)
{
    const std::string meshes = dataFolder + "/Meshes", textures = dataFolder + "/Textures";
    std::error_code ec;
    std::filesystem::create_directories(meshes, ec);
    std::filesystem::create_directories(textures, ec);
    bool ok = WriteModelTextures(textures);
    ok &= WriteAsset(meshes + "/jeep.p3d", meshgen::EncodeP3D({demo::Jeep()}));
    ok &= WriteAsset(meshes + "/testground.msh", meshgen::EncodeMesh({demo::Ground()}));
    ok &= WriteAsset(meshes + "/crate.msh", meshgen::EncodeMesh({demo::Crate()}));
    ok &= WriteAsset(meshes + "/house.msh", meshgen::EncodeMesh({demo::House()}));
    ok &= WriteAsset(meshes + "/tower.msh", meshgen::EncodeMesh({demo::Tower()}));
    ok &= WriteAsset(meshes + "/tree.msh", meshgen::EncodeMesh({demo::Tree()}));
    ok &= WriteAsset(meshes + "/lamp.msh", meshgen::EncodeMesh({demo::Lamp()}));
    ok &= WriteAsset(meshes + "/wrong.msh", meshgen::EncodeMesh({demo::Wrong()}));
    // Animated: one file per animation of the same hierarchy.
    ok &= WriteAsset(meshes + "/flag_idle.msh", meshgen::EncodeAnimatedMesh(demo::Flag(8, 0.1f)));
    ok &= WriteAsset(meshes + "/flag_wave.msh", meshgen::EncodeAnimatedMesh(demo::Flag(8, 0.4f)));
    return ok;
}
