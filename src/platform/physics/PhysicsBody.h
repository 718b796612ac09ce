#pragma once
#include <memory>
#include <vector>

#include "platform/math/MathTypes.h"
#include "platform/physics/PhysicsController.h"
#include "platform/physics/PhysicsGeometry.h"
#include "platform/physics/PhysicsSensor.h"

class btCompoundShape;
class btRigidBody;
class btCollisionShape;

namespace plat {

class PhysicsWorld;

// What rigid and animated bodies share: shapes, pose, collision id, user
// data and whether the body takes part in the simulation.
class PhysicsBody {
public:
    virtual ~PhysicsBody();
    PhysicsBody(const PhysicsBody&) = delete;
    PhysicsBody& operator=(const PhysicsBody&) = delete;

    PhysicsGeometry* AddGeometry();
    // Rebuilds the collision shape from the geometries; call after adding
    // or changing them, and after a new collision id.
    void UpdateBoundingInfo();

    void SetCollisionId(int id);
    int GetCollisionId() const { return m_collisionId; }

    // Non-finite positions are ignored; a quaternion shorter than 1e-6 or
    // not finite is the identity.
    virtual void SetPosition(const Vec3& position);
    virtual void SetRotation(const Quaternion& rotation);
    Vec3 GetPosition() const;
    Quaternion GetRotation() const;
    // Row-vector matrix: rotation × translation.
    Matrix GetTransform() const;

    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }

    // An inactive body is out of the simulation: nothing moves or meets it.
    void Active(bool active);
    bool IsActive() const { return m_inWorld; }

    virtual bool IsAnimated() const = 0;
    PhysicsWorld* GetWorld() const { return m_world; }

    // On by default: a body smaller than its travel in one step is swept,
    // so it cannot pass through thin things.
    void SetContinuousCollision(bool on);

protected:
    explicit PhysicsBody(PhysicsWorld* world);
    void AddToWorld();
    void RemoveFromWorld();
    void ApplyMaterial();

    friend class PhysicsWorld;

    PhysicsWorld* m_world;
    std::unique_ptr<btCompoundShape> m_shape;
    std::vector<std::unique_ptr<btCollisionShape>> m_childShapes;
    std::vector<std::unique_ptr<PhysicsGeometry>> m_geometries;
    std::unique_ptr<btRigidBody> m_body;
    void* m_userData = nullptr;
    int m_collisionId = 0;
    bool m_inWorld = false;
    bool m_wantActive = true;
    bool m_continuous = true;
    int m_worldIndex = -1;  // place in the world's body list
};

// A simulated body: mass, inertia, velocity, damping, sensors, controllers.
// Mass 0 makes it static; it starts with mass 1 and unit inertia.
class PhysicsRigidBody : public PhysicsBody {
public:
    explicit PhysicsRigidBody(PhysicsWorld* world);
    ~PhysicsRigidBody() override;

    bool IsAnimated() const override { return false; }
    void SetPosition(const Vec3& position) override;
    void SetRotation(const Quaternion& rotation) override;

    // Non-finite values are ignored.
    void SetMass(float mass);
    float GetMass() const { return m_mass; }
    // The diagonal of the body-space inertia tensor.
    void SetInertiaTensor(const Vec3& diagonal);
    // Per step, as a fraction in [0, 1].
    void SetLinearDamping(float perStep);
    void SetAngularDamping(float perStep);

    void SetVelocity(const Vec3& velocity);
    Vec3 GetVelocity() const;
    Vec3 GetAngularVelocity() const;
    // Turned into angular velocity by the inverse world inertia.
    void SetAngularMomentum(const Vec3& momentum);
    // Velocity of the body at a world offset r from its position.
    Vec3 GetVelocityAtPoint(const Vec3& offset) const;
    // An impulse at a world point; wakes the body.
    void ApplyImpulse(const Vec3& impulse, const Vec3& point);

    PhysicsSensor* AddSensor();
    void RemoveSensor(PhysicsSensor* sensor);
    const std::vector<std::unique_ptr<PhysicsSensor>>& GetSensors() const { return m_sensors; }

    // Period p: called at one step, then skipped for p steps. A controlled
    // body never sleeps.
    PhysicsController* AddController(PhysicsControllerCallback* callback, int period);
    void RemoveController(PhysicsController* controller);
    const std::vector<std::unique_ptr<PhysicsController>>& GetControllers() const { return m_controllers; }

private:
    void ApplyMassProps();
    void ApplyDamping();

    friend class PhysicsWorld;

    float m_mass = 1.0f;
    Vec3 m_inertia{1, 1, 1};
    float m_linearDamping = 0;
    float m_angularDamping = 0;
    std::vector<std::unique_ptr<PhysicsSensor>> m_sensors;
    std::vector<std::unique_ptr<PhysicsController>> m_controllers;
};

// A body the simulation never moves: the game places it. Placing sets its
// pose now and before the step, with zero velocity, so no jump is a blow.
class PhysicsAnimatedBody : public PhysicsBody {
public:
    explicit PhysicsAnimatedBody(PhysicsWorld* world);

    bool IsAnimated() const override { return true; }
    void SetPosition(const Vec3& position) override;
    void SetRotation(const Quaternion& rotation) override;
};

}  // namespace plat
