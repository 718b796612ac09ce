/*
 * Throws a one-shot spray of particles. Init reads the record and caps the count at MaxCount.
 * Launch normalises the direction and turns a cone around +z onto it through TurnUpOnto. It then
 * spawns each particle with a random lifetime, angle and speed and a pull of 9 down z. Clone
 * copies the prototype's fields.
 */
#include "game/CPSparks.h"

#include <algorithm>
#include <cmath>

#include "core/CPRandom.h"
#include "platform/math/Matrix.h"
#include "scene/CPParticlesManager.h"
#include "scene/ParticleDesc.h"

namespace {

// Degrees to radians (π/180).
constexpr float kDegree = 0.0174533f;

}  // namespace

CPPtr<CPWeaponObject> CPSparks::Clone()
{
    CPPtr<CPSparks> copy = new CPSparks(GetName());
    CopyPrototypeFields(copy);
    copy->CopyFrom(this);
    copy->batchName = batchName;
    copy->count = count;
    copy->particleSize = particleSize;
    copy->particleSpeed = particleSpeed;
    copy->spread = spread;
    copy->fade = fade;
    copy->lifetime = lifetime;
    return copy;
}

bool CPSparks::Init(const std::vector<std::string>& parameters)
{
    batchName = Param(parameters, 0);
    // A count of 0 or less spawns nothing in Launch.
    count = std::min(ParamInt(parameters, 1), MaxCount);
    particleSize = ParamFloat(parameters, 2);
    particleSpeed = ParamFloat(parameters, 3);
    spread = ParamFloat(parameters, 4);
    fade = ParamInt(parameters, 5) != 0;
    lifetime = ParamFloat(parameters, 6);
    return CPWeaponObject::Init(parameters);
}

plat::Quaternion CPSparks::TurnUpOnto(const Vector3& d)
{
    // The cross product of +z with d, so the turn lies in the plane of both. For d = (1,0,0) the
    // axis is (0,1,0) and the angle π/2, which turns +z onto +x.
    const plat::Vec3 axis{-d.y, d.x, 0};
    if (axis.x * axis.x + axis.y * axis.y < 1e-12f) {
        // Straight up needs no turn; straight down a half turn about x.
        return d.z >= 0 ? plat::QuaternionIdentity() : plat::QuaternionRotationAxis({1, 0, 0}, std::acos(-1.0f));
    }
    // The clamp keeps acos defined when d.z drifts just past ±1.
    return plat::QuaternionRotationAxis(plat::Vec3Normalize(axis), std::acos(std::clamp(d.z, -1.0f, 1.0f)));
}

void CPSparks::Launch(const Vector3* position, const Vector3* launchDirection, float damageOverride,
                      CPPtr<CPGameObject> owner, const float* speedReference, bool launchHoming)
{
    (void)speedReference;
    (void)launchHoming;
    // Sparks never home, and no speed reference is passed on.
    CPWeaponObject::Launch(position, launchDirection, damageOverride, std::move(owner), nullptr, false);

    // A zero direction throws the sparks straight up.
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // A zero, infinite or NaN length falls back to straight up.
    if (length > 1e-12f && std::isfinite(length))
        direction = {direction.x / length, direction.y / length, direction.z / length};
    else
        direction = {0, 0, 1};
    const plat::Matrix r = plat::MatrixRotationQuaternion(TurnUpOnto(direction));

    for (std::int32_t i = 0; i < count; ++i) {
        // Each particle lives 1 to 1.4 times the record's lifetime, for PRand01 in [0,1).
        const float particleLifetime = (1 + PRand01() * 0.4f) * lifetime;
        // A whole-degree angle round the cone's axis.
        const float a = static_cast<float>(PRand() % 360) * kDegree;
        // The tilt from the axis, up to the spread in degrees.
        const float b = PRand01() * spread * kDegree;
        const float s = (1 + PRand01() * 0.4f) * particleSpeed;
        // A vector of length s in the cone about +z; a tilt of 0 gives (0,0,s), straight along the
        // launch direction once turned.
        const plat::Vec3 local{std::cos(a) * std::sin(b) * s, std::sin(a) * std::sin(b) * s, std::cos(b) * s};
        if (!g_particlesManager) continue;
        ParticleDesc desc;
        desc.batchName = batchName;
        desc.position = startPoint;
        // Turned from the cone's frame into the world by the rotation built from the launch
        // direction.
        desc.velocity = plat::Vec3TransformNormal(local, r);
        desc.acceleration = {0, 0, -9};
        desc.size = particleSize;
        desc.lifetime = particleLifetime;
        desc.fade = fade;
        g_particlesManager->Spawn(desc);
    }
}
