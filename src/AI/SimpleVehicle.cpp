#include "AI/SimpleVehicle.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::int32_t SimpleVehicle::SerialCounter = 0;

namespace {

// The band of a cosine: −1 below −0.707, +1 above 0.707, else 0.
int Band(double cosine)
{
    if (cosine < -0.707) return -1;
    if (cosine > 0.707) return 1;
    return 0;
}

}  // namespace

SimpleVehicle::SimpleVehicle()
{
    Reset();
    serialNumber = SerialCounter++;
}

void SimpleVehicle::Reset()
{
    ResetFrame();
    wanderSide = 0;
    wanderUp = 0;
    SetMass(1.0f);
    SetSpeed(0);
    SetRadius(0.5f);
    SetMaxForce(0.1f);
    SetMaxSpeed(1.0f);
    smoothedAcceleration = Vector3::Zero;
}

Vector3 SimpleVehicle::GetVelocity() const
{
    return GetForward().ScaledBy(GetSpeed());
}

Vector3 SimpleVehicle::PredictPosition(float time) const
{
    return GetPosition() + GetVelocity().ScaledBy(time);
}

Vector3 SimpleVehicle::LimitForceAtLowSpeed(const Vector3& force, float)
{
    const float m = GetMaxSpeed() * 0.9f;
    // A vehicle that may not move has no speed to compare: 0 / 0 would turn
    // the force into NaN.
    if (!(m > 0)) return force;
    if (GetSpeed() > m) return force;
    if (force.x == 0 && force.y == 0 && force.z == 0) return force;
    const float r = GetSpeed() / m;
    const float cosine = 1 - 2 * std::pow(r, 100.0f);
    return ClampDirectionToCone(true, force, cosine, GetForward());
}

void SimpleVehicle::DriveByForce(const Vector3& force, float elapsedTime)
{
    const float dt = elapsedTime;
    if (!std::isfinite(dt)) return;
    Vector3 adjusted = LimitForceAtLowSpeed(force, dt);
    // What is not a number would stay in the smoothed acceleration for good:
    // such a force, or the acceleration of a massless vehicle, counts as none.
    if (!IsFinite(adjusted)) adjusted = Vector3::Zero;
    const Vector3 clipped = adjusted.TruncatedTo(GetMaxForce());
    Vector3 acceleration = clipped.DividedBy(GetMass());
    if (!IsFinite(acceleration)) acceleration = Vector3::Zero;
    Vector3 velocity = GetVelocity();
    const float rate = std::clamp(std::clamp(dt, 0.9f, 1.5f), 0.0f, 1.0f);
    smoothedAcceleration = BlendVectors(rate, smoothedAcceleration, acceleration);
    velocity = velocity + smoothedAcceleration.ScaledBy(dt);
    velocity = velocity.TruncatedTo(GetMaxSpeed());
    const Vector3 position = GetPosition() + velocity.ScaledBy(dt);
    // Limits out of all measure (a maximum speed of 1e38) would carry the
    // vehicle past every number: it stops where it is instead.
    if (!IsFinite(position) || !IsFinite(velocity)) {
        SetSpeed(0);
        smoothedAcceleration = Vector3::Zero;
        return;
    }
    SetSpeed(static_cast<float>(Vector3::Length(velocity)));
    SetPosition(position.x, position.y, position.z);
    AlignToVelocity(velocity, dt);
}

void SimpleVehicle::AlignToVelocity(const Vector3& velocity, float)
{
    const float s = GetSpeed();
    if (s > 0) RebuildFromUnitForward(velocity.DividedBy(s));
}

Vector3 SimpleVehicle::SteerToward(const Vector3& target) const
{
    return target.Minus(GetPosition()).Minus(GetVelocity());
}

Vector3 SimpleVehicle::SteerAwayFrom(const Vector3& target) const
{
    return GetPosition().Minus(target).Minus(GetVelocity());
}

float SimpleVehicle::TravelTime(float distance, float speed)
{
    if (distance == 0) return 0;
    if (speed == 0) return std::numeric_limits<float>::infinity();
    return distance / speed;
}

Vector3 SimpleVehicle::SteerToIntercept(const SimpleVehicle& quarry, float maxPredictionTime) const
{
    // Rows: forwardness ahead, aside, behind; columns: parallelness
    // parallel, perpendicular, anti-parallel.
    static const float kTimeFactor[3][3] = {{4.0f, 1.8f, 0.85f}, {1.0f, 0.8f, 4.0f}, {0.5f, 2.0f, 2.0f}};

    const Vector3 offset = quarry.GetPosition().Minus(GetPosition());
    const float distance = static_cast<float>(Vector3::Length(offset));
    const Vector3 unitOffset = distance == 0 ? Vector3::Zero : offset.DividedBy(distance);
    const double parallelness = quarry.GetForward().Dot(GetForward());
    const double forwardness = GetForward().Dot(unitOffset);
    const float directTravelTime = TravelTime(distance, GetSpeed());
    const float timeFactor = kTimeFactor[1 - Band(forwardness)][1 - Band(parallelness)];
    float t = timeFactor * directTravelTime;
    if (t > maxPredictionTime) t = maxPredictionTime;
    // An unbounded prediction of a quarry at rest would be 0 × infinity.
    if (!std::isfinite(t)) t = 0;
    return SteerToward(quarry.PredictPosition(t));
}
