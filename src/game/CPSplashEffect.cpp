/*
 * Lays stains as particles. Init reads the record and caps the trails at MaxTrails. Launch starts
 * each trail at the launch point, turns the launch direction about z by a random angle within the
 * spread, and spawns one stain per random step along it. Clone copies CopyPrototypeFields and its
 * own fields.
 */
#include "game/CPSplashEffect.h"

#include <algorithm>
#include <cmath>

#include "core/CPRandom.h"
#include "platform/math/MathConstants.h"
#include "scene/CPParticlesManager.h"
#include "scene/ParticleDesc.h"

CPPtr<CPWeaponObject> CPSplashEffect::Clone()
{
    CPPtr<CPSplashEffect> copy = new CPSplashEffect(GetName());
    CopyPrototypeFields(copy);
    copy->batchName = batchName;
    copy->secondName = secondName;
    copy->trailCount = trailCount;
    copy->smallestSize = smallestSize;
    copy->largestSize = largestSize;
    copy->spread = spread;
    return copy;
}

bool CPSplashEffect::Init(const std::vector<std::string>& parameters)
{
    batchName = Param(parameters, 0);
    secondName = Param(parameters, 1);
    // A trail count of 0 or less lays nothing.
    trailCount = std::min(ParamInt(parameters, 2), MaxTrails);
    smallestSize = ParamFloat(parameters, 3);
    largestSize = ParamFloat(parameters, 4);
    spread = ParamFloat(parameters, 5);
    // Always true: the base Init is not called.
    return true;
}

void CPSplashEffect::Launch(const Vector3* position, const Vector3* launchDirection, float damageOverride,
                            CPPtr<CPGameObject> owner, const float* speedReference, bool launchHoming)
{
    (void)owner;
    (void)speedReference;
    (void)launchHoming;
    // The owner is dropped; splashes never home.
    CPWeaponObject::Launch(position, launchDirection, damageOverride, {}, nullptr, false);

    // The direction is the hit's times the damage: zero at a blast's edge.
    // Such a splash runs along x.
    Vector3 n{1, 0, 0};
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // For a direction of (0,3,4) the length is 5 and n = (0,0.6,0.8).
    if (length > 1e-12f && std::isfinite(length)) n = {direction.x / length, direction.y / length, direction.z / length};

    for (std::int32_t trail = 0; trail < trailCount; ++trail) {
        ParticleDesc desc;
        desc.batchName = batchName;
        desc.position = startPoint;
        desc.acceleration = {0, 0, -9};
        desc.fade = true;
        // Lifetimes of 2 to 4 s, for PRand01 in [0,1).
        desc.lifetime = (PRand01() + 1) * 2;
        const float base = smallestSize + PRand01() * (largestSize - smallestSize);
        // A turn within half the spread either side. A spread of 60 gives −30° to +30°, in radians
        // after the factor.
        const float turn = (PRand01() * spread - spread * 0.5f) * 0.0174533f;
        const float c = std::cos(turn), s = std::sin(turn);
        // n turned about z by that angle; its height is kept.
        const Vector3 h{n.x * c - n.y * s, n.x * s + n.y * c, n.z};
        // The trail's length, up to 5.
        const float total = PRand01() * 5;
        // A largest size of 0 or less never ends a trail: it lays none.
        if (!(total > 0) || !(largestSize > 0)) continue;
        float walked = 0;
        for (int stain = 0; walked < total && stain < MaxStainsPerTrail; ++stain) {
            // Each step is up to the largest size long.
            const float step = PRand01() * largestSize;
            // desc is reused, so positions build on one another from the launch point outward.
            desc.position = {desc.position.x + h.x * step, desc.position.y + h.y * step, desc.position.z + h.z * step};
            desc.velocity = {static_cast<float>(PRand() % 4), 0, PRand01() * plat::kTwoPi};
            // Stains grow along the trail. The first is the base size, and later ones near twice
            // the base. With a base of 1, a total of 4 and 2 walked, the size is 1.5.
            desc.size = base * (walked + total) / total;
            if (g_particlesManager) g_particlesManager->Spawn(desc);
            walked += step;
        }
    }
}
