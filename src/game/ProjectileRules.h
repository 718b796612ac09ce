#pragma once
#include <string>
#include <vector>

#include "AI/Vector3.h"
#include "core/CPPtr.h"
#include "game/RayQuery.h"
#include "platform/math/MathTypes.h"

class CPGameObject;

// The rules the guided shots share (the plasma bolt, the homing rocket and
// the tracer beam, each with its own constants): whose shot it is, which
// enemies lie ahead, which one to seek and how fast to turn to it, the
// level ray of one step, and what a hit does. P is a shot's position and D
// its direction.
namespace ProjectileRules {

// A record's owner word: "enemy" makes an enemy's shot, any other word the
// player's.
bool IsPlayerOwned(const std::string& ownerWord);

// The two ground lines through P that bound the horizontal wedge of
// half-angle theta around D: the wedge is where line A is positive and
// line B negative.
void WedgeLines(const Vector3& P, const Vector3& D, float theta, float lineA[3], float lineB[3]);
// The level's live enemies strictly inside that wedge, heights ignored, in
// the level's list order; out is emptied first. The pointers are good for
// this frame only.
void FindInWedge(const Vector3& P, const Vector3& D, float theta, std::vector<CPGameObject*>& out);
// The candidate nearest to P: strictly nearer than every one before it,
// and than the square root of MaxTargetDistanceSq; null when none is.
inline constexpr float MaxTargetDistanceSq = 100000.0f;
CPGameObject* NearestTarget(const std::vector<CPGameObject*>& candidates, const Vector3& P);

// Turns D toward the target's position by at most rate × frameTime
// radians, leaving it of length 1. A target on D's line (ahead or behind)
// or at P itself turns nothing; false then.
bool TurnToward(Vector3& D, const Vector3& P, const Vector3& target, float rate, float frameTime);

// One step's ray from P along D, length long, against the level: a
// player's shot against the tree and the objects near the player but not
// the player, an enemy's against the player and both object lists too.
// True on a hit; without a level, false with the query as set up.
bool LevelRayStep(RayQuery& query, const Vector3& P, const Vector3& D, float length, bool playerOwned);

// Whether the object is a kept enemy of a walker kind (the AI says).
bool IsWalker(const CPGameObject* object);

// What a hit does, in the order a shot applies them. A player's shot
// pushes what it hit (an impulse at the hit point on its rigid body),
// unless that is a walker or has no rigid body.
void PushHit(const RayQuery& query, bool playerOwned, const Vector3& impulse);
// The owner of what was hit takes the damage when the shot is the
// player's or the owner is the player; the script hears of it. The
// direction is the flat part of the face hit.
void DamageHit(const RayQuery& query, bool playerOwned, float damage);
// The hit record, launched at the point facing the normal of the face hit.
void CreateHitRecord(const std::string& record, const Vector3& point, const plat::Plane& plane, float damageOverride);

// The rockets' smoke: one fading puff of the batch, still, at the point.
void SpawnSmokePuff(const std::string& batch, const Vector3& at, float size, float lifetime);
// The most puffs one rocket leaves in one update, far above what any frame
// of any sane record makes due: an interval too short for the flight clock
// to step past would otherwise never end the update.
inline constexpr int MaxPuffsPerUpdate = 10000;

// The eye the beams and streaks face: the level camera's; the origin
// without one.
Vector3 CameraEye();
// A unit vector square to D, for a beam seen end-on; (1, 0, 0) for a zero D.
Vector3 AnySide(const Vector3& D);
// v of length 1; false (out untouched) for a zero or non-finite v.
bool Normalised(const Vector3& v, Vector3& out);

}  // namespace ProjectileRules
