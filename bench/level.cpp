// The level's tree against brute force over the same 5,000 objects on a
// 1,000 × 1,000 field: rays of 100 units and spheres of radius 10. Each
// prints the box tests per query both ways and the ratio of times, best of
// the repetitions. Loading the demo level is timed against its 0.5 s goal.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <list>
#include <random>
#include <vector>

#include "AI/AI_Task.h"
#include "core/CPManagedObject.h"
#include "game/CPGameObject.h"
#include "game/CPLevel.h"
#include "game/CPLevelBranch.h"

namespace {

// The objects brute force tests per query: one box test each, which is why box_tests_brute is this
// count.
constexpr int kObjects = 5000;
// Rays and sphere centres each; the per-query averages divide by this.
constexpr int kQueries = 1000;

// A box of half extent 1.5 centred at z 1.5 spans z 0 to 3, and it is also the object's only part
// box.
CPPtr<CPGameObject> Block(float x, float y)
{
    CPPtr<CPGameObject> o = new CPGameObject("block");
    const CPObb box({0, 0, 1.5f, 0}, {1.5f, 1.5f, 1.5f, 0});
    o->SetObb(box);
    o->GetPartBoxes().push_back(box);
    o->SetDrawable(nullptr, DrawableMesh);
    o->SetShadow(false);
    o->SetPosition({x, y, 0});
    o->UpdateTransform();
    return o;
}

// One generator seeded 5000 draws the positions, then the queries, in this order, so every run
// sees the same scene.
struct Scene {
    std::vector<CPPtr<CPGameObject>> objects;
    CPPtr<CPLevelBranch> root = new CPLevelBranch();
    std::vector<RayQuery> rays;
    std::vector<Vector3> centres;
    Scene()
    {
        std::mt19937 random(5000);
        std::uniform_real_distribution<float> field(-500, 500), angle(0, 6.2831853f);
        for (int i = 0; i < kObjects; ++i) objects.push_back(Block(field(random), field(random)));
        // The tree is built over all objects before Split is called.
        root->Build(objects);
        root->Split();
        for (int i = 0; i < kQueries; ++i) {
            RayQuery q;
            // Queries sit at z 1, inside the blocks' height of 0 to 3, so flat rays and small
            // spheres can reach them.
            q.origin = {field(random), field(random), 1};
            const float a = angle(random);
            // cos²a + sin²a = 1, so the direction has unit length and length 100 is in field
            // units.
            q.direction = {std::cos(a), std::sin(a), 0};
            q.length = 100;
            rays.push_back(q);
            centres.push_back({field(random), field(random), 1});
        }
    }
};

// Built once, on first use, and shared by all four query benchmarks, so tree and brute force meet
// identical objects and queries.
Scene& GetScene()
{
    static Scene scene;
    return scene;
}

// Box tests the tree makes for one ray: one per node reached, one per leaf
// object tested.
long RayBoxTests(const CPLevelBranch* node, const RayQuery& q)
{
    // The node's own bounds test counts even on a miss; a reached leaf holding 8 objects counts 1
    // + 8 = 9.
    long tests = 1;
    if (!node->GetBounds().IntersectSegment(q.origin, q.direction, q.length)) return tests;
    if (node->IsLeaf()) return tests + static_cast<long>(node->GetObjects().size());
    return tests + RayBoxTests(node->GetFirst(), q) + RayBoxTests(node->GetSecond(), q);
}

// The same count as RayBoxTests, with the bounds tested against the sphere.
long SphereBoxTests(const CPLevelBranch* node, const Vector3& c, float r)
{
    long tests = 1;
    if (!node->GetBounds().IntersectSphere(c, r)) return tests;
    if (node->IsLeaf()) return tests + static_cast<long>(node->GetObjects().size());
    return tests + SphereBoxTests(node->GetFirst(), c, r) + SphereBoxTests(node->GetSecond(), c, r);
}

// Best single-pass seconds: slot 0 ray tree, 1 ray brute, 2 sphere tree, 3 sphere brute. Kept
// across repetitions, so the ratios use the best seen so far.
double g_best[4] = {1e30, 1e30, 1e30, 1e30};

// Times only the body with a steady clock and keeps the lowest pass in the slot.
template <class F>
void Timed(benchmark::State& state, int slot, F&& body)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (s < g_best[slot]) g_best[slot] = s;
    }
}

void BM_RayTree(benchmark::State& state)
{
    Scene& s = GetScene();
    Timed(state, 0, [&] {
        for (RayQuery q : s.rays) benchmark::DoNotOptimize(s.root->CrossRay(q));
    });
}

void BM_RayBrute(benchmark::State& state)
{
    Scene& s = GetScene();
    Timed(state, 1, [&] {
        for (RayQuery q : s.rays)
            for (const auto& o : s.objects) benchmark::DoNotOptimize(o->IntersectRay(q));
    });
    // Tests are counted by a separate walk after timing, so counting never slows the timed passes.
    long tree = 0;
    for (const RayQuery& q : s.rays) tree += RayBoxTests(s.root.Get(), q);
    const double perTree = static_cast<double>(tree) / kQueries;
    state.counters["box_tests_tree"] = perTree;
    state.counters["box_tests_brute"] = kObjects;
    // If the tree averages 50 tests per ray, 5000 / 50 gives 100 times fewer.
    state.counters["fewer_tests"] = kObjects / perTree;
    // Reads slot 0, so it needs BM_RayTree to have run first; the registration order below
    // provides that.
    state.counters["faster"] = g_best[1] / g_best[0];
    std::printf("rays: %.1f box tests per query in the tree, %d brute force (%.0fx fewer); tree %.0fx faster\n",
                perTree, kObjects, kObjects / perTree, g_best[1] / g_best[0]);
}

void BM_SphereTree(benchmark::State& state)
{
    Scene& s = GetScene();
    // Cleared before each query, so the list holds one query's results; brute force keeps the same
    // list costs.
    std::list<CPPtr<CPGameObject>> out;
    Timed(state, 2, [&] {
        for (const Vector3& c : s.centres) {
            out.clear();
            s.root->CollectInSphere(c, 10, out);
        }
    });
}

void BM_SphereBrute(benchmark::State& state)
{
    Scene& s = GetScene();
    std::list<CPPtr<CPGameObject>> out;
    Timed(state, 3, [&] {
        for (const Vector3& c : s.centres) {
            out.clear();
            // Brute force tests every object's parts box, the same box test the tree makes at its
            // leaves.
            for (const auto& o : s.objects)
                if (o->GetPartsBox().IntersectSphere(c, 10)) out.push_back(o);
        }
    });
    long tree = 0;
    for (const Vector3& c : s.centres) tree += SphereBoxTests(s.root.Get(), c, 10);
    const double perTree = static_cast<double>(tree) / kQueries;
    state.counters["fewer_tests"] = kObjects / perTree;
    state.counters["faster"] = g_best[3] / g_best[2];
    std::printf("spheres: %.1f box tests per query in the tree, %d brute force (%.0fx fewer); tree %.0fx faster\n",
                perTree, kObjects, kObjects / perTree, g_best[3] / g_best[2]);
}

void BM_LoadLevel1(benchmark::State& state)
{
    char previous[4096];
    // The working folder is saved first, because the level is loaded by names relative to the game
    // folder.
    if (!getcwd(previous, sizeof previous) || chdir(VEXMOOR_GAME_DIR) != 0) {
        state.SkipWithError("no game folder");
        return;
    }
    // As in the game: the AI reads its kinds once and gets a grid per load.
    CPPtr<AI_Task> ai = new AI_Task();
    double best = 1e30;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            // The level is destroyed at the end of the block and garbage collected inside the
            // timed span, so each pass times load plus teardown.
            CPLevel level;
            benchmark::DoNotOptimize(level.Load("level1"));
        }
        CPManagedObject::CollectGarbage();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["seconds"] = best;
    // Share of the 0.5 s goal: a best of 0.35 s gives 0.70.
    state.counters["of_goal"] = best / 0.5;
    // The AI task is released after timing, so its teardown stays out of the measurement.
    ai = nullptr;
    CPManagedObject::CollectGarbage();
    std::printf("level1 loads in %.3f s, %.2f of the 0.5 s goal\n", best, best / 0.5);
    // Restores the folder saved at entry.
    if (chdir(previous) != 0) state.SkipWithError("cannot go back");
}

}  // namespace

// Tree runs are registered before brute runs so each brute benchmark finds its tree slot filled.
BENCHMARK(BM_RayTree)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RayBrute)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_SphereTree)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_SphereBrute)->Unit(benchmark::kMillisecond)->Repetitions(5);
// A fixed three passes, each being a whole level load.
BENCHMARK(BM_LoadLevel1)->Unit(benchmark::kMillisecond)->Iterations(3);
