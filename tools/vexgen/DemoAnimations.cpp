#include "DemoAnimations.h"
#include "AssetFiles.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "MeshWriter.h"
#include "platform/system/FileSystem.h"

namespace demoanim {

PartKey TurnKey(float duration, float angle, float x, float y, float z)
{
    const float c = std::cos(angle), s = std::sin(angle);
    // Row vectors: rows (c, s, 0), (−s, c, 0), (0, 0, 1), translation last.
    return {duration, {c, -s, 0, x, s, c, 0, y, 0, 0, 1, z}};
}

std::vector<std::uint8_t> EncodePartAnimations(const std::vector<PartTrack>& parts)
{
    std::vector<std::uint8_t> out;
    auto raw = [&out](const void* p, std::size_t n) {
        out.insert(out.end(), static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
    };
    auto i32 = [&raw](std::int32_t v) { raw(&v, 4); };
    i32(static_cast<std::int32_t>(parts.size()));
    for (const PartTrack& part : parts) {
        i32(static_cast<std::int32_t>(part.name.size()));
        raw(part.name.data(), part.name.size());
        i32(static_cast<std::int32_t>(part.keys.size()));
        for (const PartKey& key : part.keys) {
            raw(&key.duration, 4);
            raw(key.columns, sizeof key.columns);
        }
    }
    return out;
}

}  // namespace demoanim

namespace {

using meshgen::Node;

// A door frame (two posts and a lintel) with its door as a child, hinged at
// the origin of the door node: a part animation turns it about the hinge.
Node DoorFrame()
{
    Node frame;
    frame.name = "doorframe";
    meshgen::AddBox(frame, {-0.3f, -0.3f, 0}, {0, 0.3f, 4});
    meshgen::AddBox(frame, {3, -0.3f, 0}, {3.3f, 0.3f, 4});
    meshgen::AddBox(frame, {-0.3f, -0.3f, 4}, {3.3f, 0.3f, 4.5f});
    frame.boxes.push_back({{1.5f, 0, 2.25f, 0}, {1.8f, 0.3f, 2.25f, 0}});
    Node door;
    door.name = "door";
    meshgen::AddBox(door, {0, -0.1f, 0}, {3, 0.1f, 4});
    frame.children.push_back(door);
    return frame;
}

Node LogPile()
{
    Node logs;
    logs.name = "campfire";
    for (int i = 0; i < 3; ++i) {
        const float a = static_cast<float>(i) * 2.0943951f, c = std::cos(a), s = std::sin(a);
        const std::size_t first = logs.vertices.size();
        meshgen::AddBox(logs, {-1, -0.15f, 0}, {1, 0.15f, 0.3f});
        for (std::size_t v = first; v < logs.vertices.size(); ++v) {
            plat::Vec3& p = logs.vertices[v].position;
            p = {p.x * c - p.y * s, p.x * s + p.y * c, p.z + 0.05f * static_cast<float>(i)};
        }
    }
    return logs;
}

}  // namespace

bool WriteDemoAnimations(const std::string& dataFolder)
{
    const std::string meshes = dataFolder + "/Meshes", animations = dataFolder + "/Animations";
    std::error_code ec;
    std::filesystem::create_directories(meshes, ec);
    std::filesystem::create_directories(animations, ec);
    bool ok = true;
    ok &= WriteAsset(meshes + "/door.msh", meshgen::EncodeMesh({DoorFrame()}));
    ok &= WriteAsset(meshes + "/campfire.msh", meshgen::EncodeMesh({LogPile()}));
    // The door swings open over a second, stays, swings shut and stays:
    // a pass ends at the second-to-last key, so the last is a spare.
    using demoanim::TurnKey;
    ok &= WriteAsset(animations + "/door.anm",
                demoanim::EncodePartAnimations({{"door",
                                                 {TurnKey(1.0f, 0, 0, 0, 0), TurnKey(1.0f, 1.4f, 0, 0, 0),
                                                  TurnKey(1.0f, 1.4f, 0, 0, 0), TurnKey(1.0f, 0, 0, 0, 0),
                                                  TurnKey(1.0f, 0, 0, 0, 0), TurnKey(1.0f, 0, 0, 0, 0)}}}));
    return ok;
}
