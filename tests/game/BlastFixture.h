// The world a blast meets: the player's fixture (scripts that log what they
// are told, the game data, a level with the player) on the physics test
// ground of real Bullet, with the weapons system, the particles on small
// batches of their own and a renderer to take the lights. Objects placed
// here are the level's run-time objects, each with a script of its own
// that logs its damage events.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/CPRandom.h"
#include "game/CPPhysicData.h"
#include "game/CPPhysics.h"
#include "game/CPWeaponObject.h"
#include "game/CPWeaponsSystem.h"
#include "platform/physics/PhysicsBody.h"
#include "Render/CPRender.h"
#include "scene/CPParticleBatch.h"
#include "scene/CPParticlesManager.h"
#include "support/PhysicsScene.h"
#include "support/ScratchDir.h"
#include "PlayerFixture.h"

// A record whose objects only note their launch and finish at once.
class LaunchProbe : public CPWeaponObject {
public:
    struct Launch {
        std::string record;
        Vector3 position;
        Vector3 direction;
        float damage;
        bool homing;
    };
    static inline std::vector<Launch> launched;

    explicit LaunchProbe(std::string name) : CPWeaponObject(std::move(name)) {}
    CPPtr<CPWeaponObject> Clone() override { return new LaunchProbe(GetName()); }
    bool Update() override { return false; }
    void Launch(const Vector3* position, const Vector3* direction, float damage, CPPtr<CPGameObject>,
                const float*, bool homing) override
    {
        launched.push_back({GetName(), position ? *position : Vector3::Zero,
                            direction ? *direction : Vector3::Zero, damage, homing});
    }
    static int Count(const std::string& record)
    {
        int n = 0;
        for (const auto& launch : launched) n += launch.record == record;
        return n;
    }
};

class BlastFixture : public PlayerFixture {
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        PSRand(31);
        g_damageFactor = 1.0f;
        LaunchProbe::launched.clear();
        dir.Write("Data/particles.dat",
                  "fire tex.tga flat.fx 2 2 1 0 2\nsmoke tex.tga flat.fx 1 1 1 1 1\ngib1 tex.tga flat.fx 1 1 1 0 1\n");
        dir.Write("Data/spots.dat", "scorch tex.tga spot.fx 1 1 1 0 1\n");
        dir.Write("Data/particlesystems.dat", "trail fire 1 0.5 0 1 1 0 0 0 1 0 0 0 0 0 0\n");
        dir.Write("Data/flames.dat", "trail;0.05;0;0\n");
        particles = new CPParticlesManager();
        ASSERT_TRUE(particles->Start());
        render = new CPRender();

        physics = new CPPhysics();
        ground = BuildTestGround(groundMesh);
        physics->AddLevelMesh(groundMesh);
        physics->CreateWorld();
        weapons = new CPWeaponsSystem();

        MakePlayer({});
        Place(player, {-20, 0, 1});
        g_frameTime = 1.0f / 60.0f;
    }

    void TearDown() override
    {
        weapons->Clear();
        weapons = nullptr;
        for (const CPPtr<CPGameObject>& object : placed)
            if (CPPtr<CPPhysicData> data = object->GetPhysicData()) data->DestroyBody();
        placed.clear();
        objectScripts.clear();
        level->runTimeObjects.clear();
        physics->DestroyWorld();
        physics = nullptr;
        ground = nullptr;
        groundMesh = nullptr;
        particles->Clear();
        particles = nullptr;
        render = nullptr;
        PlayerFixture::TearDown();
    }

    static void Place(const CPPtr<CPGameObject>& object, const Vector3& at)
    {
        object->SetPosition(at);
        object->SetDirty();
        object->UpdateTransform();
    }

    // A box of half sizes h standing on its centre's height, with a part box
    // for the rays and, for a mass above 0, a rigid body in the world; a
    // script logs its damage events. A box placed as the models are, by its
    // base, rises from its position.
    CPPtr<CPGameObject> Box(const char* name, const Vector3& at, const Vector3& h, float mass, bool byBase = false)
    {
        CPPtr<CPGameObject> box = mass > 0 ? BuildTestBox(name, 2 * h.x, 2 * h.y, 2 * h.z, mass, at)
                                           : CPPtr<CPGameObject>(new CPGameObject(name));
        const CPObb part({0, 0, byBase ? h.z : 0, 0}, {h.x, h.y, h.z, 0});
        box->SetObb(part);
        box->GetPartBoxes().push_back(part);
        Place(box, at);
        if (mass > 0) {
            box->GetPhysicData()->CreateBody();
            physics->AddObject(box);
        }
        CPPtr<CPLuaScript> script = new CPLuaScript();
        EXPECT_EQ(script->LoadSource(name, kCommandLogScript), 0);
        scripts->AddScript(script, {});
        EXPECT_TRUE(kernel->AddTask(script));
        box->SetScript(script);
        objectScripts.push_back(script);
        level->AddObject(box);
        placed.push_back(box);
        return box;
    }

    // The damage events an object's script was told since the last call,
    // as their amounts.
    std::vector<float> Damages(const CPPtr<CPGameObject>& object)
    {
        const std::string log = LogOf(object->GetScript());
        std::vector<float> amounts;
        for (std::size_t at = log.find("damage("); at != std::string::npos; at = log.find("damage(", at + 1))
            amounts.push_back(std::stof(log.substr(at + 7)));
        return amounts;
    }

    std::string LogOf(const CPPtr<CPLuaScript>& script)
    {
        kernel->RunPass();
        return script ? TakeCommandLog(*script) : "";
    }

    static plat::Vec3 Velocity(const CPPtr<CPGameObject>& object)
    {
        plat::PhysicsRigidBody* body = object->GetPhysicData()->rigidBody;
        return body ? body->GetVelocity() : plat::Vec3{0, 0, 0};
    }

    // The weapons system's and the physics' frames, as the kernel runs them.
    void Play(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            weapons->Update();
            physics->Update();
        }
    }

    ScratchDir dir;
    CPPtr<CPParticlesManager> particles;
    CPPtr<CPRender> render;
    CPPtr<CPPhysics> physics;
    CPPtr<TestMesh> groundMesh;
    CPPtr<CPGameObject> ground;
    CPPtr<CPWeaponsSystem> weapons;
    std::vector<CPPtr<CPGameObject>> placed;
    std::vector<CPPtr<CPLuaScript>> objectScripts;
};
