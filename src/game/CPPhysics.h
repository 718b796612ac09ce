#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/CPPtr.h"
#include "core/CPTask.h"
#include "platform/math/MathTypes.h"
#include "platform/physics/PhysicsTypes.h"

class CPCar;
class CPDrawable;
class CPGameObject;
class Vector3;
class CPPhysicData;

namespace plat {
class PhysicsAnimatedBody;
class PhysicsRigidBody;
class PhysicsWorld;
}

// A removed body waits a few updates before it is freed.
struct DelayedFree {
    plat::PhysicsRigidBody* rigidBody = nullptr;
    plat::PhysicsAnimatedBody* animatedBody = nullptr;
    std::int32_t countdown = 4;
};

// How hard the player's vehicle rams what it hits.
struct RamDamage {
    bool hit = false;
    float amount = 0;
    bool moderate = false;  // only taken by an enemy with little health left
};

// What the collisions of the player's vehicle tell the level above: the
// level names itself when it loads.
class CheckpointWatch {
public:
    virtual ~CheckpointWatch() = default;
    // The checkpoint the player has to reach; null while there is none.
    virtual CPGameObject* GetCurrentCheckpointObject() = 0;
    // A barrier was met near it: the level shows the mission text.
    virtual void SetMissionTextPending() = 0;
};

// The simulated world of a level: the terrain, the bodies of the game
// objects, the moving objects that follow their bodies, and the collisions
// of the player's vehicle. Steps of 1/150 s of game time scaled by 1.5.
class CPPhysics : public CPTask {
public:
    static constexpr float StepTime = 1.0f / 150.0f;
    // Past this many steps in one update the rest of the time is dropped:
    // otherwise a slow frame makes the next one slower still. The frame
    // timer's longest frame, with what the last one left over, takes no more
    // at the normal game speed, so steps are dropped only when the game runs
    // faster than that.
    static constexpr int MaxStepsPerUpdate = 46;

    CPPhysics();
    ~CPPhysics() override;

    std::uint32_t GetObjectSize() override { return sizeof(CPPhysics); }
    std::string GetTypeName() override { return "CPPhysics"; }
    bool Start() override;
    void Update() override;
    // The world goes with the first stop after a start; later ones do nothing.
    void Stop() override;
    int GetKind() override { return 1; }

    // A mesh part of the terrain; its owner's world matrix places it.
    void AddLevelMesh(CPPtr<CPDrawable> mesh);
    void CreateWorld();
    void DestroyWorld();

    void CreateBody(CPPtr<CPPhysicData> data, const Vector3& position, const plat::Quaternion& rotation,
                    bool active);
    void AddBody(CPPtr<CPGameObject> object, bool active);
    void RemoveBody(CPPtr<CPPhysicData> data);
    void AddObject(CPPtr<CPGameObject> object);
    void RemoveObject(CPPtr<CPGameObject> object);
    void SyncObjects();
    void OnCollision(const plat::PhysicsCollision& collision);

    // Gives the vehicle its car. Without a rigid body or one of the four
    // wheels it gets none, and the log says what it lacks; who names the
    // vehicle there (its object name by default), with the model file it
    // was made from when one is given.
    void AttachCar(CPPtr<CPGameObject> vehicle, const std::string& who = {}, const std::string& modelFile = {});
    void SetCarControls(CPPtr<CPGameObject> vehicle, float throttle, float steering);

    // The ram of the player's vehicle at speed s.
    static RamDamage RamFor(float speed);

    // The data's body goes at once, with the owner's place among the moving
    // objects: the data is being released.
    void ReleaseData(CPPhysicData* data);
    // Cars register so that a lost world or body takes their handles too.
    void RegisterCar(CPCar* car);
    void UnregisterCar(CPCar* car);

    // While one lives, bodies and the moving set are built even with the
    // frame timer stopped: a level loaded then must still drive.
    class BuildScope {
    public:
        explicit BuildScope(CPPhysics& physics) : m_physics(physics), m_was(physics.m_building)
        {
            physics.m_building = true;
        }
        ~BuildScope() { m_physics.m_building = m_was; }
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        CPPhysics& m_physics;
        bool m_was;
    };

    // The level's player vehicle, which rams and reaches checkpoints; the
    // level names it when it loads.
    void SetPlayer(CPGameObject* player) { m_player = player; }
    // Not owned: the level clears it when it goes.
    void SetCheckpointWatch(CheckpointWatch* watch) { m_checkpointWatch = watch; }
    CheckpointWatch* GetCheckpointWatch() const { return m_checkpointWatch; }

    plat::PhysicsWorld* GetSimulator() const { return simulator.get(); }
    float GetTimeRemainder() const { return timeRemainder; }
    float GetParkingHeight() const { return parkingHeight; }
    const std::list<DelayedFree>& GetDelayedFrees() const { return delayedFrees; }
    const std::unordered_set<CPGameObject*>& GetMovingObjects() const { return movingObjects; }
    std::uint64_t GetDroppedSteps() const { return m_droppedSteps; }

    friend CPPhysics* GetPhysics();

private:
    void BuildTerrainMesh();
    static void CollisionThunk(const plat::PhysicsCollision& collision, void* self);
    // The car whose body this is loses its handles.
    void ForgetCarsOf(plat::PhysicsRigidBody* body);

    float parkingHeight = -1000.0f;
    std::list<DelayedFree> delayedFrees;
    std::vector<CPPtr<CPDrawable>> levelMeshes;
    std::unordered_set<CPGameObject*> movingObjects{100};
    std::unique_ptr<plat::PhysicsWorld> simulator;
    float timeRemainder = 0;

    // Every data and car holding handles of this world.
    std::unordered_set<CPPhysicData*> m_bodyHolders;
    std::unordered_set<CPCar*> m_cars;
    CPGameObject* m_player = nullptr;
    CheckpointWatch* m_checkpointWatch = nullptr;
    std::uint64_t m_droppedSteps = 0;
    bool m_building = false;
    bool m_stopSeen = false;

    static CPPhysics* s_instance;
};

CPPhysics* GetPhysics();
