// The steering vehicle's obstacle avoidance against the objects of the
// level; the rest of the vehicle is in SimpleVehicle.cpp.
#include "AI/AI_Task.h"
#include "AI/AI_WorkTimes.h"
#include "AI/SimpleVehicle.h"
#include "game/CPLevel.h"
#include "platform/math/Matrix.h"

Vector3 SimpleVehicle::AvoidObstacles(float lookAheadTime, float height, CPGameObject* self)
{
    const float reach = GetSpeed() * lookAheadTime;
    // At rest the sphere and the test distance are 0: nothing is ahead.
    if (!(reach > 0)) return Vector3::Zero;
    CPLevel* level = GetLevel();
    const AI_Task* task = AI_Task::Get();
    if (!level || !task) return Vector3::Zero;
    const AI_WorkTimer timer(&AI_WorkTimes::avoidance);

    const Vector3 position = GetPosition();
    const Vector3 origin{position.x, position.y, height};
    CPLevel::ObjectList objects;
    level->CollectObjectsInSphere(origin, reach, objects, false, false, false);
    const CPPtr<CPPlayer> player = level->GetPlayer();

    CPGameObject* obstacle = nullptr;
    float nearest = 0;
    Vector3 point{0, 0, 0};
    Vector3 normal{0, 0, 0};
    for (const CPPtr<CPGameObject>& object : objects) {
        if (object.Get() == self || !object->HasCollision() || object->GetName() == "land" ||
            object.Get() == player.Get())
            continue;
        const Vector3 toObject = object->GetPosition().Minus(origin);
        const float d = static_cast<float>(Vector3::Length(toObject));
        if (d >= reach) continue;
        // An object centred on the test point has no direction: it is
        // looked for along the heading.
        Vector3 direction = d > 0 ? toObject.DividedBy(d) : Vector3(plat::Vec3Normalize(GetForward()));
        if (direction.x == 0 && direction.y == 0 && direction.z == 0) continue;
        RayQuery q;
        q.skip = player;
        q.origin = origin;
        q.direction = direction;
        q.length = reach;
        if (!object->IntersectRay(q) || !(q.length > 0)) continue;
        if (obstacle && !(q.length < nearest)) continue;
        obstacle = object.Get();
        nearest = q.length;
        point = origin + direction.ScaledBy(nearest);
        normal = {q.plane.a, q.plane.b, q.plane.c};
    }
    if (!obstacle || !(nearest < reach)) return Vector3::Zero;
    OnObstacleAhead(reach);

    const Vector3 toPlayer = task->playerVehicle->GetPosition().Minus(position);
    const float distance = static_cast<float>(Vector3::Length(toPlayer));
    const Vector3 unit = distance > 0 ? toPlayer.DividedBy(distance) : toPlayer;
    bool between = false;
    if (distance > 0) {
        RayQuery q;
        q.skip = self;
        q.origin = position;
        q.direction = unit;
        q.length = distance;
        between = level->CrossRayEx(q, true) && q.hitOwner.Get() == obstacle;
    }
    const float k = GetRadius() + GetMaxForce();
    if (between) {
        // Across the line to the player on the ground, away from the side
        // the hit lies on, seen from the vehicle. Deliberately not taken
        // from the hit point's map coordinates: that push would turn with
        // where on the map the scene stands (and could point along the line
        // or upward), so the same obstacle would push an enemy one way near
        // the map's centre and another way far from it.
        const Vector3 b{point.x - position.x, point.y - position.y, 0};
        const Vector3 along = plat::Vec3Normalize({unit.x, unit.y, 0});
        const Vector3 across = b.Minus(b.ParallelTo(along));
        return Vector3(plat::Vec3Normalize(across.Negated())).ScaledBy(k);
    }
    Vector3 h = Vector3(plat::Vec3Normalize(position.Minus(point))) + normal;
    h.z = 0;
    return Vector3(plat::Vec3Normalize(h)).ScaledBy(k);
}
