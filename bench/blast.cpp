// A blast's area effect against the queries it is made of, side by side in
// one run: 100 small crates stand within a blast's reach in a level, each
// in sight of it (half of them with rigid bodies in a Bullet world), 20
// more just outside it. The blast's
// launch (sphere query, a line-of-sight ray to each object, the push and the
// damage; no particles, sounds or debris) is timed against the bare sphere
// query plus the same 100 rays written here. The run prints the blast's time
// as a ratio of the bare queries' (goal at most 2x); the two alternate, and
// the best of each counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "core/CPManagedObject.h"
#include "game/CPExplosion.h"
#include "game/CPLevel.h"
#include "game/CPPhysicData.h"
#include "game/CPPhysics.h"
#include "game/CPPlayer.h"
#include "game/CPWeaponsSystem.h"
#include "platform/math/Matrix.h"

namespace {

constexpr int kInside = 100;
constexpr int kOutside = 20;
constexpr float kSize = 10;  // a reach of 15
// Blasts a round, each timed alone.
constexpr int kBlasts = 20;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A crate of 0.4 × 0.4 × 0.4 with its part box; a rigid body when asked.
CPPtr<CPGameObject> Crate(const Vector3& at, bool rigid)
{
    CPPtr<CPGameObject> crate = new CPGameObject("crate");
    const CPObb box({0, 0, 0, 0}, {0.2f, 0.2f, 0.2f, 0});
    crate->SetObb(box);
    crate->GetPartBoxes().push_back(box);
    crate->SetPosition(at);
    crate->UpdateTransform();
    if (rigid) {
        CPPtr<CPPhysicData> data = new CPPhysicData(crate.Get());
        data->mass = 1;
        data->boxSize[0] = data->boxSize[1] = data->boxSize[2] = 0.4f;
        PhysicGeometry geometry;
        geometry.sizeX = geometry.sizeY = geometry.sizeZ = 0.4f;
        data->geometries.push_back(geometry);
        crate->SetPhysicData(data);
        data->CreateBody();
    }
    return crate;
}

void BM_BlastAgainstBareQueries(benchmark::State& state)
{
    CPPtr<CPPhysics> physics = new CPPhysics();
    physics->CreateWorld();
    auto level = std::make_unique<CPLevel>();
    CPPtr<CPPlayer> player = new CPPlayer();
    player->SetPosition({0, -40, 1});
    player->UpdateTransform();
    level->SetPlayer(player);
    CPPtr<CPWeaponsSystem> weapons = new CPWeaponsSystem();

    const Vector3 centre{0, 0, 1};
    // Each on a bearing of its own, 3.6° apart, 6 to 14 out: none hides another.
    std::mt19937 random(31);
    std::uniform_real_distribution<float> inside(6.0f, 14.0f), outside(17.0f, 25.0f);
    for (int i = 0; i < kInside + kOutside; ++i) {
        const float a = 6.2831853f * static_cast<float>(i % kInside) / kInside + (i < kInside ? 0 : 0.03f);
        const float r = i < kInside ? inside(random) : outside(random);
        level->AddObject(Crate({std::cos(a) * r, std::sin(a) * r, 1}, i % 2 == 0));
    }

    CPPtr<CPExplosion> blast = new CPExplosion("blast", 1);
    blast->Init(CPWeaponsSystem::SplitParameters("x;;g;1;0.01;10;4;4;24;10;0;0;0;1,1,1;;0;;0;;none"));
    const Vector3 up{0, 0, 1};

    int seen = 0;
    double bestBlast = 1e30, bestBare = 1e30;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlasts; ++i) blast->Launch(&centre, &up, -1, {}, nullptr, true);
        bestBlast = std::min(bestBlast, Seconds(start) / kBlasts);

        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBlasts; ++i) {
            CPLevel::ObjectList touched;
            level->CollectObjectsInSphere(centre, 1.5f * kSize, touched, true, false, false);
            seen = 0;
            for (const CPPtr<CPGameObject>& object : touched) {
                const plat::Vec3 d = plat::Vec3(object->GetPosition()) - plat::Vec3(centre);
                RayQuery query;
                query.origin = centre;
                query.length = plat::Vec3Length(d);
                query.direction = d * (1.0f / query.length);
                seen += level->CrossRay(query) && query.hitOwner == object;
            }
        }
        bestBare = std::min(bestBare, Seconds(start) / kBlasts);
    }

    const double ratio = bestBlast / bestBare;
    state.counters["blast_us"] = bestBlast * 1e6;
    state.counters["bare_us"] = bestBare * 1e6;
    state.counters["of_bare"] = ratio;
    std::printf("a blast over %d objects in reach (%d seen) and %d beyond: %.1f us, the bare sphere query and "
                "rays %.1f us: %.2fx (goal at most 2x)\n",
                kInside, seen, kOutside, bestBlast * 1e6, bestBare * 1e6, ratio);

    blast = nullptr;
    weapons = nullptr;
    for (const CPPtr<CPGameObject>& object : level->runTimeObjects)
        if (CPPtr<CPPhysicData> data = object->GetPhysicData()) data->DestroyBody();
    level.reset();
    player = nullptr;
    physics->DestroyWorld();
    physics = nullptr;
    CPManagedObject::CollectGarbage();
}

}  // namespace

BENCHMARK(BM_BlastAgainstBareQueries)->Unit(benchmark::kMillisecond)->Iterations(30);
