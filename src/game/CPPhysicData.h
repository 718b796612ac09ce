#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/CPManagedObject.h"
#include "game/PhysicGeometry.h"
#include "platform/math/MathTypes.h"
#include "platform/physics/PhysicsController.h"

class CPGameObject;
class Vector3;

namespace plat {
class PhysicsController;
class PhysicsAnimatedBody;
class PhysicsRigidBody;
}

// The physics description of one game object and the handles of its body.
// The model loader fills the description; the physics task makes the body.
// Registered as a controller, it imposes a stored motion on its body.
class CPPhysicData : public CPManagedObject, public plat::PhysicsControllerCallback {
public:
    explicit CPPhysicData(CPGameObject* owner) : owner(owner) {}
    // A body still alive leaves the world with its data.
    ~CPPhysicData() override;

    std::uint32_t GetObjectSize() override { return sizeof(CPPhysicData); }
    std::string GetTypeName() override { return "CPPhysicData"; }

    // Sets up an existing rigid body from the description and the owner's pose.
    void InitRigidBody();
    void CreateBody();
    void DestroyBody();
    // Needs a body; without one it does nothing.
    void SetCollisionId(std::int32_t id);
    void SetAnimatedCollisionId(std::int32_t id) { animatedCollisionId = id; }
    // Move or turn an animated body; a rigid body goes where it is simulated.
    void SetBodyPosition(const Vector3& position);
    void SetBodyRotation(const plat::Quaternion& rotation);
    void OnControllerStep(plat::PhysicsController* controller, float timeStep) override;

    // The description of another data (shapes, inertia, mass), without its
    // body, controller or flags.
    void CopyDescription(const CPPhysicData& from);
    // Drops every handle: their world is gone.
    void ForgetHandles();

    std::int32_t animatedCollisionId = 0;
    plat::PhysicsController* controller = nullptr;
    plat::PhysicsAnimatedBody* animatedBody = nullptr;
    std::vector<PhysicGeometry> geometries;
    CPGameObject* owner = nullptr;  // not owned: the object owns its data
    bool addController = false;
    float storedAngularMomentum[3] = {0, 0, 0};
    float storedVelocity[3] = {0, 0, 0};
    bool applyStoredMotion = false;
    bool bodyActive = false;
    plat::PhysicsRigidBody* rigidBody = nullptr;
    std::int32_t inertiaShape = 0;  // 0 box, 1 cylinder
    std::int32_t inertiaParam = 0;
    float boxSize[3] = {0, 0, 0};   // x, z, y: the second is the height
    float cylinderDiameter = 0;
    float mass = 0;                 // file value × 0.01; below 0 animated
    bool rigidParticle = false;
};
