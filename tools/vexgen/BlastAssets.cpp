#include "BlastAssets.h"
#include "AssetFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "MeshWriter.h"
#include "platform/codec/ImageWriter.h"
#include "platform/graphics/GraphicsTypes.h"

namespace {

using meshgen::Node;
using meshgen::Shape;
using plat::Color;

// A size × size texture of cells × cells frames, each texel from its place
// in 0..1 within its frame, the frame's number and the texel's own place.
std::vector<std::uint8_t> Atlas(std::uint32_t size, std::uint32_t cells,
                                const std::function<Color(float, float, std::uint32_t, std::uint32_t, std::uint32_t)>& texel)
{
    std::vector<Color> texels(static_cast<std::size_t>(size) * size);
    const std::uint32_t cell = size / cells;
    for (std::uint32_t y = 0; y < size; ++y)
        for (std::uint32_t x = 0; x < size; ++x) {
            const float u = (static_cast<float>(x % cell) + 0.5f) / static_cast<float>(cell);
            const float v = (static_cast<float>(y % cell) + 0.5f) / static_cast<float>(cell);
            texels[static_cast<std::size_t>(y) * size + x] = texel(u, v, (y / cell) * cells + x / cell, x, y);
        }
    return plat::EncodeTga(size, size, texels.data());
}

// A fireball in sixteen frames, row by row: a white-hot core swelling into
// orange flame, then darkening into a ragged cloud of smoke that thins out.
Color Fireball(float u, float v, std::uint32_t frame, std::uint32_t x, std::uint32_t y)
{
    const float t = static_cast<float>(frame) / 15.0f;
    const float dx = u - 0.5f, dy = v - 0.5f;
    const float angle = std::atan2(dy, dx);
    const float ragged = 0.025f * std::sin(angle * 7 + t * 3) + 0.02f * std::sin(angle * 11 - t * 5);
    const float radius = 0.3f + 0.17f * std::sqrt(t) + ragged;
    const float d = std::sqrt(dx * dx + dy * dy) / radius;
    if (d >= 1) return 0;
    // Billows: coarse noise, smoothed over a few texels.
    const float billow = (static_cast<float>(NoiseByte(x / 6, y / 6)) + static_cast<float>(NoiseByte(x / 6 + 1, y / 6)) +
                          static_cast<float>(NoiseByte(x / 6, y / 6 + 1))) / 765.0f;
    const float edge = std::clamp((1 - d) * 4, 0.0f, 1.0f);
    // The heat falls over the first half; the smoke greys the rest.
    const float heat = std::clamp(1.35f - 1.7f * t - 0.55f * d * d + 0.25f * (billow - 0.5f), 0.0f, 1.0f);
    const float smoke = 0.1f + 0.2f * billow;
    const float r = smoke + (1 - smoke) * std::sqrt(heat);
    const float g = smoke + (0.9f - smoke) * heat;
    const float b = smoke + (0.7f - smoke) * heat * heat * heat;
    const float a = edge * (1 - 0.6f * t * t) * (0.8f + 0.2f * billow);
    return Argb(a, r, g, b);
}

// A plasma burst in sixteen frames: a white-violet flash that swells into
// a ring of crackling arcs and thins out.
Color PlasmaBurst(float u, float v, std::uint32_t frame, std::uint32_t x, std::uint32_t y)
{
    const float t = static_cast<float>(frame) / 15.0f;
    const float dx = u - 0.5f, dy = v - 0.5f;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float angle = std::atan2(dy, dx);
    const float ring = 0.12f + 0.33f * std::sqrt(t);
    const float arcs = std::pow(std::fabs(std::sin(angle * 9 + t * 7 + d * 30)), 6.0f);
    const float grain = static_cast<float>(NoiseByte(x / 2, y / 2)) / 255.0f;
    const float core = std::clamp(1 - d / (0.22f * (1 - t) + 0.01f), 0.0f, 1.0f);
    const float shell = std::clamp(1 - std::fabs(d - ring) * 14, 0.0f, 1.0f) * (0.6f + 0.4f * arcs);
    const float a = std::clamp(core + shell * (1 - t) + 0.15f * grain * shell, 0.0f, 1.0f);
    const float white = core * core;
    return Argb(a, 0.55f + 0.45f * white, 0.35f + 0.65f * white, 1);
}

// A bonus crate's face in four frames, two by two: a dark frame round a
// bright field in the kind's colour, with a white ring in the middle that
// pulses out and back, so that a pickup draws the eye from afar.
std::vector<std::uint8_t> BonusFace(float r, float g, float b)
{
    return Atlas(64, 2, [=](float u, float v, std::uint32_t frame, std::uint32_t, std::uint32_t) {
        const bool edge = u < 0.12f || u > 0.88f || v < 0.12f || v > 0.88f;
        if (edge) return Argb(1, 0.15f, 0.15f, 0.18f);
        const float d = std::hypot(u - 0.5f, v - 0.5f);
        static const float kRadius[4] = {0.16f, 0.22f, 0.28f, 0.22f};
        const float radius = kRadius[frame % 4];
        if (d > radius - 0.05f && d < radius + 0.05f) return Argb(1, 1, 1, 1);
        return Argb(1, r, g, b);
    });
}

// A rigid body standing on its lowest point: one box shape of the sizes
// (x, y, height), mass in hundredths.
void GiveBody(Node& node, float sizeX, float sizeY, float height, float mass)
{
    node.position = {0, 0, height / 2};
    node.body.sx = sizeX;
    node.body.sy = height;
    node.body.sz = sizeY;
    node.body.mass = mass;
    Shape shape;
    shape.sx = sizeX;
    shape.sy = height;
    shape.sz = sizeY;
    shape.pz = -height / 2;
    node.shapes.push_back(shape);
}

// A mine: a flat puck with a trigger cap, the larger the later mine.
Node Mine(const char* name, float radius)
{
    Node mine;
    mine.name = name;
    const float height = 0.3f;
    meshgen::AddCylinderZ(mine, {0, 0, -height / 2}, radius, height, 12);
    meshgen::AddCylinderZ(mine, {0, 0, height / 2}, radius * 0.35f, 0.12f, 8, radius * 0.2f);
    GiveBody(mine, 2 * radius, 2 * radius, height, 100 + 40 * radius);
    return mine;
}

Node Barrel()
{
    Node barrel;
    barrel.name = "barrel";
    meshgen::AddCylinderZ(barrel, {0, 0, -0.7f}, 0.5f, 1.4f, 14);
    GiveBody(barrel, 1.0f, 1.0f, 1.4f, 150);
    return barrel;
}

Node BonusCrate(const char* name)
{
    Node crate;
    crate.name = name;
    meshgen::AddBox(crate, {-0.6f, -0.6f, 0}, {0.6f, 0.6f, 1.2f});
    crate.boxes.push_back({{0, 0, 0.6f, 0}, {0.6f, 0.6f, 0.6f, 0}});
    return crate;
}

// The EMP's shell: a sphere swelling over its frames; the last frame is a
// speck, so that the shell is gone once its one pass has played.
meshgen::Frame Shell(float radius)
{
    Node n;
    const int rings = 6, segments = 12;
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j <= segments; ++j) {
            const float theta = 3.14159265f * static_cast<float>(i) / rings;
            const float phi = 6.2831853f * static_cast<float>(j) / segments;
            const plat::Vec3 normal{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
            CPVertex vertex{};
            vertex.position = {normal.x * radius, normal.y * radius, normal.z * radius};
            vertex.normal = normal;
            vertex.diffuse = 0xFFFFFFFFu;
            vertex.tu = static_cast<float>(j) / segments;
            vertex.tv = static_cast<float>(i) / rings;
            n.vertices.push_back(vertex);
        }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const auto a = static_cast<std::uint16_t>(i * (segments + 1) + j);
            const auto b = static_cast<std::uint16_t>(a + segments + 1);
            n.indices.insert(n.indices.end(), {a, b, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 1), b,
                                               static_cast<std::uint16_t>(b + 1)});
        }
    return {std::move(n.vertices), std::move(n.indices)};
}

Node EmpShell()
{
    Node shell;
    shell.name = "emp";
    shell.bounds.sx = 12;
    shell.bounds.sy = 12;
    shell.bounds.sz = 12;
    shell.bounds.pz = -6;
    shell.bounds.mass = 1;
    shell.frameTime = 0.06f * 2400;  // stored in 1/2400 s
    for (float radius : {0.5f, 1.5f, 3.0f, 4.5f, 6.0f, 7.5f, 9.0f, 0.05f}) shell.frames.push_back(Shell(radius));
    return shell;
}

}  // namespace

bool WriteBlastAssets(const std::string& dataFolder)
{
    const std::string meshes = dataFolder + "/Meshes", textures = dataFolder + "/Textures";
    std::error_code ec;
    std::filesystem::create_directories(meshes, ec);
    std::filesystem::create_directories(textures, ec);
    bool ok = true;

    ok &= WriteAsset(textures + "/explosion.tga", Atlas(256, 4, Fireball));
    ok &= WriteAsset(textures + "/plasma_burst.tga", Atlas(256, 4, PlasmaBurst));
    // The plasma burst's flash: a violet glow, its alpha falling outward.
    ok &= WriteAsset(textures + "/plasma_glow.tga", Atlas(64, 1, [](float u, float v, std::uint32_t, std::uint32_t, std::uint32_t) {
        const float d = std::min(1.0f, std::hypot(u - 0.5f, v - 0.5f) * 2);
        return Argb((1 - d) * (1 - d), 0.7f, 0.45f, 1);
    }));
    // The EMP's crackling blue.
    ok &= WriteAsset(textures + "/emp.tga", Atlas(64, 1, [](float u, float v, std::uint32_t, std::uint32_t x, std::uint32_t y) {
        const float arc = std::pow(std::fabs(std::sin(u * 25 + 6 * v) * std::sin(v * 19 - 4 * u)), 8.0f);
        const float grain = static_cast<float>(NoiseByte(x, y)) / 255.0f;
        return Argb(0.35f + 0.65f * std::max(arc, grain * 0.3f), 0.1f + 0.7f * arc, 0.35f + 0.55f * arc, 1);
    }));
    const struct {
        const char* name;
        float r, g, b;
    } bonuses[] = {{"bonus_time", 0.2f, 0.5f, 1.0f},
                   {"bonus_money", 0.2f, 0.8f, 0.3f},
                   {"bonus_armor", 0.9f, 0.2f, 0.15f},
                   {"bonus_super", 1.0f, 0.85f, 0.1f},
                   {"bonus_laser", 0.7f, 0.3f, 0.95f},
                   {"bonus_mine", 1.0f, 0.5f, 0.1f}};
    for (const auto& bonus : bonuses) {
        ok &= WriteAsset(textures + "/" + bonus.name + ".tga", BonusFace(bonus.r, bonus.g, bonus.b));
        ok &= WriteAsset(meshes + "/" + bonus.name + ".msh", meshgen::EncodeMesh({BonusCrate(bonus.name)}));
    }

    ok &= WriteAsset(meshes + "/mine1.p3d", meshgen::EncodeP3D({Mine("mine1", 0.45f)}));
    ok &= WriteAsset(meshes + "/mine2.p3d", meshgen::EncodeP3D({Mine("mine2", 0.55f)}));
    ok &= WriteAsset(meshes + "/mine3.p3d", meshgen::EncodeP3D({Mine("mine3", 0.65f)}));
    ok &= WriteAsset(meshes + "/barrel.p3d", meshgen::EncodeP3D({Barrel()}));
    ok &= WriteAsset(meshes + "/emp_exp.msh", meshgen::EncodeAnimatedMesh(EmpShell()));
    return ok;
}
