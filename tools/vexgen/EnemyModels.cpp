#include "EnemyModels.h"
#include "AssetFiles.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "MeshWriter.h"
#include "platform/codec/ImageWriter.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/math/MathConstants.h"
#include "platform/math/Matrix.h"

namespace {

using meshgen::Frame;
using meshgen::Node;
using meshgen::Shape;

using plat::kPi;

// What an enemy's root carries: its name, the box its physics body and ray
// tests use (from its feet, ground units below the origin), and its mass in
// the file's hundredths.
struct Body {
    const char* name;
    float width, length, height, ground, mass;
};

Shape BoxShape(const Body& b, float mass)
{
    Shape s;
    s.sx = b.width;
    s.sy = b.height;
    s.sz = b.length;
    s.pz = -b.ground;
    s.mass = mass;
    return s;
}

// One animation of an enemy: the invisible root (the body, the report
// frames: as many frames as the model, drawing nothing) over the visible
// model in `frames` poses, each shown for frameSeconds.
Node Enemy(const Body& b, const std::string& modelName, int frames, float frameSeconds,
           const std::function<Frame(float phase)>& pose)
{
    Node root;
    root.name = b.name;
    root.body = BoxShape(b, b.mass);
    // The view box: generous, so that a body lying flat is still drawn.
    root.bounds = BoxShape(b, 1);
    root.bounds.sx = root.bounds.sz = b.height;
    root.shapes.push_back(BoxShape(b, b.mass));
    root.frameTime = frameSeconds * 2400;  // stored in 1/2400 s
    root.frames.assign(static_cast<std::size_t>(frames), Frame{});

    Node model;
    model.name = modelName;
    model.frameTime = root.frameTime;
    for (int f = 0; f < frames; ++f) model.frames.push_back(pose(static_cast<float>(f) / static_cast<float>(frames)));
    root.children.push_back(std::move(model));
    return root;
}

// A two-legged figure's pose: how far each leg and arm swings forward, how
// high the body rides, how far it has fallen (1 flat on its back, −1 on
// its face) and, for a gunner, the gun's recoil.
struct Pose {
    float leftLeg, rightLeg, leftArm, rightArm, bob, fall, recoil;
};

// The figure drawn facing +x, 3.4 high at scale 1, then turned to face −y
// with its feet at −ground.
Frame Figure(const Pose& p, float scale, float ground, bool gun)
{
    Node n;
    const float lean = p.fall * kPi / 2;
    const float c = std::cos(lean), s = std::sin(lean);
    auto box = [&](plat::Vec3 lo, plat::Vec3 hi) {
        const std::size_t first = n.vertices.size();
        meshgen::AddBox(n, lo * scale, hi * scale);
        for (std::size_t i = first; i < n.vertices.size(); ++i) {
            plat::Vec3& v = n.vertices[i].position;
            v = {v.x * c - v.z * s, v.y, v.x * s + v.z * c};
            v = {v.y, -v.x, v.z - ground};
            plat::Vec3& m = n.vertices[i].normal;
            m = {m.x * c - m.z * s, m.y, m.x * s + m.z * c};
            m = {m.y, -m.x, m.z};
        }
    };
    const float b = p.bob;
    box({-0.5f, -0.6f, 1.6f + b}, {0.5f, 0.6f, 2.8f + b});                              // body
    box({-0.3f, -0.3f, 2.8f + b}, {0.3f, 0.3f, 3.4f + b});                              // head
    box({-0.2f + p.leftLeg, -0.55f, 0}, {0.2f + p.leftLeg, -0.15f, 1.6f + b});         // legs
    box({-0.2f + p.rightLeg, 0.15f, 0}, {0.2f + p.rightLeg, 0.55f, 1.6f + b});
    box({-0.15f + p.leftArm, -0.95f, 1.7f + b}, {0.15f + p.leftArm, -0.6f, 2.7f + b});  // arms
    box({-0.15f + p.rightArm, 0.6f, 1.7f + b}, {0.15f + p.rightArm, 0.95f, 2.7f + b});
    if (gun) {
        // Held at the right hip, pointing forward: its muzzle where the
        // scavenger's fire line puts it.
        const float r = p.recoil;
        box({0.1f - r, 0.25f, 2.55f + b}, {1.0f - r, 0.45f, 2.75f + b});
        box({-0.1f - r, 0.2f, 2.35f + b}, {0.3f - r, 0.5f, 2.75f + b});
    }
    return {std::move(n.vertices), std::move(n.indices)};
}

Pose Run(float phase)
{
    const float swing = std::sin(phase * 2 * kPi);
    return {0.6f * swing, -0.6f * swing, -0.5f * swing, 0.5f * swing, 0.15f * std::fabs(swing), 0, 0};
}

// Both arms raised forward, a recoil at the start of each shot.
Pose Aim(float phase)
{
    const float recoil = 0.3f * (1 - phase);
    return {0, 0, 0.9f - recoil, 0.9f - recoil, 0, 0, 0};
}

// The right arm swings back, then strikes home at 80 % of the swing (the
// report frame 8 of 10).
Pose Strike(float phase)
{
    const float reach = phase < 0.8f ? -0.4f + 1.8f * phase / 0.8f : 1.4f - 2.0f * (phase - 0.8f);
    return {0.3f * std::fmax(reach, 0.0f) / 1.4f, 0, -0.4f, reach, 0, 0, 0};
}

// Left, then right: each arm strikes home at the report frames 6 and 12
// of 14.
Pose DoubleStrike(float phase)
{
    auto arm = [](float phase, float at) {
        const float d = phase - at;
        return 1.4f * std::exp(-d * d * 60) - 0.3f;
    };
    return {0.2f, 0.2f, arm(phase, 6.0f / 14), arm(phase, 12.0f / 14), 0, 0, 0};
}

// The heavy walker's spit: it leans in with its arms back, most at the
// report frame 3 of 6, and straightens again.
Pose Spit(float phase)
{
    const float d = phase - 3.0f / 6;
    const float lunge = std::exp(-d * d * 40);
    return {0.1f, -0.1f, -0.4f * lunge, -0.4f * lunge, 0, -0.16f * lunge, 0};
}

Pose Fall(float phase, float direction)
{
    const float f = std::fmin(phase * 1.2f, 1.0f);
    return {0, 0, -0.3f * f, -0.3f * f, -0.2f * f, direction * f, 0};
}

// The two ways a figure falls: to its left and to its right.
Pose FallLeft(float phase)
{
    return Fall(phase, 1);
}

Pose FallRight(float phase)
{
    return Fall(phase, -1);
}

// The scavenger's burst: the gun kicks at the report frame 4 of 6.
Pose Burst(float phase)
{
    const float d = phase - 4.0f / 6;
    return {0.1f, -0.1f, 0.8f, 0.6f, 0, 0, d >= 0 && d < 0.25f ? 0.25f : 0};
}

// The small tank, facing −y with its tracks ground units below the origin:
// a hull on two tracks, a turret with two barrels at x = ±0.6. A barrel
// kicks back by its recoil; the turret lifts and the hull tips over as it
// dies.
struct TankPose {
    float bob, leftRecoil, rightRecoil, roll, pitch, turretLift;
};

Frame Tank(const TankPose& p, float ground)
{
    Node n;
    const float cr = std::cos(p.roll), sr = std::sin(p.roll), cp = std::cos(p.pitch), sp = std::sin(p.pitch);
    auto box = [&](plat::Vec3 lo, plat::Vec3 hi, float lift) {
        const std::size_t first = n.vertices.size();
        meshgen::AddBox(n, lo, hi);
        for (std::size_t i = first; i < n.vertices.size(); ++i) {
            auto turn = [&](plat::Vec3 v) {
                v = {v.x * cr - v.z * sr, v.y, v.x * sr + v.z * cr};
                return plat::Vec3{v.x, v.y * cp - v.z * sp, v.y * sp + v.z * cp};
            };
            plat::Vec3& v = n.vertices[i].position;
            v = turn({v.x, v.y, v.z + lift});
            v.z += p.bob - ground;
            n.vertices[i].normal = turn(n.vertices[i].normal);
        }
    };
    box({-1.2f, -1.7f, 0}, {-0.75f, 1.7f, 0.6f}, 0);  // tracks
    box({0.75f, -1.7f, 0}, {1.2f, 1.7f, 0.6f}, 0);
    box({-0.8f, -1.5f, 0.3f}, {0.8f, 1.6f, 1.1f}, 0);  // hull
    box({-0.75f, -0.7f, 1.1f}, {0.75f, 0.9f, 2.4f}, p.turretLift);  // turret
    box({-0.7f, -3.0f + p.leftRecoil, 2.1f}, {-0.5f, -0.7f + p.leftRecoil, 2.3f}, p.turretLift);  // barrels
    box({0.5f, -3.0f + p.rightRecoil, 2.1f}, {0.7f, -0.7f + p.rightRecoil, 2.3f}, p.turretLift);
    return {std::move(n.vertices), std::move(n.indices)};
}

// Each barrel kicks back at its report frame: the left at 4, the right at
// 10 of 12.
TankPose Salvo(float phase)
{
    auto kick = [phase](float at) {
        const float d = phase - at;
        return d >= 0 && d < 0.15f ? 0.5f * (1 - d / 0.15f) : 0.0f;
    };
    return {0, kick(4.0f / 12), kick(10.0f / 12), 0, 0, 0};
}

plat::Color Lit(float level, float r, float g, float b)
{
    auto c = [](float v) { return static_cast<unsigned>(std::fmin(std::fmax(v, 0.0f), 255.0f)); };
    return plat::ColorArgb(255, c(level * r), c(level * g), c(level * b));
}

}  // namespace

bool WriteEnemyModels(const std::string& dataFolder)
{
    const std::string meshes = dataFolder + "/Meshes", textures = dataFolder + "/Textures";
    std::error_code ec;
    std::filesystem::create_directories(meshes, ec);
    std::filesystem::create_directories(textures, ec);
    bool ok = true;
    auto write = [&](const std::string& file, const Node& root) {
        ok &= WriteAsset(meshes + "/" + file, meshgen::EncodeAnimatedMesh(root));
    };

    // A walker's figure at a scale of the walker's, its origin 1.2 times the
    // scale above its feet, with or without a gun at its hip.
    auto walkerFigure = [](float scale, bool gun) {
        return [scale, gun](Pose (*pose)(float)) {
            return [pose, scale, gun](float phase) { return Figure(pose(phase), scale, 1.2f * scale, gun); };
        };
    };

    // The walker: 3.4 high, its origin 1.2 above its feet; it bites.
    const Body walker{"walker", 1.0f, 1.0f, 3.4f, 1.2f, 200};
    const auto figure = walkerFigure(1.0f, false);
    write("walker_run.msh", Enemy(walker, "walker_body", 8, 0.08f, figure(Run)));
    write("walker_fire.msh", Enemy(walker, "walker_body", 4, 0.1f, figure(Aim)));
    write("walker_melee1.msh", Enemy(walker, "walker_body", 10, 0.08f, figure(Strike)));
    write("walker_melee2.msh", Enemy(walker, "walker_body", 14, 0.07f, figure(DoubleStrike)));
    write("walker_death1.msh", Enemy(walker, "walker_body", 8, 0.12f, figure(FallLeft)));
    write("walker_death2.msh", Enemy(walker, "walker_body", 8, 0.12f, figure(FallRight)));

    // The heavy walker: the walker's figure 1.15 times as large, its origin
    // 1.38 above its feet; it bites and spits plasma.
    const float heavy = 1.15f;
    const Body walker2{"walker_2", 1.15f, 1.15f, 3.4f * heavy, 1.2f * heavy, 260};
    const auto heavyFigure = walkerFigure(heavy, false);
    write("walker_2_run.msh", Enemy(walker2, "walker_2_body", 8, 0.09f, heavyFigure(Run)));
    write("walker_2_fire.msh", Enemy(walker2, "walker_2_body", 6, 0.1f, heavyFigure(Spit)));
    write("walker_2_melee1.msh", Enemy(walker2, "walker_2_body", 10, 0.08f, heavyFigure(Strike)));
    write("walker_2_death1.msh", Enemy(walker2, "walker_2_body", 8, 0.12f, heavyFigure(FallLeft)));
    write("walker_2_death2.msh", Enemy(walker2, "walker_2_body", 8, 0.12f, heavyFigure(FallRight)));

    // The giant walker: half as large again as the walker, its origin 1.8
    // above its feet, a gun at its hip; it stomps as the walker bites.
    const float giant = 1.5f;
    const Body walker3{"walker3", 1.5f, 1.5f, 3.4f * giant, 1.2f * giant, 400};
    const auto giantFigure = walkerFigure(giant, true);
    write("walker3_run.msh", Enemy(walker3, "walker3_body", 8, 0.1f, giantFigure(Run)));
    write("walker3_fire.msh", Enemy(walker3, "walker3_body", 6, 0.1f, giantFigure(Burst)));
    write("walker3_melee1.msh", Enemy(walker3, "walker3_body", 10, 0.08f, giantFigure(Strike)));
    write("walker3_melee2.msh", Enemy(walker3, "walker3_body", 14, 0.07f, giantFigure(DoubleStrike)));
    write("walker3_death1.msh", Enemy(walker3, "walker3_body", 8, 0.12f, giantFigure(FallLeft)));
    write("walker3_death2.msh", Enemy(walker3, "walker3_body", 8, 0.12f, giantFigure(FallRight)));

    // The scavenger: a smaller figure with a machine gun, its origin 1 above
    // its feet.
    const Body scav{"scav", 1.0f, 1.0f, 3.2f, 1.0f, 200};
    const float small = 3.2f / 3.4f;
    auto gunner = [small](Pose (*pose)(float)) {
        return [pose, small](float phase) { return Figure(pose(phase), small, 1.0f, true); };
    };
    write("scav_run.msh", Enemy(scav, "scav_body", 8, 0.09f, gunner(Run)));
    write("scav_fire.msh", Enemy(scav, "scav_body", 6, 0.1f, gunner(Burst)));
    write("scav_death1.msh", Enemy(scav, "scav_body", 8, 0.12f, gunner(FallLeft)));
    write("scav_death2.msh", Enemy(scav, "scav_body", 8, 0.12f, gunner(FallRight)));

    // The small tank: its origin 0.8 above its tracks' bottom.
    const Body tank{"tankjr", 2.4f, 3.4f, 2.2f, 0.8f, 1000};
    write("tankjr_run.msh", Enemy(tank, "tankjr_body", 4, 0.1f, [](float phase) {
              return Tank({0.04f * std::sin(phase * 2 * kPi), 0, 0, 0, 0, 0}, 0.8f);
          }));
    write("tankjr_fire.msh", Enemy(tank, "tankjr_body", 12, 0.08f, [](float phase) { return Tank(Salvo(phase), 0.8f); }));
    write("tankjr_death1.msh", Enemy(tank, "tankjr_body", 8, 0.12f, [](float phase) {
              const float f = std::fmin(phase * 1.3f, 1.0f);
              return Tank({-0.3f * f, 0, 0, 0.35f * f, 0, 1.2f * std::sin(f * kPi)}, 0.8f);
          }));
    write("tankjr_death2.msh", Enemy(tank, "tankjr_body", 8, 0.12f, [](float phase) {
              const float f = std::fmin(phase * 1.3f, 1.0f);
              return Tank({-0.4f * f, 0, 0, 0, 0.25f * f, 0.6f * f}, 0.8f);
          }));

    // Rusty plates for the scavenger, olive armour for the tank.
    ok &= WriteAsset(textures + "/scav.tga", Texture(32, [](float x, float y) {
        const float n = static_cast<float>(NoiseByte(static_cast<unsigned>(x * 32), static_cast<unsigned>(y * 32))) / 255.0f;
        return Lit(0.7f + 0.3f * n, 150, 95, 60);
    }));
    ok &= WriteAsset(textures + "/tankjr.tga", Texture(32, [](float x, float y) {
        const bool seam = std::fmod(x * 4, 1.0f) < 0.08f || std::fmod(y * 4, 1.0f) < 0.08f;
        return Lit(seam ? 0.6f : 1.0f, 95, 110, 60);
    }));
    // Dark red plates for the heavy walker, a blotched pale green hide for
    // the giant.
    ok &= WriteAsset(textures + "/walker2.tga", Texture(32, [](float x, float y) {
        const bool seam = std::fmod(x * 3, 1.0f) < 0.07f || std::fmod(y * 5, 1.0f) < 0.07f;
        const float n = static_cast<float>(NoiseByte(static_cast<unsigned>(x * 32), static_cast<unsigned>(y * 32))) / 255.0f;
        return Lit(seam ? 0.45f : 0.85f + 0.15f * n, 140, 45, 35);
    }));
    ok &= WriteAsset(textures + "/walker3.tga", Texture(64, [](float x, float y) {
        const float blotch = static_cast<float>(NoiseByte(static_cast<unsigned>(x * 8), static_cast<unsigned>(y * 8))) / 255.0f;
        const float grain = static_cast<float>(NoiseByte(static_cast<unsigned>(x * 64), static_cast<unsigned>(y * 64))) / 255.0f;
        return blotch > 0.7f ? Lit(0.8f + 0.2f * grain, 70, 110, 60) : Lit(0.85f + 0.15f * grain, 160, 185, 140);
    }));
    return ok;
}
