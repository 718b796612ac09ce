#pragma once
#include <cstdint>
#include <string>

#include "game/CPCarBase.h"
#include "platform/math/MathTypes.h"
#include "platform/physics/PhysicsController.h"

class CPGameObject;
class Vector3;

namespace plat {
class PhysicsRigidBody;
class PhysicsSensor;
}

// Makes a rigid body drive like a car. There are no wheels in the
// simulation: four line sensors under the wheels find the ground, and every
// step the car works out suspension, grip, drive, steering and righting
// from them and hands the kit one force and one torque.
class CPCar : public CPCarBase, public plat::PhysicsControllerCallback {
public:
    static constexpr int WheelCount = 4;
    static const char* const WheelNames[WheelCount];

    explicit CPCar(CPGameObject* owner);
    // A car released while its body lives takes its controller and sensors out.
    ~CPCar() override;

    std::uint32_t GetObjectSize() override { return sizeof(CPCar); }
    std::string GetTypeName() override { return "CPCar"; }

    // Adds the wheel sensors and the controller and sets the body up; does
    // nothing until the vehicle has a rigid body.
    void Setup();
    void OnControllerStep(plat::PhysicsController* controller, float timeStep) override;
    // Drops every handle: their world or body is gone.
    void ForgetHandles();

    void SetControls(float newThrottle, float newSteering)
    {
        throttle = newThrottle;
        steering = newSteering;
    }
    bool IsSetUp() const { return m_controller != nullptr; }
    plat::PhysicsRigidBody* GetBody() const { return m_body; }
    std::uint32_t GetDustSpawned() const { return m_dustSpawned; }

    // The pieces of the step, each a rule a test can pin on its own.
    // Drive factor of one wheel at forward speed vf.
    static float DriveFactor(float throttle, float vf);
    // Grip of a front wheel against lateral velocity l, for a body of that
    // mass: full grip opposes l, fading linearly below the speed one step
    // of full grip would remove, so a slow slide is stopped, not reversed.
    static plat::Vec3 FrontGrip(const plat::Vec3& l, float mass, float dt);
    static plat::Vec3 RearGrip(const plat::Vec3& l);
    // Y and Z are the body's axes in world space.
    static plat::Vec3 SteeringTorque(const plat::Matrix& rotation, float steering, float throttle);
    static plat::Vec3 UprightTorque(const plat::Vec3& Z);
    // K is the sum of the wheels' drive factors.
    static float DustLevel(float throttle, float K);

    CPGameObject* owner;  // not owned: the vehicle owns its car
    float dustTimers[WheelCount] = {0, 0, 0, 0};
    float throttle = 0;
    float steering = 0;
    float speed = 0;

private:
    void SpawnDust(const Vector3& at);

    plat::PhysicsRigidBody* m_body = nullptr;
    plat::PhysicsController* m_controller = nullptr;
    plat::PhysicsSensor* m_sensors[WheelCount] = {};
    std::uint32_t m_dustSpawned = 0;
};
