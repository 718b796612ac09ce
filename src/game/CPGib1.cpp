/*
 * Makes a physics-thrown piece that, instead of a trail, drops ground spots through the particles
 * manager at a fixed interval while it is above ground. Launch discards the owner, speed reference
 * and homing flag, lifts the start point clear of the ground by the model's half height and reuses
 * CPGib's StartBody. Update shares CPGib's lifetime check and Retire, then adds the spot timer.
 */
#include "game/CPGib1.h"

#include "core/CPGlobalTimer.h"
#include "core/CPRandom.h"
#include "platform/math/MathConstants.h"
#include "scene/CPParticlesManager.h"
#include "scene/ParticleDesc.h"

CPPtr<CPWeaponObject> CPGib1::Clone()
{
    CPPtr<CPGib1> copy = new CPGib1(GetName());
    CopyPrototypeFields(copy);
    copy->CopyFrom(this);
    copy->lifetime = lifetime;
    // Age and spot timer are copied here, but Launch resets both anyway.
    copy->age = age;
    copy->spotLifetime = spotLifetime;
    copy->spotSize = spotSize;
    copy->spotInterval = spotInterval;
    copy->spotCells = spotCells;
    copy->spotBatch = spotBatch;
    copy->spotTimer = spotTimer;
    return copy;
}

bool CPGib1::Init(const std::vector<std::string>& parameters)
{
    CopyModel(Param(parameters, 0));
    // Parameter 1 is skipped.
    spotBatch = Param(parameters, 2);
    spotSize = ParamFloat(parameters, 3);
    spotLifetime = ParamFloat(parameters, 4);
    spotInterval = ParamFloat(parameters, 5);
    spotCells = ParamInt(parameters, 6);
    lifetime = ParamFloat(parameters, 7);
    return true;
}

void CPGib1::Launch(const Vector3* position, const Vector3* launchDirection, float damageOverride,
                    CPPtr<CPGameObject> owner, const float* speedReference, bool launchHoming)
{
    (void)owner;
    (void)speedReference;
    (void)launchHoming;
    age = 0;
    // The base launch always gets no owner, no speed reference and no homing.
    CPWeaponObject::Launch(position, launchDirection, damageOverride, {}, nullptr, false);
    Vector3 p = position ? *position : Vector3{0, 0, 0};
    // Never started below the ground.
    const CPAabb& box = GetPartsBox();
    // A box whose minimum exceeds its maximum counts as having no height.
    const float halfHeight = box.minimum.z <= box.maximum.z ? box.halfSize.z : 0.0f;
    // Example: a half height of 0.5 and a start at z 0.2 move the piece up to z 0.51.
    if (p.z - halfHeight < 0) p.z = halfHeight + 0.01f;
    StartBody(p, launchDirection ? *launchDirection : Vector3{0, 0, 0});
    // Spots start counting from the launch.
    spotTimer = 0;
}

bool CPGib1::Update()
{
    if (age > lifetime) {
        Retire();
        return false;
    }
    age += g_frameTime;
    spotTimer += g_frameTime;
    // The timer goes back to 0 rather than losing one interval, so at most one spot appears per
    // frame and the overshoot is dropped.
    if (spotTimer >= spotInterval) {
        spotTimer = 0;
        // No spot is made while the piece is below z 0.
        if (m_position.z >= 0 && g_particlesManager) {
            // Fewer than one cell count as one.
            const int cells = spotCells < 1 ? 1 : spotCells;
            ParticleDesc desc;
            desc.batchName = spotBatch;
            desc.position = m_position;
            // velocity.x carries a whole number from 0 to cells-1, and velocity.z an angle up to
            // 2π.
            desc.velocity.x = static_cast<float>(PRand() % cells);
            desc.velocity.y = 0;
            desc.velocity.z = PRand01() * plat::kTwoPi;
            // Size and lifetime grow by a random factor of up to 0.2 when PRand01 gives [0,1].
            desc.size = spotSize * (1 + 0.2f * PRand01());
            desc.lifetime = spotLifetime * (1 + 0.2f * PRand01());
            g_particlesManager->Spawn(desc);
        }
    }
    return true;
}
