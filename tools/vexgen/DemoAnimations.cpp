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

// The walker's pose in one frame: how far each leg and arm swings forward
// (x), how high the body rides and how far it leans over (0 upright, 1 on
// the ground).
struct Pose {
    float leftLeg, rightLeg, leftArm, rightArm, bob, fall;
};

meshgen::Frame WalkerFrame(const Pose& p)
{
    Node n;
    // Fallen over: every box turned about the y axis towards −x.
    const float lean = p.fall * 1.5707963f;
    const float c = std::cos(lean), s = std::sin(lean);
    auto box = [&](plat::Vec3 lo, plat::Vec3 hi) {
        const std::size_t first = n.vertices.size();
        meshgen::AddBox(n, lo, hi);
        for (std::size_t i = first; i < n.vertices.size(); ++i) {
            plat::Vec3& v = n.vertices[i].position;
            v = {v.x * c - v.z * s, v.y, v.x * s + v.z * c};
            plat::Vec3& m = n.vertices[i].normal;
            m = {m.x * c - m.z * s, m.y, m.x * s + m.z * c};
        }
    };
    const float b = p.bob;
    box({-0.5f, -0.6f, 1.6f + b}, {0.5f, 0.6f, 2.8f + b});                              // body
    box({-0.3f, -0.3f, 2.8f + b}, {0.3f, 0.3f, 3.4f + b});                              // head
    box({-0.2f + p.leftLeg, -0.55f, 0}, {0.2f + p.leftLeg, -0.15f, 1.6f + b});         // legs
    box({-0.2f + p.rightLeg, 0.15f, 0}, {0.2f + p.rightLeg, 0.55f, 1.6f + b});
    box({-0.15f + p.leftArm, -0.95f, 1.7f + b}, {0.15f + p.leftArm, -0.6f, 2.7f + b});  // arms
    box({-0.15f + p.rightArm, 0.6f, 1.7f + b}, {0.15f + p.rightArm, 0.95f, 2.7f + b});
    return {std::move(n.vertices), std::move(n.indices)};
}

// One animated mesh file's root: the walker in `frames` poses, each shown
// for frameSeconds.
Node Walker(int frames, float frameSeconds, Pose (*pose)(float phase))
{
    Node walker;
    walker.name = "walker";
    walker.bounds.sx = 0.8f;
    walker.bounds.sy = 3.4f;
    walker.bounds.sz = 0.8f;
    walker.bounds.pz = 0;
    walker.bounds.mass = 1;  // the box below, not the frames' extent
    walker.frameTime = frameSeconds * 2400;  // stored in 1/2400 s
    for (int f = 0; f < frames; ++f) walker.frames.push_back(WalkerFrame(pose(static_cast<float>(f) / frames)));
    return walker;
}

Pose Run(float phase)
{
    const float swing = std::sin(phase * 6.2831853f);
    return {0.6f * swing, -0.6f * swing, -0.5f * swing, 0.5f * swing, 0.15f * std::fabs(swing), 0};
}

Pose Fire(float phase)
{
    // Both arms raised forward, a recoil at the start of each shot.
    const float recoil = 0.3f * (1 - phase);
    return {0, 0, 0.9f - recoil, 0.9f - recoil, 0, 0};
}

Pose Melee(float phase)
{
    const float strike = std::sin(phase * 3.1415927f);
    return {0.3f * strike, 0, -0.4f, 1.4f * strike, 0, 0};
}

Pose Death(float phase)
{
    return {0, 0, -0.3f * phase, -0.3f * phase, -0.2f * phase, phase};
}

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
    ok &= WriteAsset(meshes + "/walker_run.msh", meshgen::EncodeAnimatedMesh(Walker(8, 0.08f, Run)));
    ok &= WriteAsset(meshes + "/walker_fire.msh", meshgen::EncodeAnimatedMesh(Walker(4, 0.1f, Fire)));
    ok &= WriteAsset(meshes + "/walker_melee1.msh", meshgen::EncodeAnimatedMesh(Walker(6, 0.1f, Melee)));
    ok &= WriteAsset(meshes + "/walker_death1.msh", meshgen::EncodeAnimatedMesh(Walker(8, 0.12f, Death)));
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
