/*
 * Flies a rocket along an arc that PointAt works out from the launch point and the ground and
 * climb speeds Launch derives. Each Update advances the flight clock, casts a ray along the step
 * from the old point to the new one, and explodes on a hit. Otherwise it turns the model along its
 * path, leaves the smoke puffs due, and explodes once the unclamped arc reaches the ground.
 */
#include "game/CPRocket.h"

#include <cmath>

#include "core/CPGlobalTimer.h"
#include "game/CPLevel.h"
#include "game/CPWeaponsSystem.h"
#include "game/ProjectileRules.h"
#include "platform/math/Matrix.h"

using namespace ProjectileRules;

bool CPRocket::Init(const std::vector<std::string>& parameters)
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
    return CPWeaponObject::Init(parameters);
}

CPPtr<CPWeaponObject> CPRocket::Clone()
{
    CPPtr<CPRocket> copy = new CPRocket(GetName());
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

void CPRocket::Launch(const Vector3* position, const Vector3* launchDirection, float launchDamageOverride,
                      CPPtr<CPGameObject> owner, const float* speedReference, bool launchHoming)
{
    (void)launchDamageOverride;
    (void)speedReference;
    (void)launchHoming;
    flightTime = 0;
    lastTrail = 0;
    const Vector3 d = launchDirection ? *launchDirection : Vector3{0, 0, 0};
    Vector3 heading;
    if (Normalised({d.x, d.y, 0}, heading)) {
        // Elevation 0.5 radians at speed 20 gives a ground speed of about 17.55 and a climb speed
        // of about 9.59.
        groundSpeed = std::cos(d.z) * speed;
        climbSpeed = std::sin(d.z) * speed;
    } else {
        // No heading: a shot straight up, which comes down where it left.
        heading = {0, 0, 1};
        groundSpeed = 0;
        climbSpeed = speed;
    }
    // The base launch gets the flat unit heading and the record's damage, whatever the caller
    // passed.
    CPWeaponObject::Launch(position, &heading, damage, std::move(owner), nullptr, false);
}

Vector3 CPRocket::PointAt(float t) const
{
    const float flat = groundSpeed * t;
    // The height ignores startPoint.z: with climb speed 10 the rocket is at 5.1 at t = 1 and back
    // at 0 near t = 2.04.
    return {startPoint.x + direction.x * flat, startPoint.y + direction.y * flat, climbSpeed * t - 4.9f * t * t};
}

void CPRocket::Explode(const Vector3& at)
{
    if (CPWeaponsSystem* weapons = GetWeaponsSystem())
        weapons->Create(explosionRecord, &at, &direction, damageOverride, {}, nullptr, playerOwned);
}

bool CPRocket::Update()
{
    const Vector3 p0 = PointAt(flightTime);
    flightTime += 2 * g_frameTime;
    const Vector3 unraised = PointAt(flightTime);
    Vector3 p1 = unraised;
    // Only the drawn point is held at ground level; unraised keeps the true height for the landing
    // test below.
    if (p1.z < 0) p1.z = 0;

    const plat::Vec3 step = plat::Vec3(p1) - plat::Vec3(p0);
    Vector3 way;
    // A step of no length (a frame of no time) has no direction to test.
    const bool moved = Normalised(step, way);
    if (moved) {
        RayQuery query;
        query.origin = p0;
        query.direction = way;
        query.length = plat::Vec3Length(step) + reach;
        CPLevel* level = GetLevel();
        const bool hit = level && (playerOwned ? level->CrossRay(query) : level->CrossRayEx(query, false));
        if (hit) {
            if (CPGameObject* target = query.hitOwner.Get()) {
                const Vector3 at = target->GetPosition();
                target->Damage(at, plat::Vec3(way) * -1.0f, damage, false, true, false);
                target->SetGibOnDeath(true);
            }
            // The explosion point is read back from the query after the level's test, along the
            // flight direction.
            Explode(plat::Vec3(query.origin) + plat::Vec3(way) * query.length);
            return false;
        }

        plat::Quaternion turn;
        // The rotation is set directly, so the bounds and transform are marked stale by hand and
        // any physics body is turned to match.
        if (TurnOnto(way, turn)) {
            m_rotation = turn;
            m_boundsValid = false;
            m_dirty = true;
            if (m_physicData) m_physicData->SetBodyRotation(turn);
        }
    }

    // Smoke: the puffs due since the last one, each where the arc was when
    // it fell due; those below the trail height are skipped but counted.
    if (trailInterval > 0) {
        int puffs = 0;
        while (flightTime - lastTrail >= trailInterval) {
            if (puffs == MaxPuffsPerUpdate) {
                // The remaining backlog is dropped but the phase kept: interval 0.1, lastTrail 0.2
                // and flightTime 0.35 give 0.35 - 0.05 = 0.3.
                lastTrail = flightTime - std::fmod(flightTime - lastTrail, trailInterval);
                break;
            }
            // Read before lastTrail advances, so the first puff falls due at flight time 0, the
            // launch point, which is at height 0 and is skipped.
            const Vector3 at = PointAt(lastTrail);
            lastTrail += trailInterval;
            if (at.z >= MinTrailHeight) SpawnSmokePuff(trailBatch, at, trailSize, trailLifetime);
            ++puffs;
        }
    }

    SetPosition(p1);
    UpdateTransform();

    // Come down: launched at no elevation it is at once. A frame of no time
    // at the launch point has not flown at all.
    if (unraised.z <= 0 && flightTime > 0) {
        Explode(p1);
        return false;
    }
    return true;
}

void CPRocket::ListCreatedRecords(std::vector<std::string>& records) const
{
    records.push_back(explosionRecord);
}
