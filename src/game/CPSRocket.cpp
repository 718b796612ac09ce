/*
 * Flies a rocket model. Init reads the record and Clone copies a prototype. Launch resets the
 * flight state and normalises the direction. Each Update lets the player's rocket keep or pick a
 * target and steer, turns the model onto its heading, casts a ray, and moves the rocket. A miss
 * leaves smoke; a hit damages the owner of what was hit and makes the explosion record. LeaveSmoke
 * must run before SetPosition, because it reads the old position to lay puffs along the stretch
 * just flown.
 */
#include "game/CPSRocket.h"

#include <cmath>

#include "core/CPGlobalTimer.h"
#include "game/CPWeaponsSystem.h"
#include "game/ProjectileRules.h"
#include "platform/math/Matrix.h"

namespace {

// Shared by every rocket's update; its storage is kept from frame to frame.
std::vector<CPGameObject*> s_rocketCandidates;

}  // namespace

using namespace ProjectileRules;

bool CPSRocket::Init(const std::vector<std::string>& parameters)
{
    CopyModel(Param(parameters, 0));
    playerOwned = IsPlayerOwned(Param(parameters, 1));
    speed = ParamFloat(parameters, 2);
    damage = ParamFloat(parameters, 3);
    explosionRecord = Param(parameters, 4);
    trailBatch = Param(parameters, 5);
    trailSize = ParamFloat(parameters, 6);
    trailLifetime = ParamFloat(parameters, 7);
    trailInterval = ParamFloat(parameters, 8);
    reach = ParamFloat(parameters, 9);
    const bool sound = CPWeaponObject::Init(parameters);
    // A NaN speed fails the test as well.
    return sound && speed > 0;
}

CPPtr<CPWeaponObject> CPSRocket::Clone()
{
    CPPtr<CPSRocket> copy = new CPSRocket(GetName());
    CopyPrototypeFields(copy);
    copy->CopyFrom(this);
    copy->speed = speed;
    copy->damage = damage;
    copy->explosionRecord = explosionRecord;
    copy->playerOwned = playerOwned;
    copy->reach = reach;
    copy->trailBatch = trailBatch;
    copy->trailSize = trailSize;
    copy->trailLifetime = trailLifetime;
    copy->trailInterval = trailInterval;
    return copy;
}

void CPSRocket::Launch(const Vector3* position, const Vector3* launchDirection, float launchDamageOverride,
                       CPPtr<CPGameObject> owner, const float* speedReference, bool launchHoming)
{
    (void)launchDamageOverride;
    (void)speedReference;
    distance = 0;
    flightTime = 0;
    lastTrail = 0;
    target = nullptr;
    // The rocket's own damage takes the override's place, and no speed reference is passed on.
    CPWeaponObject::Launch(position, launchDirection, damage, std::move(owner), nullptr, launchHoming);
    // A zero direction stays zero: the rocket then stands until its flight
    // time is up.
    Normalised(direction, direction);
    // The first stretch of smoke starts here, not where the object's last
    // flight ended.
    SetPosition(startPoint);
}

void CPSRocket::LeaveSmoke(const Vector3& P)
{
    // No smoke when the interval is 0, negative or NaN, or for a rocket named "srocket3".
    if (!(trailInterval > 0) || GetName() == "srocket3") return;
    // The position before this update moves the rocket: the stretch's start.
    const plat::Vec3 from = m_position;
    const plat::Vec3 stretch = plat::Vec3(P) - from;
    // The overdue flight time at entry, used to spread the puffs evenly along the stretch.
    const float surplus = flightTime - lastTrail;
    for (int k = 0; flightTime - lastTrail >= trailInterval; ++k) {
        if (k == MaxPuffsPerUpdate) {
            // At the puff cap, the remaining whole intervals are dropped. Only the remainder stays
            // overdue, so a long frame never owes a burst of puffs to the next one.
            lastTrail = flightTime - std::fmod(flightTime - lastTrail, trailInterval);
            break;
        }
        // Puff k sits at k × interval / surplus along the stretch. With an interval of 0.1 and a
        // surplus of 0.25, puffs land at 0 and 0.4 of the way, and 0.05 stays overdue.
        SpawnSmokePuff(trailBatch, from + stretch * (static_cast<float>(k) * trailInterval / surplus), trailSize,
                       trailLifetime);
        lastTrail += trailInterval;
    }
}

bool CPSRocket::Update()
{
    const float dt = g_frameTime;
    if (playerOwned) {
        FindInWedge(startPoint, direction, WedgeAngle, s_rocketCandidates);
        // The target is kept while it stays in the wedge.
        bool kept = false;
        for (CPGameObject* candidate : s_rocketCandidates)
            if (candidate == target.Get()) {
                kept = true;
                break;
            }
        // NearestTarget may find nothing, which leaves the rocket without a target.
        if (!kept) target = NearestTarget(s_rocketCandidates, startPoint);
        if (target) TurnToward(direction, startPoint, target->GetPosition(), TurnRate, dt);
    }

    plat::Quaternion turn;
    // The model is turned only when TurnOnto yields a rotation.
    if (TurnOnto(direction, turn)) SetRotation(turn);

    flightTime += 2 * dt;
    RayQuery query;
    const bool hit = LevelRayStep(query, startPoint, direction, 3 * (dt * speed + reach), playerOwned);
    // The ray covers three times one step plus the reach, and the rocket moves a third of the
    // ray's length less the reach. At speed 20, a frame of 0.05 s and a reach of 0.5, the ray is
    // 4.5 long. A wall at 3.0 gives a step of 1 − 0.5 = 0.5.
    const float step = query.length / 3 - reach;
    startPoint = plat::Vec3(startPoint) + plat::Vec3(direction) * step;
    const Vector3 P = startPoint;

    if (!hit) {
        // Smoke first: LeaveSmoke reads m_position before it is moved to P.
        LeaveSmoke(P);
        SetPosition(P);
        distance += step;
        // Past 90 units the rocket ends with no explosion, and its target is released.
        if (distance > Range) {
            target = nullptr;
            return false;
        }
        UpdateTransform();
        return true;
    }

    SetPosition(P);
    distance += step;
    // A hit beyond the range also ends without an explosion.
    if (distance > Range) {
        target = nullptr;
        return false;
    }
    if (CPGameObject* owner = query.hitOwner.Get()) {
        const Vector3 at = owner->GetPosition();
        // The push direction is against the flight, and the damage is the rocket's own.
        owner->Damage(at, plat::Vec3(direction) * -1.0f, damage, false, true, false);
        owner->SetGibOnDeath(true);
    }
    if (CPWeaponsSystem* weapons = GetWeaponsSystem()) {
        // The explosion sits at a third of the hit ray's length along that ray.
        const Vector3 at = plat::Vec3(query.origin) + plat::Vec3(query.direction) * (query.length / 3);
        // damageOverride carries the rocket's damage, which Launch passed on as the override.
        weapons->Create(explosionRecord, &at, &direction, damageOverride, {}, nullptr, playerOwned);
    }
    // The rocket stops holding its target once it ends.
    target = nullptr;
    UpdateTransform();
    return false;
}

void CPSRocket::ListCreatedRecords(std::vector<std::string>& records) const
{
    records.push_back(explosionRecord);
}
