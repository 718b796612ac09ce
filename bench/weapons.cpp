// The weapons system's pools against fresh clones: Create of a 20-part
// record from its pool against a deep copy of the same prototype, 1,000 at
// a time, with the ratio printed (the goal is at least 20x). Then one
// update of 2,000 live one-part shots, each moving, as a share of a 60 Hz
// frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "core/CPManagedObject.h"
#include "game/CPLevel.h"
#include "game/CPWeaponObject.h"
#include "game/CPWeaponsSystem.h"
#include "scene/CPRenderObject.h"

namespace {

constexpr int kBatch = 1000;
constexpr int kLive = 2000;

// A weapon object that flies a little every frame and is done after a
// set number of frames.
class Flyer : public CPWeaponObject {
public:
    explicit Flyer(std::string name, int frames) : CPWeaponObject(std::move(name)), frames(frames) {}
    CPPtr<CPWeaponObject> Clone() override
    {
        CPPtr<Flyer> copy = new Flyer(GetName(), frames);
        CopyPrototypeFields(copy);
        copy->CopyFrom(this);
        return copy;
    }
    bool Update() override
    {
        startPoint = {startPoint.x + 0.1f, startPoint.y, startPoint.z};
        SetPosition(startPoint);
        return ++age < frames;
    }
    void Launch(const Vector3* p, const Vector3* d, float damage, CPPtr<CPGameObject> owner, const float* speed,
                bool homing) override
    {
        CPWeaponObject::Launch(p, d, damage, owner, speed, homing);
        age = 0;
    }
    int frames;
    int age = 0;
};

// A prototype of a number of parts, each a small box mesh with a part box.
CPPtr<Flyer> Prototype(const std::string& name, int frames, int parts = 20)
{
    CPPtr<Flyer> root = new Flyer(name, frames);
    for (int i = 0; i < parts; ++i) {
        CPPtr<CPGameObject> part = new CPGameObject("part" + std::to_string(i));
        CPPtr<CPRenderObject> mesh = new CPRenderObject(part.Get());
        mesh->GetLocalVertices().assign(24, CPVertex{});
        std::vector<std::uint16_t> indices(36);
        for (std::size_t k = 0; k < indices.size(); ++k) indices[k] = static_cast<std::uint16_t>(k % 24);
        mesh->GetIndices() = indices;
        part->SetDrawable(mesh, DrawableMesh);
        const CPObb box({0, 0, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0});
        part->SetObb(box);
        part->GetPartBoxes().push_back(box);
        part->SetPosition({static_cast<float>(i), 0, 0});
        root->AddChild(part);
    }
    root->UpdateTransform();
    return root;
}

double g_poolSeconds = 0;
double g_cloneSeconds = 0;

void BM_CreateFromPool(benchmark::State& state)
{
    auto level = std::make_unique<CPLevel>();
    CPPtr<CPWeaponsSystem> weapons = new CPWeaponsSystem();
    weapons->AddPrototype("shot", Prototype("shot", 1));
    const Vector3 p{0, 0, 1}, d{0, 1, 0};
    // Fill the pool: a batch out, a pass to bring them back.
    for (int i = 0; i < kBatch; ++i) weapons->Create("shot", &p, &d, -1, {}, nullptr, false);
    weapons->Update();
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i) weapons->Create("shot", &p, &d, -1, {}, nullptr, false);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        weapons->Update();
        state.ResumeTiming();
    }
    g_poolSeconds = best;
    weapons = nullptr;
    level.reset();
    CPManagedObject::CollectGarbage();
}

void BM_FreshClone(benchmark::State& state)
{
    CPPtr<Flyer> prototype = Prototype("shot", 1);
    double best = 1e9;
    for (auto _ : state) {
        std::vector<CPPtr<CPWeaponObject>> made;
        made.reserve(kBatch);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i) made.push_back(prototype->Clone());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        made.clear();
        CPManagedObject::CollectGarbage();
        state.ResumeTiming();
    }
    g_cloneSeconds = best;
    const double ratio = g_cloneSeconds / std::max(g_poolSeconds, 1e-12);
    state.counters["pool_faster"] = ratio;
    std::printf("Create of %d from the pool %.3f ms, %d fresh clones %.3f ms: the pool %.0fx faster (goal 20x)\n",
                kBatch, g_poolSeconds * 1e3, kBatch, g_cloneSeconds * 1e3, ratio);
}

void BM_Update2000(benchmark::State& state)
{
    auto level = std::make_unique<CPLevel>();
    CPPtr<CPWeaponsSystem> weapons = new CPWeaponsSystem();
    // A shot of one part, as most records are.
    weapons->AddPrototype("shot", Prototype("shot", 1 << 30, 1));
    const Vector3 p{0, 0, 1}, d{0, 1, 0};
    for (int i = 0; i < kLive; ++i) weapons->Create("shot", &p, &d, -1, {}, nullptr, false);
    double best = 1e9;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        weapons->Update();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["frame_share"] = best / (1.0 / 60.0);
    std::printf("one update of %d live one-part shots: %.3f ms, %.1f%% of a 60 Hz frame\n", kLive, best * 1e3,
                100.0 * best / (1.0 / 60.0));
    weapons = nullptr;
    level.reset();
    CPManagedObject::CollectGarbage();
}

}  // namespace

BENCHMARK(BM_CreateFromPool)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FreshClone)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Update2000)->Unit(benchmark::kMillisecond)->Iterations(20);
