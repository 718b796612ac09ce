// The world of the mission functions: the player fixture's (its logging
// scripts, game data and level) in the shipped game folder (for the enemy
// kinds' description files), with a physics world on the test ground, a
// 200 × 200 map whose player stands at the origin, the weapons system with
// logging records and the AI task with the demo's three kinds and a blind
// one, on a free grid over the map.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "AI/AI_Task.h"
#include "core/CPManagedObject.h"
#include "game/CPPhysics.h"
#include "game/CPWeaponsSystem.h"
#include "game/PlayerFixture.h"
#include "platform/math/Matrix.h"
#include "platform/system/Clock.h"
#include "support/LaunchLog.h"
#include "support/PhysicsScene.h"

class MissionFixture : public PlayerFixture {
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(VEXMOOR_GAME_DIR);
        PlayerFixture::SetUp();
        physics = new CPPhysics();
        ground = BuildTestGround(mesh);
        physics->AddLevelMesh(mesh);
        physics->CreateWorld();
        level->mapWidth = 200;
        level->mapHeight = 200;
        MakePlayer({});
        weapons = new CPWeaponsSystem();
        for (const char* name : {"time_bonus", "laser_u", "super"}) weapons->AddPrototype(name, new LaunchLog(name, launches));
        task = new AI_Task();
        task->ReadAIData(
            "walker 30 1.2 4 60 2 0 0 1 bite 2 0.5 0 -1 0 walker.dat blood1 walker_loop 50 1\n"
            "scav 40 1 6 60 30 8 1 0 hmgun 1 0.5 0 -1 0 scav.dat blood1 none 80 1.2\n"
            "tankjr 120 0.8 2.5 70 40 12 1 0 rocket 1 1.5 0 -1 0 tankjr.dat oil1 tank_loop 200 1\n"
            "blind 10 1 1 0 0 0 0 0 none 1 0.5 0 -1 0 walker.dat blood1 none 10 1\n");
        task->InitGrid(100, 100, 2.0f);
        AI_LiveWalkerCount = 0;
    }

    void TearDown() override
    {
        plat::SetTestClock(nullptr);
        player = nullptr;
        level.reset();
        task = nullptr;
        weapons = nullptr;
        CPManagedObject::CollectGarbage();
        physics->DestroyWorld();
        physics = nullptr;
        ground = nullptr;
        mesh = nullptr;
        PlayerFixture::TearDown();
        AI_LiveWalkerCount = 0;
        std::filesystem::current_path(previous);
    }

    void PlacePlayer(float x, float y, float z = 0, float heading = 0)
    {
        player->SetPosition({x, y, z});
        player->SetRotation(plat::QuaternionRotationAxis({0, 0, 1}, heading));
        player->UpdateTransform();
    }

    // The kind's prototype gets a box body, so that it can be placed.
    void GiveBody(const char* kind)
    {
        CPPtr<CPGameObject> body = BuildTestBox(kind, 1, 1, 2, 1.0f, {0, 0, 0});
        body->GetPartBoxes().push_back(CPObb({0, 0, 1, 0}, {0.5f, 0.75f, 1, 0}));
        body->SetDirty();
        body->UpdateTransform();
        (*task->prototypes.Find(kind))->AttachGameObject(body);
    }

    std::filesystem::path previous;
    CPPtr<CPPhysics> physics;
    CPPtr<TestMesh> mesh;
    CPPtr<CPGameObject> ground;
    CPPtr<CPWeaponsSystem> weapons;
    std::vector<LaunchRecord> launches;
    CPPtr<AI_Task> task;
};
