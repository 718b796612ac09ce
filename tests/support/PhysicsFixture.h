#pragma once
#include <gtest/gtest.h>

#include "PhysicsScene.h"
#include "core/CPGlobalTimer.h"
#include "core/CPManagedObject.h"
#include "game/CPPhysicData.h"
#include "game/CPPhysics.h"

// A physics task on the test ground, driven frame by frame as the kernel
// would at 60 frames a second.
class PhysicsFixture : public ::testing::Test {
protected:
    PhysicsFixture() : physics(new CPPhysics()) { g_frameTime = 1.0f / 60.0f; }
    ~PhysicsFixture() override
    {
        physics->DestroyWorld();
        jeep = nullptr;
        ground = nullptr;
        mesh = nullptr;
        physics = nullptr;
        CPManagedObject::CollectGarbage();
        g_frameTime = 0;
    }

    void CreateGroundWorld()
    {
        ground = BuildTestGround(mesh);
        physics->AddLevelMesh(mesh);
        physics->CreateWorld();
    }

    // The player's vehicle as the level loader sets it up.
    void AddJeep(const Vector3& position)
    {
        jeep = BuildTestJeep();
        jeep->SetPosition(position);
        jeep->UpdateTransform();
        physics->AddObject(jeep);
        physics->AddBody(jeep, true);
        physics->AttachCar(jeep);
        jeep->GetPhysicData()->SetCollisionId(2);
        physics->SetPlayer(jeep.Get());
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) physics->Update();
    }

    CPPtr<CPPhysics> physics;
    CPPtr<TestMesh> mesh;
    CPPtr<CPGameObject> ground;
    CPPtr<CPGameObject> jeep;
};
