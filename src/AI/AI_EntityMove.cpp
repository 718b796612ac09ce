// The enemy's movement and posture: wandering, pursuit along the grid path
// or directly, evasion, the ground probe, the righting spin and the turn of
// the body's parts to the heading. The routines steer the vehicle; the
// physics moves the body by the stored motion the state machine sets.
#include <algorithm>
#include <climits>
#include <cmath>

#include "AI/AI_Entity.h"
#include "AI/AI_Task.h"
#include "AI/AI_WorkTimes.h"
#include "core/CPRandom.h"
#include "game/CPLevel.h"
#include "game/CPPhysicData.h"
#include "platform/math/Matrix.h"
#include "platform/physics/PhysicsBody.h"

namespace {

// A world coordinate shifted to the grid's corner, truncated; a place past
// every number lands off the grid (FindPath answers no path there).
std::int32_t GridCoordinate(float world, std::int32_t shift)
{
    const double g = static_cast<double>(world) + shift;
    if (!(g > INT_MIN && g < INT_MAX)) return INT_MIN;
    return static_cast<std::int32_t>(g);
}

float SafeAcos(double c)
{
    return static_cast<float>(std::acos(std::clamp(c, -1.0, 1.0)));
}

}  // namespace

Vector3 AI_Entity::AvoidancePush()
{
    const Vector3 a = vehicle->AvoidObstacles(0.5f, groundHeight, body.Get());
    return {10 * a.x, 10 * a.y, 0};
}

void AI_Entity::MoveWander(float dt)
{
    const Vector3 g = AvoidancePush();
    const float rate = dt * 12;
    const auto step = [rate](float value) {
        const float r = static_cast<float>(PRand());
        return std::clamp(value + (2 * r / 32767 - 1) * rate, -1.0f, 1.0f);
    };
    vehicle->wanderSide = step(vehicle->wanderSide);
    vehicle->wanderUp = step(vehicle->wanderUp);
    const Vector3 w = vehicle->GetSide().ScaledBy(vehicle->wanderSide) + vehicle->GetUp().ScaledBy(vehicle->wanderUp);
    vehicle->DriveByForce({w.x + g.x, w.y + g.y, 0}, dt);
}

void AI_Entity::MoveAlongPath(float dt)
{
    AI_Task* task = AI_Task::Get();
    if (!task) return;
    const std::int32_t shiftX = 2 * (task->GetGridWidth() / 2);
    const std::int32_t shiftY = 2 * (task->GetGridHeight() / 2);
    const Vector3 own = vehicle->GetPosition();
    const Vector3 player = task->playerVehicle->GetPosition();

    ++pathReplanCounter;
    if ((pathState == 0 || pathIndex == 5) && pathReplanCounter >= 5) {
        const AI_WorkTimer timer(&AI_WorkTimes::paths);
        pathReplanCounter = 0;
        pathState = task->FindPath(*this, GridCoordinate(own.x, shiftX), GridCoordinate(own.y, shiftY),
                                   GridCoordinate(player.x, shiftX), GridCoordinate(player.y, shiftY));
    }
    if (pathState != 1) {
        MovePursue(dt);
        return;
    }
    task->AdvanceWaypoint(*this, GridCoordinate(own.x, shiftX), GridCoordinate(own.y, shiftY), 3);
    const Vector3 g = AvoidancePush();
    steerTarget = {pathTargetX - static_cast<float>(shiftX), pathTargetY - static_cast<float>(shiftY), 0};
    const Vector3 s = steerTarget.Minus(own).TruncatedTo(vehicle->GetMaxSpeed()).Minus(vehicle->GetVelocity());
    vehicle->DriveByForce({s.x, s.y, 0}, dt * 5);
    vehicle->DriveByForce(g, dt);
}

void AI_Entity::MovePursue(float dt)
{
    const AI_Task* task = AI_Task::Get();
    if (!task) return;
    const Vector3 g = AvoidancePush();
    const Vector3 p = vehicle->SteerToIntercept(*task->playerVehicle, 0);
    vehicle->DriveByForce({p.x + g.x, p.y + g.y, 0}, dt);
}

void AI_Entity::MoveEvade(float dt)
{
    const AI_Task* task = AI_Task::Get();
    if (!task) return;
    const SimpleVehicle& quarry = *task->playerVehicle;
    const Vector3 g = AvoidancePush();
    const float d = static_cast<float>(Vector3::Length(quarry.GetPosition().Minus(vehicle->GetPosition())));
    const float speed = quarry.GetSpeed();
    float t = 0;
    if (d > 0) t = speed == 0 ? 1.0f : std::min(d / speed, 1.0f);
    const Vector3 s = vehicle->SteerAwayFrom(quarry.PredictPosition(t));
    vehicle->DriveByForce({s.x + g.x, s.y + g.y, 0}, dt);
}

bool AI_Entity::CheckGround()
{
    const plat::Matrix turn = plat::MatrixRotationQuaternion(body->GetRotation());
    Vector3 dir = plat::Vec3Normalize(plat::Vec3TransformNormal({0, 0, -1}, turn));
    // A rotation that turns nothing anywhere: the body counts as upright.
    if (!IsFinite(dir) || (dir.x == 0 && dir.y == 0 && dir.z == 0)) dir = {0, 0, -1};
    const float c = -dir.z;
    tilt = std::fabs(c) < 0.0001f ? 0.0f : SafeAcos(c);
    if (std::fabs(tilt) < 0.2618f) RightBody();
    downAxis = dir;

    CPLevel* level = GetLevel();
    if (!level) return false;
    const AI_WorkTimer timer(&AI_WorkTimes::rays);
    RayQuery probe;
    probe.skip = level->GetPlayer();
    probe.origin = vehicle->GetPosition();
    probe.direction = dir;
    probe.length = groundHeight + 0.5f;
    return level->CrossRayEx(probe, true);
}

void AI_Entity::RightBody()
{
    const CPPtr<CPPhysicData> data = body->GetPhysicData();
    if (!data || !data->rigidBody) return;
    const float k = tilt * 57.29578f * rightingStrength * 0.002f;
    const Vector3 v = plat::Vec3TransformNormal({0, 0, groundHeight}, plat::MatrixRotationQuaternion(body->GetRotation()));
    const Vector3 momentum{v.y * k, -v.x * k, 0};
    if (!IsFinite(momentum)) return;
    data->rigidBody->SetAngularMomentum(momentum);
}

void AI_Entity::TurnBody(float yaw)
{
    if (!std::isfinite(yaw)) return;
    Vector3 e = plat::Vec3TransformNormal(baseDirection, plat::MatrixRotationQuaternion(body->GetRotation()));
    // A body whose base direction points straight up or down has no
    // heading to measure (what is left on the ground is rounding): its
    // parts keep the turn they have.
    if (!(std::hypot(e.x, e.y) >= 0.0001f)) return;
    e = plat::Vec3Normalize({e.x, e.y, 0});
    const float theta = HeadingAngle(baseDirection, e);
    const plat::Quaternion q = plat::QuaternionRotationAxis({0, 0, 1}, yaw - theta);
    // A copy: turning a part must not be able to change the list walked.
    const std::vector<CPPtr<CPGameObject>> children = body->GetChildren();
    for (const CPPtr<CPGameObject>& child : children) {
        if (!child) continue;
        child->SetRotation(q);
        child->UpdateTransform();
    }
}
