/*
 * Helpers a projectile uses each frame. They find enemies in a wedge ahead, pick the nearest,
 * steer toward it and cast a ray through the level. They then push, damage, record and smoke at
 * the hit. The level, weapons system, particle manager and enemy brains are fetched on each call;
 * the helpers that need one do nothing, or return false or a zero vector, when it is absent.
 * LevelRayStep fills the RayQuery that PushHit and DamageHit then read. Whether the shot is the
 * player's decides which ray call runs and what may be pushed or damaged.
 */
#include "game/ProjectileRules.h"

#include <algorithm>
#include <cmath>

#include "game/CPGameObject.h"
#include "game/CPLevel.h"
#include "game/CPWeaponsSystem.h"
#include "platform/math/Matrix.h"
#include "platform/physics/PhysicsBody.h"
#include "scene/CPParticlesManager.h"

namespace ProjectileRules {

bool IsPlayerOwned(const std::string& ownerWord)
{
    // Any other word, the empty one included, counts as the player's.
    return ownerWord != "enemy";
}

void WedgeLines(const Vector3& P, const Vector3& D, float theta, float lineA[3], float lineB[3])
{
    // Rotates D by +theta and −theta about z. Each result becomes a line a·x + b·y + c = 0 through
    // P along that direction, with coefficients (dy, −dx, dx·Py − dy·Px). For example, D =
    // (1,0,0), P at the origin and theta = 0 give (0, −1, 0), the x axis.
    const float c = std::cos(theta), s = std::sin(theta);
    const Vector3 a{D.x * c - D.y * s, D.x * s + D.y * c, D.z};
    const Vector3 b{D.x * c + D.y * s, -D.x * s + D.y * c, D.z};
    lineA[0] = a.y;
    lineA[1] = -a.x;
    lineA[2] = a.x * P.y - a.y * P.x;
    lineB[0] = b.y;
    lineB[1] = -b.x;
    lineB[2] = b.x * P.y - b.y * P.x;
}

void FindInWedge(const Vector3& P, const Vector3& D, float theta, std::vector<CPGameObject*>& out)
{
    out.clear();
    CPLevel* level = GetLevel();
    if (!level) return;
    float a[3], b[3];
    WedgeLines(P, D, theta, a, b);
    level->ForEachEnemyInSlab(a, b, [&out](CPGameObject& object) { out.push_back(&object); });
}

CPGameObject* NearestTarget(const std::vector<CPGameObject*>& candidates, const Vector3& P)
{
    CPGameObject* nearest = nullptr;
    // Starting the search at MaxTargetDistanceSq means no candidate at or beyond that squared
    // distance is picked; with none nearer, the result is null.
    float best = MaxTargetDistanceSq;
    for (CPGameObject* candidate : candidates) {
        const Vector3& q = candidate->GetPosition();
        const float dx = q.x - P.x, dy = q.y - P.y, dz = q.z - P.z;
        const float d = dx * dx + dy * dy + dz * dz;
        if (d < best) {
            best = d;
            nearest = candidate;
        }
    }
    return nearest;
}

bool TurnToward(Vector3& D, const Vector3& P, const Vector3& target, float rate, float frameTime)
{
    Vector3 d, unitD;
    // A target at P gives no way to turn, nor does a direction of length 0.
    if (!Normalised(plat::Vec3(target) - plat::Vec3(P), d) || !Normalised(D, unitD)) return false;
    // Clamped because rounding can push the dot product of two unit vectors just past ±1, where
    // acos gives NaN.
    const float angle = std::acos(std::clamp(plat::Vec3Dot(d, unitD), -1.0f, 1.0f));
    const float most = rate * frameTime;
    // For example, rate 2 per second over 0.1 s allows 0.2 rad: a 0.5 rad gap turns only 0.2,
    // while a 0.1 rad gap closes fully.
    const float turn = std::fabs(angle) <= most ? angle : most;
    Vector3 axis;
    // Along the line, ahead or behind, there is no plane to turn in.
    if (!Normalised(plat::Vec3Cross(d, unitD), axis)) return false;
    const Vector3 turned = plat::Vec3TransformNormal(unitD, plat::MatrixRotationAxis(axis, -turn));
    // Normalised writes D only on success, so on false D keeps its old value.
    if (!Normalised(turned, D)) return false;
    return true;
}

bool LevelRayStep(RayQuery& query, const Vector3& P, const Vector3& D, float length, bool playerOwned)
{
    // Clears the previous hit before the query is filled again.
    query.skip = nullptr;
    query.hitObject = nullptr;
    query.hitOwner = nullptr;
    query.origin = P;
    query.direction = D;
    query.length = length;
    CPLevel* level = GetLevel();
    if (!level) return false;
    return playerOwned ? level->CrossRay(query) : level->CrossRayEx(query, true);
}

bool IsWalker(const CPGameObject* object)
{
    const EnemyBrains* brains = CPGameObject::GetEnemyBrains();
    return object && object->GetAIEntity() && brains && brains->IsWalker(object->GetAIEntity());
}

void PushHit(const RayQuery& query, bool playerOwned, const Vector3& impulse)
{
    CPGameObject* owner = query.hitOwner.Get();
    if (!playerOwned || !owner) return;
    const CPPtr<CPPhysicData> data = owner->GetPhysicData();
    // Only player shots push, and only owners with a rigid body that are not walkers.
    if (!data || !data->rigidBody || IsWalker(owner)) return;
    data->rigidBody->ApplyImpulse(impulse, query.end);
}

void DamageHit(const RayQuery& query, bool playerOwned, float damage)
{
    CPGameObject* owner = query.hitOwner.Get();
    if (!owner) return;
    CPLevel* level = GetLevel();
    // Enemy shots damage only the player; player shots damage any owner hit.
    const bool isPlayer = level && level->player && owner == level->player.Get();
    if (!playerOwned && !isPlayer) return;
    // A top or bottom face gives no flat direction: none then.
    Vector3 direction{0, 0, 0};
    // Only the plane's a and b are used, so the direction is horizontal; a failed Normalised
    // leaves it zero.
    Normalised(Vector3{query.plane.a, query.plane.b, 0}, direction);
    owner->Damage(query.end, direction, damage, false, false, false);
}

void CreateHitRecord(const std::string& record, const Vector3& point, const plat::Plane& plane, float damageOverride)
{
    CPWeaponsSystem* weapons = GetWeaponsSystem();
    if (!weapons) return;
    const Vector3 normal{plane.a, plane.b, plane.c};
    weapons->Create(record, &point, &normal, damageOverride, {}, nullptr, false);
}

void SpawnSmokePuff(const std::string& batch, const Vector3& at, float size, float lifetime)
{
    if (!g_particlesManager) return;
    ParticleDesc desc;
    desc.batchName = batch;
    desc.position = at;
    desc.size = size;
    desc.lifetime = lifetime;
    desc.fade = true;
    g_particlesManager->Spawn(desc);
}

Vector3 CameraEye()
{
    CPLevel* level = GetLevel();
    if (!level || !level->camera) return {0, 0, 0};
    const CPPtr<CPPerspectiveCamera> camera = level->camera->GetPerspectiveCamera();
    return camera ? Vector3(camera->GetEye()) : Vector3{0, 0, 0};
}

Vector3 AnySide(const Vector3& D)
{
    // The helper must not lie near D or the cross product vanishes. It is z unless D points within
    // about 26 degrees of the z axis, and x then.
    const Vector3 helper = std::fabs(D.z) < 0.9f * std::sqrt(D.x * D.x + D.y * D.y + D.z * D.z)
                               ? Vector3{0, 0, 1}
                               : Vector3{1, 0, 0};
    // Kept when D is zero or not finite, since the cross product then fails to normalise.
    Vector3 side{1, 0, 0};
    Normalised(plat::Vec3Cross(D, helper), side);
    return side;
}

bool Normalised(const Vector3& v, Vector3& out)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Written as !(length > 1e-12f) so that NaN fails too; an infinite length fails the second
    // test, and out is left untouched on failure.
    if (!(length > 1e-12f) || !std::isfinite(length)) return false;
    out = {v.x / length, v.y / length, v.z / length};
    return true;
}

}  // namespace ProjectileRules
