// The demo level in play for the enemies: the shipped data, real Bullet,
// the level's ray tests and the kernel running the frame's tasks in their
// order; logging scripts stand in for "gamemenu", "level" and the car's
// "jeep", and a weapons system whose every record writes down where it was
// launched.
#pragma once
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "AI/AI_Task.h"
#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPManagedObject.h"
#include "core/CPRandom.h"
#include "game/CPCamera.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPhysicData.h"
#include "game/CPPhysics.h"
#include "game/CPWeaponObject.h"
#include "game/CPWeaponsSystem.h"
#include "platform/math/Matrix.h"
#include "platform/physics/PhysicsBody.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "support/CommandLogScript.h"
#include "support/LaunchLog.h"
#include "support/ScratchDir.h"

class EnemyLevel : public ::testing::Test {
protected:
    static constexpr float kCameraYaw = 1.5707964f;
    // The records the enemies make: shots, sparks, splashes, gibs, the blast.
    static constexpr const char* kRecords[] = {"trasser21",    "trasser22",    "trasser23",    "trasser23_1",
                                               "trasser23_2",  "trasser23_3",  "srocket2",     "plazma_shot2",
                                               "plazma_shot3", "plazma_shot4", "sparks",       "mine_exp1",
                                               "blood1",       "oil1",         "gib1",         "gib2"};

    void SetUp() override
    {
        dir.LinkFolder(std::string(VEXMOOR_GAME_DIR) + "/Data", "Data");
        PSRand(1234);
        g_frameTime = 0;
        g_runningTime = 0;
        kernel = new CPKernel();
        scripts = new CPScriptManager();
        for (const char* name : {"gamemenu", "level", "jeep"}) {
            CPPtr<CPLuaScript> script = new CPLuaScript();
            ASSERT_EQ(script->LoadSource(name, kCommandLogScript), 0);
            scripts->AddScript(script, {name});
            ASSERT_TRUE(kernel->AddTask(script));
            loggers.push_back(script);
        }
        data = new CPGameData();
        data->Load();
        physics = new CPPhysics();
        weapons = new CPWeaponsSystem();
        MakeRecords();
        task = new AI_Task();
        level = new CPLevel();
        ASSERT_TRUE(level->Load("level1"));
        ASSERT_TRUE(level->Start());
        player = level->GetPlayer();
        ASSERT_TRUE(player);
        player->SetScript(loggers[2]);
        // The chase camera looks on from the north-west, as the car's
        // script turns it.
        level->GetCamera()->SetYaw(kCameraYaw);
        for (const char* kind : {"walker", "walker_2", "walker3", "scav", "tankjr"})
            ASSERT_TRUE(task->PreloadEnemyModel(kind));
        Frames(5);
        Logs();
    }

    void TearDown() override
    {
        if (level) level->Stop();
        delete level;
        player = nullptr;
        task = nullptr;
        weapons = nullptr;
        physics = nullptr;
        loggers.clear();
        kernel->KillAllTasks();
        kernel->RunPass();
        CPManagedObject::CollectGarbage();
        delete kernel;
        delete scripts;
        delete data;
        CPManagedObject::CollectGarbage();
        g_frameTime = 0;
        AI_LiveWalkerCount = 0;
    }

    // The weapons system's records: by default ones that only write down
    // where they were launched.
    virtual void MakeRecords()
    {
        for (const char* record : kRecords) weapons->AddPrototype(record, new LaunchLog(record, shots));
    }

    // n frames of play at 60 a second, every task in its order.
    void Frames(int n, float dt = 1.0f / 60.0f)
    {
        g_frameTime = dt;
        for (int i = 0; i < n; ++i) {
            g_runningTime += dt;
            kernel->RunPass();
        }
    }

    // The player's car stands at (x, y) on the ground, at rest, facing yaw.
    void PlacePlayer(float x, float y, float yaw = 0)
    {
        const Vector3 at{x, y, player->GetPosition().z};
        const plat::Quaternion turn = plat::QuaternionRotationAxis({0, 0, 1}, yaw);
        player->SetPosition(at);
        player->SetRotation(turn);
        if (const CPPtr<CPPhysicData> d = player->GetPhysicData(); d && d->rigidBody) {
            d->rigidBody->SetPosition(at);
            d->rigidBody->SetRotation(turn);
            d->rigidBody->SetVelocity({0, 0, 0});
        }
        player->UpdateTransform();
        Vector3 still{0, 0, 0};
        task->UpdatePlayerVehicle(player, still, 0);
        // The chase camera on the car, as the level's frame puts it.
        const CPPtr<CPCamera> camera = level->GetCamera();
        camera->target = {x, y, 0.1f};
        camera->Update();
    }

    // A live enemy of the kind at (x, y), as a mission's script places it.
    AI_Entity& Spawn(const char* kind, float x, float y)
    {
        task->AddEnemy(kind, x, y);
        EXPECT_FALSE(task->registry->entities.empty());
        return *task->registry->entities.back();
    }

    // Moves an enemy's body (and its rigid body) to a point.
    static void Put(AI_Entity& e, const Vector3& at)
    {
        e.body->SetPosition(at);
        if (const CPPtr<CPPhysicData> d = e.body->GetPhysicData(); d && d->rigidBody) {
            d->rigidBody->SetPosition(at);
            d->rigidBody->SetVelocity({0, 0, 0});
        }
        e.body->UpdateTransform();
        e.vehicle->SetPosition(at.x, at.y, at.z);
    }

    // What a script was told since the last call; only that script runs,
    // so no frame of play adds to what it is told.
    std::string Log(const char* name)
    {
        for (const CPPtr<CPLuaScript>& s : loggers) {
            if (s->GetName() != name) continue;
            s->Update();
            return TakeCommandLog(*s);
        }
        return "?";
    }
    void Logs()
    {
        for (const char* name : {"gamemenu", "level", "jeep"}) Log(name);
        shots.clear();
    }
    std::vector<LaunchRecord> Shots(const char* record) const
    {
        std::vector<LaunchRecord> out;
        for (const LaunchRecord& l : shots)
            if (l.name == record) out.push_back(l);
        return out;
    }

    static float Distance(const Vector3& a, const Vector3& b)
    {
        return static_cast<float>(Vector3::Length(a.Minus(b)));
    }
    static float FlatDistance(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.y - b.y); }
    static bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

    // The working folder while the test runs, the shipped data linked in.
    ScratchDir dir;
    CPKernel* kernel = nullptr;
    CPScriptManager* scripts = nullptr;
    CPGameData* data = nullptr;
    CPPtr<CPPhysics> physics;
    CPPtr<CPWeaponsSystem> weapons;
    CPPtr<AI_Task> task;
    CPLevel* level = nullptr;
    CPPtr<CPPlayer> player;
    std::vector<CPPtr<CPLuaScript>> loggers;
    std::vector<LaunchRecord> shots;
};
