#include "game/CPPhysicData.h"

#include <algorithm>
#include <cmath>

#include "core/CPPtr.h"
#include "game/CPCar.h"
#include "game/CPGameObject.h"
#include "game/CPPhysics.h"
#include "platform/physics/PhysicsBody.h"

CPPhysicData::~CPPhysicData()
{
    // Also without a body: its owner may still be among the moving objects.
    if (CPPhysics* physics = GetPhysics()) physics->ReleaseData(this);
}

void CPPhysicData::InitRigidBody()
{
    if (!rigidBody) return;

    // The kit takes damping per step: 0.01 removes 1 % of the motion at
    // every step, which is what the car's tuning is made for.
    rigidBody->SetLinearDamping(0.01f);
    rigidBody->SetAngularDamping(0.01f);

    if (mass > 0) {
        if (inertiaShape == 0) {
            // The kit's box tensor: every axis as the largest dimension.
            const float d = std::max({boxSize[0], boxSize[2], boxSize[1]});
            const float i = 2.0f / 3.0f * mass * d * d;
            rigidBody->SetInertiaTensor({i, i, i});
        } else if (inertiaShape == 1) {
            const float r = cylinderDiameter * 0.5f;
            const float h = boxSize[1];
            const float side = h * h * mass / 12.0f + r * r * mass / 4.0f;
            rigidBody->SetInertiaTensor({side, r * r * mass / 2.0f, side});
        }
    }
    rigidBody->SetMass(mass);

    if (owner) {
        const Vector3& position = owner->GetPosition();
        rigidBody->SetPosition(plat::Vec3(position));
        // The body divides by the length; a zero quaternion is the identity.
        rigidBody->SetRotation(owner->GetRotation());
    }

    if (addController && !controller) controller = rigidBody->AddController(this, 1);

    rigidBody->UpdateBoundingInfo();
}

void CPPhysicData::CreateBody()
{
    if (rigidBody || animatedBody) return;
    CPPhysics* physics = GetPhysics();
    if (!physics || !owner) return;
    physics->AddBody(owner, true);
    InitRigidBody();
    // A car attached while no body could be made is set up now.
    if (rigidBody && owner->GetCar()) owner->GetCar()->Setup();
}

void CPPhysicData::DestroyBody()
{
    if (!rigidBody && !animatedBody) return;
    if (CPPhysics* physics = GetPhysics()) physics->RemoveBody(this);
}

void CPPhysicData::SetCollisionId(std::int32_t id)
{
    plat::PhysicsBody* body = animatedBody ? static_cast<plat::PhysicsBody*>(animatedBody)
                                           : static_cast<plat::PhysicsBody*>(rigidBody);
    if (!body) return;
    body->SetCollisionId(id);
    body->UpdateBoundingInfo();
}

void CPPhysicData::SetBodyPosition(const Vector3& position)
{
    if (animatedBody) animatedBody->SetPosition(plat::Vec3(position));
}

void CPPhysicData::SetBodyRotation(const plat::Quaternion& rotation)
{
    if (animatedBody) animatedBody->SetRotation(rotation);
}

void CPPhysicData::OnControllerStep(plat::PhysicsController*, float)
{
    if (!applyStoredMotion || !rigidBody) return;
    rigidBody->SetAngularMomentum(
        {storedAngularMomentum[0], storedAngularMomentum[1], storedAngularMomentum[2]});
    rigidBody->SetVelocity({storedVelocity[0], storedVelocity[1], storedVelocity[2]});
}

void CPPhysicData::CopyDescription(const CPPhysicData& from)
{
    geometries = from.geometries;
    for (PhysicGeometry& geometry : geometries) geometry.geometry = nullptr;
    inertiaShape = from.inertiaShape;
    inertiaParam = from.inertiaParam;
    std::copy(std::begin(from.boxSize), std::end(from.boxSize), std::begin(boxSize));
    cylinderDiameter = from.cylinderDiameter;
    mass = from.mass;
}

void CPPhysicData::ForgetHandles()
{
    controller = nullptr;
    animatedBody = nullptr;
    rigidBody = nullptr;
    for (PhysicGeometry& geometry : geometries) geometry.geometry = nullptr;
}
