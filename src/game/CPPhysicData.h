#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/CPManagedObject.h"
#include "game/PhysicGeometry.h"

class CPGameObject;

namespace plat {
class PhysicsController;
class PhysicsAnimatedBody;
class PhysicsRigidBody;
}

// The physics description of one game object and the handles of its body.
// The model loader fills the description; the physics task makes the body.
class CPPhysicData : public CPManagedObject {
public:
    explicit CPPhysicData(CPGameObject* owner) : owner(owner) {}

    std::uint32_t GetObjectSize() override { return sizeof(CPPhysicData); }
    std::string GetTypeName() override { return "CPPhysicData"; }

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
