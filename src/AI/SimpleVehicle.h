#pragma once
#include <cstdint>
#include <string>

#include "AI/VehicleBase.h"
#include "core/CPManagedObject.h"

class CPGameObject;

// The point-mass steering model of the enemies and of the AI's mirror of
// the player. Velocity is not stored: it is forward × GetSpeed, and
// GetSpeed reports the maximum speed whenever the vehicle moves, so forward
// is shorter than 1 while it moves slower than that.
class SimpleVehicle : public VehicleBase, public CPManagedObject {
public:
    SimpleVehicle();
    ~SimpleVehicle() override = default;

    std::uint32_t GetObjectSize() override { return sizeof(SimpleVehicle); }
    std::string GetTypeName() override { return "SimpleVehicle"; }

    float GetMass() const override { return mass; }
    float SetMass(float value) override { return mass = value; }
    float GetRadius() const override { return radius; }
    float SetRadius(float value) override { return radius = value; }
    Vector3 GetVelocity() const override;
    // 0 at rest, else the maximum speed (not the stored one).
    float GetSpeed() const override { return speed == 0 ? 0.0f : maxSpeed; }
    float SetSpeed(float value) override { return speed = value; }
    Vector3 PredictPosition(float time) const override;
    float GetMaxForce() const override { return maxForce; }
    float SetMaxForce(float value) override { return maxForce = value; }
    float GetMaxSpeed() const override { return maxSpeed; }
    float SetMaxSpeed(float value) override { return maxSpeed = value; }

    // forward := velocity / GetSpeed, not renormalised; the time is unused.
    virtual void AlignToVelocity(const Vector3& velocity, float elapsedTime);
    // From rest a force is turned onto the heading, its length kept; the
    // time is unused.
    virtual Vector3 LimitForceAtLowSpeed(const Vector3& force, float elapsedTime);

    // The defaults of construction again; the serial number stays.
    void Reset();
    // One movement step under the force.
    void DriveByForce(const Vector3& force, float elapsedTime);
    Vector3 SteerToward(const Vector3& target) const;
    Vector3 SteerAwayFrom(const Vector3& target) const;
    // Toward where the quarry will be, predicted by how the two headings
    // meet, at most maxPredictionTime ahead.
    Vector3 SteerToIntercept(const SimpleVehicle& quarry, float maxPredictionTime) const;
    // A push away from the nearest level object ahead within the distance
    // covered in lookAheadTime, tested at the absolute height: across the
    // line to the player when it stands in the way, else off its face.
    // Zero at rest or with nothing ahead.
    Vector3 AvoidObstacles(float lookAheadTime, float height, CPGameObject* self);

    // The time to cover a distance at a speed: 0 for no distance, infinite
    // at rest with a distance to go; never NaN.
    static float TravelTime(float distance, float speed);

    // Creation numbers, from 0 upwards in construction order.
    static std::int32_t SerialCounter;

    std::int32_t serialNumber = 0;
    float mass = 1.0f;
    float radius = 0.5f;
    float speed = 0;
    float maxForce = 0.1f;
    float maxSpeed = 1.0f;
    Vector3 smoothedAcceleration{0, 0, 0};
};
