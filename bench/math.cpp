/*
 * Micro-benchmarks of the collision and matrix math: a ray against oriented boxes, a segment
 * against axis-aligned boxes made from the same boxes, one matrix product, and the oriented box's
 * update. Each benchmark builds its own Scene from the fixed seed 11, so all see the same 256
 * boxes and rays. Items processed equal iterations, so the reported rate is tests per second.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/CPAabb.h"
#include "core/CPObb.h"
#include "platform/math/Matrix.h"

using namespace plat;

namespace {

struct Ray {
    Vec3 origin, dir;
};

// Rotated boxes around the origin and rays aimed near them: about half hit.
struct Scene {
    // 256 entries each, a power of two, so the loops below can wrap an index with & 255.
    std::vector<CPObb> boxes;
    std::vector<Ray> rays;

    Scene()
    {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(-1, 1);
        for (int i = 0; i < 256; ++i) {
            // The centre lies in [-1, 1] on each axis; the half extents are 0.5 to 1.5 on x and z,
            // and 1.5 on y.
            CPObb box({u(rng), u(rng), u(rng), 0}, {1 + u(rng) * 0.5f, 1.5f, 1 + u(rng) * 0.5f, 0});
            // The rotation is applied before the translation, and Update is called only after
            // worldMatrix is set.
            box.worldMatrix = MatrixRotationYawPitchRoll(u(rng) * 3, u(rng) * 3, u(rng) * 3) *
                              MatrixTranslation(u(rng), u(rng), u(rng));
            box.Update();
            boxes.push_back(box);
            Vec3 origin = {u(rng) * 20, u(rng) * 20, u(rng) * 20};
            Vec3 aim = {u(rng) * 3, u(rng) * 3, u(rng) * 3};
            // Origins lie up to 20 units out, aimed at points within 3 of the origin, so some rays
            // pass near enough to hit.
            rays.push_back({origin, Vec3Normalize(aim - origin)});
        }
    }
};

void BM_ObbIntersectRay(benchmark::State& state)
{
    Scene scene;
    size_t i = 0;
    for (auto _ : state) {
        // Ray i is paired with box 7i mod 256: since 7 is odd, the boxes are visited in a permuted
        // order and no ray keeps meeting its own box.
        const Ray& r = scene.rays[i & 255];
        float distance = 100;
        Plane plane;
        bool hit = scene.boxes[(i * 7) & 255].IntersectRay(r.origin, r.dir, distance, plane);
        benchmark::DoNotOptimize(hit);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObbIntersectRay);

void BM_AabbIntersectSegment(benchmark::State& state)
{
    Scene scene;
    // One axis-aligned box per oriented box, same order, so the pairing below matches
    // BM_ObbIntersectRay.
    std::vector<CPAabb> boxes(scene.boxes.size());
    for (size_t k = 0; k < boxes.size(); ++k) {
        boxes[k].SetFromObb(scene.boxes[k]);
        boxes[k].Update();
    }
    size_t i = 0;
    for (auto _ : state) {
        const Ray& r = scene.rays[i & 255];
        benchmark::DoNotOptimize(boxes[(i * 7) & 255].IntersectSegment(r.origin, r.dir, 100));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AabbIntersectSegment);

void BM_MatrixMultiply(benchmark::State& state)
{
    Matrix a = MatrixRotationYawPitchRoll(0.3f, 0.2f, 0.1f) * MatrixTranslation(1, 2, 3);
    Matrix b = MatrixRotationAxis({1, 2, 3}, 0.7f);
    for (auto _ : state) {
        // Marking a as used each pass keeps the constant product from being lifted out of the
        // loop.
        benchmark::DoNotOptimize(a);
        Matrix c = MatrixMultiply(a, b);
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatrixMultiply);

void BM_ObbUpdate(benchmark::State& state)
{
    Scene scene;
    size_t i = 0;
    for (auto _ : state) {
        scene.boxes[i & 255].Update();
        // Makes the update's writes count as observed, so they are not dropped.
        benchmark::ClobberMemory();
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObbUpdate);

}  // namespace
