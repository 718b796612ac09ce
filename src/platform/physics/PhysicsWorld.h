#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/MathTypes.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/PhysicsTypes.h"

class btBroadphaseInterface;
class btCollisionDispatcher;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btSequentialImpulseConstraintSolver;
class btTriangleIndexVertexArray;
class btBvhTriangleMeshShape;
class btRigidBody;
class btDynamicsWorld;

namespace plat {

class CollisionFilter;

// One simulated world: gravity, fixed steps, bodies, one terrain mesh, a
// collision table by collision id and a callback for the pairs it marks.
class PhysicsWorld {
public:
    using CollisionCallback = void (*)(const PhysicsCollision& collision, void* user);

    static constexpr int MaxCollisionIds = 16;
    static constexpr int MaxMaterials = 256;

    PhysicsWorld(const Vec3& gravity, float stepTime);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    float GetStepTime() const { return m_stepTime; }

    PhysicsRigidBody* CreateRigidBody();
    PhysicsAnimatedBody* CreateAnimatedBody();
    // A body given here is gone; a null or foreign handle is ignored.
    void FreeBody(PhysicsBody* body);
    std::size_t GetBodyCount() const { return m_bodies.size(); }

    void SetMaterial(int index, float friction, float restitution);
    void SetCollisionCallback(CollisionCallback callback, void* user);
    // Ids outside 0..MaxCollisionIds-1 always get the impulse response.
    void SetCollisionResponse(int idA, int idB, PhysicsResponse response);
    PhysicsResponse GetCollisionResponse(int idA, int idB) const;

    // One static triangle mesh; triangles are three 32-bit vertex indices.
    // An empty or out-of-range mesh makes no terrain; returns whether one
    // was made.
    bool SetTerrainMesh(std::vector<Vec3> vertices, std::vector<std::uint32_t> indices, int material);
    bool HasTerrain() const { return m_terrainBody != nullptr; }

    // One step of the fixed length: sensors, controllers, the solver, then
    // the collision callback for each marked pair touching after the step.
    void Advance();
    std::uint64_t GetStepCount() const { return m_steps; }

private:
    friend class PhysicsBody;
    friend class PhysicsRigidBody;
    friend class CollisionFilter;

    static void PreTick(btDynamicsWorld* world, float timeStep);
    static void PostTick(btDynamicsWorld* world, float timeStep);
    void RunPreTick(float timeStep);
    // The library sweeps only convex bodies; ours are compounds, so fast
    // ones are swept here: from where the step began to where it ended.
    void NoteFastBodies(float timeStep);
    void SweepFastBodies();
    void UpdateSensors(PhysicsRigidBody& body);
    void ReportCollisions();
    void RemoveNonFinite();
    // Keeps the list of bodies with sensors or controllers up to date.
    void Track(PhysicsRigidBody* body);

    float m_stepTime;
    std::unique_ptr<btDefaultCollisionConfiguration> m_configuration;
    std::unique_ptr<btCollisionDispatcher> m_dispatcher;
    std::unique_ptr<btBroadphaseInterface> m_broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> m_solver;
    std::unique_ptr<CollisionFilter> m_filter;
    std::unique_ptr<btDiscreteDynamicsWorld> m_world;

    std::vector<PhysicsBody*> m_bodies;  // owned; freed by FreeBody or with the world
    std::vector<PhysicsRigidBody*> m_controlled;  // bodies with sensors or controllers
    std::uint8_t m_table[MaxCollisionIds][MaxCollisionIds];
    float m_friction[MaxMaterials];
    float m_restitution[MaxMaterials];
    CollisionCallback m_callback = nullptr;
    void* m_callbackUser = nullptr;
    std::vector<PhysicsCollision> m_pairs;  // reused every step
    struct Sweep {
        PhysicsBody* body;
        Vec3 from;
    };
    std::vector<Sweep> m_sweeps;  // reused every step

    std::vector<Vec3> m_terrainVertices;
    std::vector<std::uint32_t> m_terrainIndices;
    std::unique_ptr<btTriangleIndexVertexArray> m_terrainArray;
    std::unique_ptr<btBvhTriangleMeshShape> m_terrainShape;
    std::unique_ptr<btRigidBody> m_terrainBody;
    std::uint64_t m_steps = 0;
};

}  // namespace plat
