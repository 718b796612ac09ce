// The physics task's frame (CPPhysics::Update at 1/60 s: 3 or 4 steps,
// delayed frees, SyncObjects) with 100 or 500 crates, 300 animated blocks
// and the car, against bare Bullet stepping the same bodies the same steps
// in the same run. Each repetition runs both, 600 frames each in a fresh
// world, the one first that went second the time before, so that both meet
// the same machine; it prints the median of the repetitions' ratios, with
// the median time of a frame of each and SyncObjects' share of the task's.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "BenchClock.h"
#include "core/CPGlobalTimer.h"
#include "core/CPManagedObject.h"
#include "game/CPGameObject.h"
#include "game/CPPhysicData.h"
#include "game/CPPhysics.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

using bench::Median;
using bench::ThreadSeconds;

// Each run, bare or task, lasts this many frames, and both report their time divided by it.
constexpr int kFrames = 600;
// Bare Bullet's fixed step: 1/150 s, so one frame's 1.5/60 s spans 3.75 steps and frames alternate
// between 3 and 4.
constexpr float kStep = 1.0f / 150.0f;

// A 51 × 51 grid of vertices 4 units apart, centred on the origin so x and y run from −100 to 100,
// with heights from a sine-cosine ripple of at most 1.5.
struct Terrain {
    std::vector<plat::Vec3> vertices;
    std::vector<std::uint32_t> indices;
    Terrain()
    {
        const int n = 50;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i)
                vertices.push_back({(i - n / 2) * 4.0f, (j - n / 2) * 4.0f,
                                    1.5f * std::sin(i * 0.3f) * std::cos(j * 0.2f)});
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                // The four corners of quad (i, j), split into two triangles; with n = 50 the first
                // quad is a = 0, b = 1, c = 51, d = 52.
                const std::uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
                indices.insert(indices.end(), {a, b, d, a, d, c});
            }
    }
};

// Seeded, so RunBare and RunTask place bodies identically. Blocks are drawn after the crates from
// the same generator, so the 100-crate and 500-crate runs get different block positions.
struct Placement {
    std::vector<plat::Vec3> crates, blocks;
    explicit Placement(int crateCount)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> u(-90, 90);
        // Crates start at heights 4 to 10, repeating every seven crates.
        for (int i = 0; i < crateCount; ++i) crates.push_back({u(random), u(random), 4.0f + i % 7});
        for (int i = 0; i < 300; ++i) blocks.push_back({u(random), u(random), 2.0f});
    }
};

PhysicGeometry Box(float size)
{
    PhysicGeometry g;
    g.sizeX = g.sizeY = g.sizeZ = size;
    return g;
}

// --- Bare Bullet ----------------------------------------------------------------

struct BareWorld {
    // The declaration order matters: members are built in this order, so the world is constructed
    // after the dispatcher, broadphase, solver and configuration whose addresses it takes.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btTriangleIndexVertexArray terrainArray;
    std::unique_ptr<btBvhTriangleMeshShape> terrainShape;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    btRigidBody* car = nullptr;
    Terrain terrain;

    // Registered as a pre-tick callback, so it runs before each internal Bullet step. A ray
    // hitting at fraction f pushes up by 500 × 2.5 × (1 − f), e.g. 625 at half its length.
    static void PreTick(btDynamicsWorld* w, btScalar)
    {
        // The car's four ground rays and one force and torque, as ours does.
        auto* self = static_cast<BareWorld*>(w->getWorldUserInfo());
        const btTransform& t = self->car->getWorldTransform();
        btVector3 force(0, 0, 0);
        const btVector3 wheels[] = {{1, -1.5f, 0.2f}, {-1, -1.5f, 0.2f}, {1, 1.5f, 0.2f}, {-1, 1.5f, 0.2f}};
        for (const btVector3& wheel : wheels) {
            const btVector3 from = t * wheel, to = from + t.getBasis() * btVector3(0, 0, -2.5f);
            btCollisionWorld::ClosestRayResultCallback ray(from, to);
            self->world.rayTest(from, to, ray);
            if (ray.hasHit()) force += btVector3(0, 0, 500 * 2.5f * (1 - ray.m_closestHitFraction));
        }
        self->car->applyCentralForce(force);
        self->car->applyTorque(btVector3(0, 0, 1));
    }

    // Wraps the box, half-extents size / 2, in a compound with one identity child. The shapes
    // vector owns both shapes and the bodies vector owns the body, so the returned pointer lives
    // as long as the world.
    btRigidBody* Add(float size, const btVector3& at, float mass, bool kinematic)
    {
        auto compound = std::make_unique<btCompoundShape>();
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(size, size, size) * 0.5f));
        compound->addChildShape(btTransform::getIdentity(), shapes.back().get());
        // Each axis gets 2/3 × mass × size², e.g. 0.667 for a 1-unit crate of mass 1.
        const btVector3 inertia(2.0f / 3 * mass * size * size, 2.0f / 3 * mass * size * size,
                                2.0f / 3 * mass * size * size);
        btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0 : mass, nullptr, compound.get(),
                                                      kinematic ? btVector3(0, 0, 0) : inertia);
        // Moving the unique_ptr keeps the address that info already holds.
        shapes.push_back(std::move(compound));
        auto body = std::make_unique<btRigidBody>(info);
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        // The task's materials and sweeps, so that both settle alike.
        if (kinematic) {
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            body->setActivationState(DISABLE_DEACTIVATION);
            body->setFriction(0);
            body->setRestitution(1);
        } else {
            body->setDamping(0.78f, 0.78f);
            body->setFriction(0.6f);
            body->setRestitution(0.2f);
            // Continuous collision kicks in when a body moves more than half its size in one step.
            body->setCcdMotionThreshold(size * 0.5f);
            body->setCcdSweptSphereRadius(size * 0.45f);
        }
        world.addRigidBody(body.get());
        bodies.push_back(std::move(body));
        return bodies.back().get();
    }

    // Gravity is along −z, and the terrain is a static body of mass 0 over the Terrain vectors,
    // which must stay unchanged while terrainArray points into them.
    explicit BareWorld(const Placement& placement)
    {
        world.setGravity(btVector3(0, 0, -25.8f));
        btIndexedMesh mesh;
        mesh.m_numTriangles = static_cast<int>(terrain.indices.size() / 3);
        mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(terrain.indices.data());
        // Three 32-bit indices per triangle, matching PHY_INTEGER below.
        mesh.m_triangleIndexStride = 12;
        mesh.m_numVertices = static_cast<int>(terrain.vertices.size());
        mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(terrain.vertices.data());
        mesh.m_vertexStride = sizeof(plat::Vec3);
        terrainArray.addIndexedMesh(mesh, PHY_INTEGER);
        terrainShape = std::make_unique<btBvhTriangleMeshShape>(&terrainArray, true);
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, terrainShape.get());
        bodies.push_back(std::make_unique<btRigidBody>(info));
        bodies.back()->setFriction(0);
        bodies.back()->setRestitution(1);
        world.addRigidBody(bodies.back().get());
        // These are Bullet's process-wide callbacks, so they stay set for every world afterwards.
        // A crate with friction 0.6 on the terrain's 0 gets 0.3, and its restitution is 0.2 × 1 =
        // 0.2.
        gCalculateCombinedFrictionCallback = [](const btCollisionObject* a, const btCollisionObject* b) {
            return (a->getFriction() + b->getFriction()) * 0.5f;
        };
        gCalculateCombinedRestitutionCallback = [](const btCollisionObject* a, const btCollisionObject* b) {
            return a->getRestitution() * b->getRestitution();
        };

        for (const plat::Vec3& p : placement.crates) Add(1, {p.x, p.y, p.z}, 1, false);
        for (const plat::Vec3& p : placement.blocks) Add(2, {p.x, p.y, p.z}, 0, true);
        // The car is added last, and deactivation is disabled so it never sleeps while PreTick
        // keeps pushing it.
        car = Add(2, {0, 0, 4}, 10, false);
        car->setActivationState(DISABLE_DEACTIVATION);
        world.setInternalTickCallback(&BareWorld::PreTick, this, true);
    }
    // Bodies leave the world before the members are destroyed in reverse order, which frees the
    // bodies ahead of the world.
    ~BareWorld()
    {
        for (auto& body : bodies) world.removeRigidBody(body.get());
    }
};

// Processor seconds a frame of bare Bullet takes, over kFrames frames.
double RunBare(int crates)
{
    // With braces; in parentheses, this line would parse as a function declaration.
    BareWorld bare{Placement(crates)};
    float remainder = 0;
    const double start = ThreadSeconds();
    for (int frame = 0; frame < kFrames; ++frame) {
        // The remainder carries over, e.g. 0.025 s gives 3 steps and leaves about 0.005 s, then
        // 0.030 s gives 4, about 2250 steps over 600 frames.
        float t = 1.5f / 60.0f + remainder;
        while (t >= kStep) {
            // With maxSubSteps 0, Bullet takes exactly one step of the given length and does no
            // interpolation.
            bare.world.stepSimulation(kStep, 0, kStep);
            t -= kStep;
        }
        remainder = t;
    }
    return (ThreadSeconds() - start) / kFrames;
}

// --- The physics task ------------------------------------------------------------

// Processor seconds a frame of the task takes over kFrames frames, and
// SyncObjects' share of it.
double RunTask(int crates, double& syncShare)
{
    const Placement placement(crates);
    // Set before the world is created and reset to 0 at the end, so other runs do not inherit it.
    g_frameTime = 1.0f / 60.0f;
    CPPtr<CPPhysics> physics = new CPPhysics();
    physics->CreateWorld();
    Terrain terrain;
    physics->GetSimulator()->SetTerrainMesh(terrain.vertices, terrain.indices, 2);

    std::vector<CPPtr<CPGameObject>> objects;
    // Each body gets its data, a position and a place in the task before CreateBody. The objects
    // vector holds every object until teardown.
    auto add = [&](const plat::Vec3& at, float size, float mass) {
        CPPtr<CPGameObject> object = new CPGameObject("body");
        CPPtr<CPPhysicData> data = new CPPhysicData(object.Get());
        data->mass = mass;
        data->boxSize[0] = data->boxSize[1] = data->boxSize[2] = size;
        data->geometries.push_back(Box(size));
        object->SetPhysicData(data);
        object->SetPosition(at);
        physics->AddObject(object);
        data->CreateBody();
        objects.push_back(object);
        return object;
    };
    for (const plat::Vec3& p : placement.crates) add(p, 1, 1);
    for (const plat::Vec3& p : placement.blocks) add(p, 2, -1);
    CPPtr<CPGameObject> car = add({0, 0, 4}, 2, 10);
    // The wheel children use the same x and y offsets as BareWorld's rays and are attached before
    // AttachCar.
    const struct {
        const char* name;
        float x, y;
    } wheels[] = {{"fr", 1, -1.5f}, {"lf", -1, -1.5f}, {"rr", 1, 1.5f}, {"lr", -1, 1.5f}};
    for (const auto& w : wheels) {
        CPPtr<CPGameObject> wheel = new CPGameObject(w.name);
        wheel->SetPosition({w.x, w.y, -1.67f});
        car->AddChild(wheel);
    }
    physics->AttachCar(car);

    // Only Update is in the timed span.
    const double start = ThreadSeconds();
    for (int frame = 0; frame < kFrames; ++frame) physics->Update();
    const double seconds = (ThreadSeconds() - start) / kFrames;

    // SyncObjects is timed alone over another kFrames calls after the run. Its share is its time
    // per call divided by the task's time per frame, e.g. 20 us against 400 us gives 0.05.
    const double syncStart = ThreadSeconds();
    for (int i = 0; i < kFrames; ++i) physics->SyncObjects();
    syncShare = (ThreadSeconds() - syncStart) / kFrames / seconds;

    // The world is destroyed first, then every reference is released before CollectGarbage, so the
    // next run starts from a fresh world.
    physics->DestroyWorld();
    objects.clear();
    car = nullptr;
    physics = nullptr;
    CPManagedObject::CollectGarbage();
    g_frameTime = 0;
    return seconds;
}

// An odd count, so the median is a single measured run.
constexpr int kRepetitions = 7;

struct Runs {
    std::vector<double> ratios, taskUs, bareUs, sync;
};
// Keyed by crate count. It persists across repetitions, because the benchmark function is called
// once per repetition.
std::map<int, Runs> g_runs;

void BM_PhysicsTaskAgainstBareBullet(benchmark::State& state)
{
    const int crates = static_cast<int>(state.range(0));
    Runs& runs = g_runs[crates];
    // Alternates by the number of runs recorded so far: repetitions 0, 2, 4 and 6 run bare first,
    // and 1, 3 and 5 run the task first.
    const bool bareFirst = runs.ratios.size() % 2 == 0;
    double task = 0, bare = 0, sync = 0;
    for (auto _ : state) {
        if (bareFirst) bare = RunBare(crates);
        task = RunTask(crates, sync);
        if (!bareFirst) bare = RunBare(crates);
    }
    // A repetition with no measured time adds nothing to the medians.
    if (task <= 0 || bare <= 0) return;
    runs.ratios.push_back(task / bare);
    runs.taskUs.push_back(task * 1e6);
    runs.bareUs.push_back(bare * 1e6);
    runs.sync.push_back(sync);
    // Counters show the median so far. The summary prints only once the seventh ratio is recorded.
    const double median = Median(runs.ratios);
    state.counters["task/bare"] = median;
    state.counters["sync share"] = Median(runs.sync);
    if (runs.ratios.size() == kRepetitions)
        std::printf("physics frame with %d crates, task/bare Bullet time, median of %zu alternating runs: %.2f "
                    "(a frame: task %.0f us, bare %.0f us; SyncObjects %.1f%% of the task's)\n",
                    crates, runs.ratios.size(), median, Median(runs.taskUs), Median(runs.bareUs),
                    Median(runs.sync) * 100);
}

}  // namespace

// Each crate count gets seven repetitions of a single iteration, since every iteration is a full
// 600-frame pair of runs.
BENCHMARK(BM_PhysicsTaskAgainstBareBullet)
    ->Arg(100)
    ->Arg(500)
    ->Iterations(1)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMillisecond);
