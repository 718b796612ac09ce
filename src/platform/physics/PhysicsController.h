#pragma once
#include "platform/math/MathTypes.h"

namespace plat {

class PhysicsController;
class PhysicsRigidBody;

// What a controller calls: at one step, then skipping its period.
class PhysicsControllerCallback {
public:
    virtual void OnControllerStep(PhysicsController* controller, float timeStep) = 0;

protected:
    ~PhysicsControllerCallback() = default;
};

// A callback bound to a rigid body. The force and torque it last set are
// added to the body at every step, whether it was called at that step or not.
class PhysicsController {
public:
    PhysicsRigidBody* GetRigidBody() const { return m_body; }
    void SetControllerForce(const Vec3& force) { m_force = force; }
    void SetControllerTorque(const Vec3& torque) { m_torque = torque; }
    const Vec3& GetControllerForce() const { return m_force; }
    const Vec3& GetControllerTorque() const { return m_torque; }
    int GetPeriod() const { return m_period; }

private:
    friend class PhysicsRigidBody;
    friend class PhysicsWorld;

    PhysicsRigidBody* m_body = nullptr;
    PhysicsControllerCallback* m_callback = nullptr;
    int m_period = 0;
    int m_countdown = 0;
    Vec3 m_force;
    Vec3 m_torque;
};

}  // namespace plat
