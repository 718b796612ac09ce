#pragma once
// A level for the shots: the particles manager with a "smoke" and a
// "spark" batch, the weapons system, the player's car 100 units down -y, crates
// and walls in the level's tree, and enemies among the run-time objects that
// a stand-in AI calls live or walkers. Records that the shots create (hits,
// explosions, fired shots) are markers that remember each launch. Every
// object hit that has a script hears "damage"; physics is there for the
// tests that push.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AI/AI_Entity.h"
#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPManagedObject.h"
#include "core/CPRandom.h"
#include "game/CPLevel.h"
#include "game/CPLevelBranch.h"
#include "game/CPPlayer.h"
#include "game/CPWeaponObject.h"
#include "game/CPWeaponsSystem.h"
#include "game/EnemyBrains.h"
#include "platform/math/MathConstants.h"
#include "scene/CPParticleBatch.h"
#include "scene/CPParticlesManager.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "support/PhysicsFixture.h"
#include "support/ScratchDir.h"
#include "RecordParams.h"

namespace shots {

// One launch of a marker record.
struct Launch {
    std::string record;
    Vector3 position{0, 0, 0};
    Vector3 direction{0, 0, 0};
    float damageOverride = 0;
    bool homing = false;
};

// A record that remembers where it was launched and is done at once.
class Marker : public CPWeaponObject {
public:
    explicit Marker(std::string name) : CPWeaponObject(std::move(name)) {}
    CPPtr<CPWeaponObject> Clone() override { return new Marker(GetName()); }
    bool Update() override { return false; }
    void Launch(const Vector3* position, const Vector3* d, float damage, CPPtr<CPGameObject> owner,
                const float* speed, bool homing) override
    {
        CPWeaponObject::Launch(position, d, damage, owner, speed, homing);
        Launches().push_back({GetName(), *position, *d, damage, homing});
    }
    static std::vector<shots::Launch>& Launches()
    {
        static std::vector<shots::Launch> launches;
        return launches;
    }
};

// The AI as the shots see it: the live enemies and the walkers are the
// bodies the test names, told by the brain each points to. Installed for its
// lifetime.
class StandInAI : public EnemyBrains {
public:
    StandInAI() : m_before(CPGameObject::GetEnemyBrains()) { CPGameObject::SetEnemyBrains(this); }
    ~StandInAI() override { CPGameObject::SetEnemyBrains(m_before); }
    StandInAI(const StandInAI&) = delete;
    StandInAI& operator=(const StandInAI&) = delete;

    bool HasEntity(const AI_Entity* entity) const override { return Holds(live, entity) || Holds(walkers, entity); }
    bool IgnoresHits(const AI_Entity& entity) const override { return !Holds(live, &entity); }
    bool IsWalker(const AI_Entity* entity) const override { return Holds(walkers, entity); }
    void OnAnimationStopped(AI_Entity&) override {}
    void OnAnimationReport(AI_Entity&, float) override {}
    void OnSecondAnimationReport(AI_Entity&, float) override {}
    void OnDamage(AI_Entity&, const Vector3&, const Vector3&, float, bool, bool, bool) override {}
    void SetGibOnDeath(AI_Entity&, bool on) override { gibOnDeath.push_back(on); }

    std::set<const CPGameObject*> live;
    std::set<const CPGameObject*> walkers;
    // What the break-apart flags were set to, in order (the damage rules
    // pass on one call in two, by the parity of a draw).
    std::vector<bool> gibOnDeath;

private:
    static bool Holds(const std::set<const CPGameObject*>& bodies, const AI_Entity* entity)
    {
        for (const CPGameObject* body : bodies)
            if (body->GetAIEntity() == entity) return true;
        return false;
    }
    EnemyBrains* m_before;
};

inline constexpr float kFrame = 1.0f / 60;
using plat::kPi;

// The records of the shots the tests fire, as weapons.dat gives them.
// The lobbed rocket: model; owner; speed; damage; explosion; trail batch;
// puff size; puff lifetime; trail interval; reach; sound.
inline constexpr const char* kRocket = "none.rdf;player;20;25;boom;smoke;0.3;1;0.05;0.5;none";
// The homing rocket, in the same fields: 32 units a second at 64 frames a
// second is half a unit a frame, exactly.
inline std::string Homing(const char* owner, float interval = 0.05f)
{
    return std::string("none.rdf;") + owner + ";32;25;boom;smoke;0.3;1;" + std::to_string(interval) + ";0.5;none";
}
// The tracer beam: owner; speed; damage; half width; texture; effect;
// material; hit; push; range; sound.
inline std::string Beam(const char* owner, float range = 60, float push = 20, float halfWidth = 0.1f)
{
    return std::string(owner) + ";120;6;" + std::to_string(halfWidth) + ";beam.tga;trasser.fx;26;hit;" +
           std::to_string(push) + ";" + std::to_string(range) + ";none";
}

inline bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline float Length(const Vector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The angle between two vectors, well conditioned near 0 too.
inline float Angle(const Vector3& a, const Vector3& b)
{
    const Vector3 c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    return std::atan2(Length(c), a.x * b.x + a.y * b.y + a.z * b.z);
}

class ShotFixture : public PhysicsFixture {
protected:
    ShotFixture()
    {
        PSRand(11);
        Marker::Launches().clear();
        dir.Write("Data/particles.dat",
                  "smoke tex.tga flat.fx 1 1 1 1 1\n"
                  "spark tex.tga flat.fx 1 1 1 0 0\n");
        dir.Write("Data/spots.dat", "stain tex.tga flat.fx 1 1 1 0 0\n");
        dir.Write("Data/particlesystems.dat", "trail spark 1 0.5 0 1 1 0 0 0 1 0 0 0 0 0 0\n");
        dir.Write("Data/flames.dat", "trail;0.05;0;0\n");
        kernel = new CPKernel();
        scripts = new CPScriptManager();
        particles = new CPParticlesManager();
        EXPECT_TRUE(particles->Start());
        level = std::make_unique<CPLevel>();
        weapons = new CPWeaponsSystem();
        for (const char* record : {"hit", "boom", "fired"}) weapons->AddPrototype(record, new Marker(record));

        // Out of the way, but near enough for the rays to test what lies
        // about it.
        player = new CPPlayer();
        Shape(player, {0, -100, 0}, 1);
        level->SetPlayer(player);
        playerScript = Script("jeep");
        player->SetScript(playerScript);
    }
    ~ShotFixture() override
    {
        weapons->Clear();
        objects.clear();
        level->runTimeObjects.clear();
        entities.clear();
        player = nullptr;
        weapons = nullptr;
        level.reset();
        particles = nullptr;
        playerScript = nullptr;
        scriptsMade.clear();
        delete scripts;
        delete kernel;
        CPManagedObject::CollectGarbage();
    }

    // One part box of half size h standing on the ground at the position.
    static void Shape(const CPPtr<CPGameObject>& object, const Vector3& position, float h)
    {
        const CPObb box({0, 0, h, 0}, {h, h, h, 0});
        object->SetObb(box);
        object->GetPartBoxes().push_back(box);
        object->SetShadow(false);
        object->SetPosition(position);
        object->SetDirty();
        object->UpdateTransform();
    }
    CPPtr<CPLuaScript> Script(const std::string& name)
    {
        CPPtr<CPLuaScript> script = new CPLuaScript();
        EXPECT_EQ(script->LoadSource(name, "while true do Update() end"), 0);
        scripts->AddScript(script, {});
        EXPECT_TRUE(kernel->AddTask(script));
        scriptsMade.push_back(script);
        return script;
    }
    // The damage amounts a script heard, in order.
    static std::vector<float> Heard(const CPPtr<CPLuaScript>& script)
    {
        std::vector<float> amounts;
        while (script->SetNextCommand()) {
            const ScriptCommand* c = script->GetCurrentCommand();
            if (c->name == "damage" && !c->params.empty()) amounts.push_back(std::stof(c->params[0]));
        }
        return amounts;
    }
    // A crate of the level's tree with a script of its own and a
    // destructible target's health (its stage is the level's).
    CPPtr<CPGameObject> Crate(const char* name, const Vector3& position, float h = 1)
    {
        CPPtr<CPGameObject> crate = new CPGameObject(name);
        Shape(crate, position, h);
        crate->objectClass = 3;
        crate->stage = 0;
        crate->health = 1000;
        crate->SetScript(Script(name));
        objects.push_back(crate);
        return crate;
    }
    // Puts the crates made so far into the level's tree.
    void BuildTree()
    {
        level->treeRoot = new CPLevelBranch();
        level->treeRoot->Build(CPLevelBranch::ObjectList(objects.begin(), objects.end()));
        level->treeRoot->Split();
    }
    // An enemy among the run-time objects, in the order made; live unless
    // told, a walker when told.
    CPPtr<CPGameObject> Enemy(const char* name, const Vector3& position, bool live = true, bool walker = false)
    {
        CPPtr<CPGameObject> body = new CPGameObject(name);
        Shape(body, position, 0.5f);
        CPPtr<AI_Entity> entity = new AI_Entity(walker ? "walker" : "scav", position, {0, -1, 0});
        entities.push_back(entity);
        body->SetAIEntity(entity.Get());
        body->SetScript(Script(name));
        level->runTimeObjects.push_back(body);
        if (live) ai.live.insert(body.Get());
        if (walker) ai.walkers.insert(body.Get());
        return body;
    }
    // A body the physics moves, standing in the level's tree or as an enemy.
    void GiveRigidBody(const CPPtr<CPGameObject>& object, float mass)
    {
        if (!physics->GetSimulator()) CreateGroundWorld();
        CPPtr<CPPhysicData> data = new CPPhysicData(object.Get());
        data->boxSize[0] = data->boxSize[1] = data->boxSize[2] = 1;
        data->mass = mass;
        PhysicGeometry box;
        box.position[2] = 0.5f;
        box.sizeX = box.sizeY = box.sizeZ = 1;
        data->geometries.push_back(box);
        object->SetPhysicData(data);
        data->CreateBody();
        physics->AddObject(object);
    }
    template <class T>
    CPPtr<T> Prototype(const std::string& record, const std::string& parameters)
    {
        CPPtr<T> prototype = new T(record);
        EXPECT_TRUE(prototype->Init(Params(parameters))) << parameters;
        weapons->AddPrototype(record, prototype);
        return prototype;
    }
    // Creates the record and answers the live object made.
    template <class T>
    T* Fire(const std::string& record, const Vector3& at, const Vector3& d, float damageOverride = -1,
            bool homing = false, CPPtr<CPGameObject> owner = {})
    {
        weapons->Create(record, &at, &d, damageOverride, std::move(owner), nullptr, homing);
        return weapons->GetLive().empty() ? nullptr : dynamic_cast<T*>(weapons->GetLive().back().Get());
    }
    // Updates until nothing is live; answers the number of updates.
    int RunOut(int most = 10000)
    {
        int n = 0;
        while (!weapons->GetLive().empty() && n < most) {
            weapons->Update();
            ++n;
        }
        return n;
    }
    std::vector<std::string> Launched() const
    {
        std::vector<std::string> names;
        for (const Launch& l : Marker::Launches()) names.push_back(l.record);
        return names;
    }
    std::size_t Puffs(const char* batch = "smoke") { return particles->FindBatch(batch)->GetParticles().size(); }

    ScratchDir dir;
    StandInAI ai;
    CPKernel* kernel = nullptr;
    CPScriptManager* scripts = nullptr;
    CPPtr<CPParticlesManager> particles;
    std::unique_ptr<CPLevel> level;
    CPPtr<CPWeaponsSystem> weapons;
    CPPtr<CPPlayer> player;
    CPPtr<CPLuaScript> playerScript;
    std::vector<CPPtr<CPLuaScript>> scriptsMade;
    std::vector<CPPtr<CPGameObject>> objects;
    std::vector<CPPtr<AI_Entity>> entities;
};

}  // namespace shots
