#include "JeepWeapons.h"
#include "AssetFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/codec/ImageWriter.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/system/FileSystem.h"

namespace {

using meshgen::Node;

// The cabin roof, where every weapon stands; the car faces −y.
constexpr float kRoof = -0.2f;

Node Named(const std::string& name, plat::Vec3 position)
{
    Node node;
    node.name = name;
    node.position = position;
    return node;
}

// The four flashes of a weapon whose muzzle is at (x, y, z) in the weapon's
// frame; twin guns alternate between their barrels at ±spread.
void AddFlashes(Node& weapon, const std::string& base, float y, float z, float spread)
{
    const char* const suffixes[4] = {"", "_01", "_02", "_03"};
    for (int i = 0; i < 4; ++i) {
        const float x = spread * (i % 2 == 0 ? 1.0f : -1.0f);
        const float size = 0.18f + 0.04f * static_cast<float>(i);
        Node flash = Named("flare_" + base + suffixes[i], {x, y, z});
        // A star of two crossed quads, seen from the side and from above.
        meshgen::AddQuad(flash, {0, -size * 2, -size}, {0, size * 0.5f, -size}, {0, size * 0.5f, size},
                         {0, -size * 2, size});
        meshgen::AddQuad(flash, {-size, -size * 2, 0}, {size, -size * 2, 0}, {size, size * 0.5f, 0},
                         {-size, size * 0.5f, 0});
        weapon.children.push_back(std::move(flash));
    }
}

struct Mount {
    const char* name;
    float length;    // of the barrel, along −y
    float width;     // of the body
    float spread;    // twin barrels at ±spread, 0 for one
    float calibre;   // half the barrel's side
};

Node WeaponNode(const Mount& m)
{
    Node weapon = Named(m.name, {0, 0.3f, kRoof});
    // The breech on the roof, the barrel (or two) forward from it.
    meshgen::AddBox(weapon, {-m.width / 2, -0.3f, 0}, {m.width / 2, 0.4f, 0.35f});
    const float zc = 0.2f;
    if (std::string(m.name) == "hmgun") {
        // The spinning barrel is its own child, turned about y.
        Node barrel = Named("stvol", {0, -0.3f, zc});
        for (int i = 0; i < 3; ++i) {
            const float a = static_cast<float>(i) * 2.0944f;
            const float x = 0.08f * std::cos(a), z = 0.08f * std::sin(a);
            meshgen::AddBox(barrel, {x - 0.04f, -m.length, z - 0.04f}, {x + 0.04f, 0, z + 0.04f});
        }
        weapon.children.push_back(std::move(barrel));
    } else if (m.spread > 0) {
        for (float x : {-m.spread, m.spread})
            meshgen::AddBox(weapon, {x - m.calibre, -0.3f - m.length, zc - m.calibre},
                            {x + m.calibre, -0.3f, zc + m.calibre});
    } else {
        meshgen::AddBox(weapon, {-m.calibre, -0.3f - m.length, zc - m.calibre}, {m.calibre, -0.3f, zc + m.calibre});
    }
    AddFlashes(weapon, m.name, -0.3f - m.length - 0.1f, zc, m.spread);
    return weapon;
}

unsigned ClampByte(float v)
{
    return static_cast<unsigned>(std::clamp(v, 0.0f, 255.0f));
}

}  // namespace

void AddJeepWeapons(Node& jeep)
{
    const Mount mounts[] = {
        {"lgun", 1.0f, 0.3f, 0, 0.05f},       {"mgun", 1.2f, 0.35f, 0, 0.06f},
        {"mgun2x", 1.2f, 0.45f, 0.12f, 0.05f}, {"lgun2x", 1.0f, 0.4f, 0.1f, 0.045f},
        {"hmgun", 1.3f, 0.45f, 0, 0.1f},       {"ssrlauncher", 0.6f, 0.6f, 0.15f, 0.1f},
        {"rlauncher", 1.0f, 0.5f, 0, 0.15f},   {"firethrower", 0.8f, 0.5f, 0, 0.12f},
        {"shotgun", 1.0f, 0.35f, 0, 0.07f},    {"autoshotgun", 1.1f, 0.45f, 0, 0.08f},
        {"gauss", 1.5f, 0.5f, 0, 0.09f},       {"plasma", 0.9f, 0.55f, 0, 0.14f},
    };
    for (const Mount& m : mounts) jeep.children.push_back(WeaponNode(m));

    // Bumpers across the nose: a plain bar, and one with thorns.
    Node bar = Named("bumper1", {0, -2.0f, -1.5f});
    meshgen::AddBox(bar, {-1.1f, -0.25f, 0}, {1.1f, 0, 0.3f});
    jeep.children.push_back(std::move(bar));
    Node thorns = Named("bumper_thorn", {0, -2.0f, -1.5f});
    meshgen::AddBox(thorns, {-1.1f, -0.25f, 0}, {1.1f, 0, 0.3f});
    for (int i = 0; i < 5; ++i) {
        const float x = -0.9f + 0.45f * static_cast<float>(i);
        meshgen::AddCylinderZ(thorns, {x, -0.25f, 0.15f}, 0.08f, 0.1f, 6);
        meshgen::AddBox(thorns, {x - 0.04f, -0.7f, 0.11f}, {x + 0.04f, -0.25f, 0.19f});
    }
    jeep.children.push_back(std::move(thorns));
}

bool WriteJeepWeaponTextures(const std::string& dataFolder)
{
    const std::string textures = dataFolder + "/Textures";
    std::error_code ec;
    std::filesystem::create_directories(textures, ec);
    bool ok = true;
    // The laser beam: a red core fading to nothing across its width.
    ok &= WriteAsset(textures + "/lazer.tga", Texture(64, 16, [](float, float v) {
        const float d = std::fabs(v - 0.5f) * 2;
        const float core = std::max(0.0f, 1 - d * 3);
        const float glow = (1 - d) * (1 - d);
        return plat::ColorArgb(ClampByte(255 * glow), 255, ClampByte(80 + 175 * core), ClampByte(60 + 195 * core));
    }));
    // Gunmetal with a lighter rim.
    ok &= WriteAsset(textures + "/weapon.tga", Texture(32, 32, [](float x, float y) {
        const bool rim = x < 0.08f || x > 0.92f || y < 0.08f || y > 0.92f;
        const float v = rim ? 120 : 70 + 20 * std::sin(y * 20);
        return plat::ColorArgb(255, ClampByte(v), ClampByte(v + 4), ClampByte(v + 10));
    }));
    return ok;
}
