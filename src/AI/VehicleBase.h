#pragma once
#include "AI/LocalFrame.h"

// A steerable point in a local frame: the property operations every vehicle
// answers, the hook the obstacle avoidance calls and the wander state.
class VehicleBase : public LocalFrame {
public:
    virtual float GetMass() const = 0;
    virtual float SetMass(float mass) = 0;
    virtual float GetRadius() const = 0;
    virtual float SetRadius(float radius) = 0;
    virtual Vector3 GetVelocity() const = 0;
    virtual float GetSpeed() const = 0;
    virtual float SetSpeed(float speed) = 0;
    virtual Vector3 PredictPosition(float time) const = 0;
    virtual float GetMaxForce() const = 0;
    virtual float SetMaxForce(float maxForce) = 0;
    virtual float GetMaxSpeed() const = 0;
    virtual float SetMaxSpeed(float maxSpeed) = 0;

    // The obstacle avoidance has found something within this distance ahead.
    virtual void OnObstacleAhead(float distance) { (void)distance; }

    // Random walks in [−1, 1] for the sideways and upward parts of wandering.
    float wanderSide = 0;
    float wanderUp = 0;
};
