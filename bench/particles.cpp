// Particles updated and drawn per second: 10,000 live particles in 20
// batches, advanced by the particles manager and written through the render
// queue into the shared buffer and drawn, against a plain reference doing
// the same work. Half the batches follow four colour keys over a grid of
// four texture cells, half fade in grey; the particles are spread over their
// lives and every square is turned to face a rolled and tilted game camera.
// The reference holds the same particles in plain structs and, in two plain
// loops as the engine's frame has them (the update, then the fill), moves
// them and writes the same quads: the same turn, colours, sizes and cells.
// "speed vs plain" is the reference's time over ours (goal: at least 0.8);
// BM_ParticlesAgainstPlain runs the two in turn and prints the median of
// its repetitions. The update-and-fill benchmarks stop short of the
// graphics device; the last runs the real frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPSettings.h"
#include "platform/codec/ImageWriter.h"
#include "platform/math/Matrix.h"
#include "platform/system/Window.h"
#include "Render/CPBaseCamera.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPPerspectiveCamera.h"
#include "Render/CPRender.h"
#include "Render/CPRenderBlock.h"
#include "scene/CPParticlesManager.h"

namespace {

using bench::Median;
using bench::ProcessSeconds;
using bench::ThreadSeconds;

constexpr int kParticles = 10000;
constexpr int kBatches = 20;
constexpr int kSize = 256;
// Long enough that none dies during a run; the ages are spread over the
// first nine tenths of it.
constexpr float kLifetime = 10000;

// The keyed batches' ramp, as the game's fire has it:
// alpha:red:green:blue:size.
constexpr const char* kKeys = "0.2:1:0.9:0.5:0.4,1:1:0.7:0.2:0.7,0.7:1:0.4:0.05:0.9,0:0.5:0.1:0:1.1";
const ParticleColorKey kKeyTable[4] = {
    {0.2f, 1, 0.9f, 0.5f, 0.4f}, {1, 1, 0.7f, 0.2f, 0.7f}, {0.7f, 1, 0.4f, 0.05f, 0.9f}, {0, 0.5f, 0.1f, 0, 1.1f}};

bool Keyed(int batch)
{
    return batch % 2 == 1;
}

// Where particle n starts and how far through its life it is.
Vector3 StartOf(int n)
{
    return {static_cast<float>(n % 100) * 2.5f, static_cast<float>(n / 100) * 2.5f, 0.5f};
}

float AgeOf(int n)
{
    return static_cast<float>(n * 7919 % kParticles) / kParticles * 0.9f * kLifetime;
}

struct Scene {
    plat::Window* window = nullptr;
    CPKernel* kernel = nullptr;
    CPPtr<CPRender> render;
    CPPtr<CPParticlesManager> manager;
    CPPerspectiveCamera* camera = nullptr;
    bool sameQuads = false;
};

Scene* MakeScene()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vexmoor-bench-particles";
    std::filesystem::create_directories(dir / "Data" / "Effects");
    std::filesystem::create_directories(dir / "Data" / "Textures");
    std::ofstream(dir / "Data" / "Effects" / "puff.fx")
        << "texture tex0;\n"
           "technique main { pass p0 { Lighting = false; ZEnable = false; CullMode = None;\n"
           "  AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha; Texture[0] = <tex0>;\n"
           "  ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;\n"
           "  AlphaOp[0] = Modulate; AlphaArg1[0] = Texture; AlphaArg2[0] = Diffuse; } }\n";
    const std::vector<plat::Color> white(16, 0xffffffff);
    const std::vector<std::uint8_t> tga = plat::EncodeTga(4, 4, white.data());
    for (const char* name : {"puff.tga", "error.tga"})
        std::ofstream(dir / "Data" / "Textures" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(tga.data()), static_cast<std::streamsize>(tga.size()));
    // Each batch in a layer of its own, so each its own material and draw.
    std::ofstream particles(dir / "Data" / "particles.dat");
    for (int b = 0; b < kBatches; ++b)
        particles << "b" << b << " puff.tga puff.fx " << (Keyed(b) ? "2 2 1 0 " : "1 1 1 1 ") << b
                  << (Keyed(b) ? std::string(" ") + kKeys : std::string()) << "\n";
    particles.close();
    std::ofstream(dir / "Data" / "spots.dat") << "";
    std::ofstream(dir / "Data" / "particlesystems.dat") << "";
    std::ofstream(dir / "Data" / "flames.dat") << "";
    std::filesystem::current_path(dir);

    auto* s = new Scene;
    screenWidth = screenHeight = kSize;
    fullScreen = 0;
    statistic = 0;
    bloom = 0;
    s->window = plat::Window::Create("bench", kSize, kSize, true);
    s->kernel = new CPKernel();
    s->kernel->SetWindow(s->window);
    new CPMaterialManager();
    s->render = new CPRender();
    if (!s->window || !s->render->Start()) return s;
    CPPtr<CPBaseCamera> camera = new CPBaseCamera();
    camera->SetViewMatrix(plat::MatrixOrthoOffCenterLH(0, kSize, kSize, 0, 0, 1));
    s->render->SetCamera(20, camera);
    // The game camera the squares turn to face: looking down the field's z,
    // rolled and a little tilted, so right and up have all three components.
    s->camera = new CPPerspectiveCamera();
    s->camera->SetEye({128, 100, -200});
    s->camera->SetTarget({128, 128, 0});
    s->camera->SetUp({0.5f, 0.866f, 0});
    s->camera->SetFieldOfView(1);
    s->camera->SetNear(1);
    s->camera->SetFar(1000);
    s->camera->UpdateMatrices();
    g_gameCamera = s->camera;
    s->manager = new CPParticlesManager();
    if (!s->manager->Start()) return s;

    for (int n = 0; n < kParticles; ++n) {
        ParticleDesc desc;
        desc.batchName = "b" + std::to_string(n % kBatches);
        desc.position = StartOf(n);
        desc.velocity = {0.01f, 0.02f, 0};
        desc.acceleration = {0, -0.001f, 0};
        desc.size = 1;
        desc.sizeChange = 0.0001f;
        desc.lifetime = kLifetime;
        desc.fade = true;
        s->manager->Spawn(desc);
    }
    // Spread over their lives, as an effect's particles are; the spawn
    // starts every particle at age 0.
    for (int b = 0; b < kBatches; ++b) {
        CPParticleBatch* batch = s->manager->FindBatch("b" + std::to_string(b));
        if (!batch) return s;
        auto& live = const_cast<std::vector<Particle>&>(batch->GetParticles());
        for (std::size_t i = 0; i < live.size(); ++i) live[i].age = AgeOf(b + static_cast<int>(i) * kBatches);
    }
    s->render->Update();
    return s;
}

Scene* GetScene();

// ---- The reference -------------------------------------------------------

struct PlainParticle {
    Vector3 position, velocity, acceleration;
    float size, sizeChange, age, lifetime, cellRate;
    bool fade;
};

struct PlainBatch {
    std::vector<PlainParticle> particles;
    std::vector<ParticleColorKey> keys;
    int columns = 1, rows = 1;
    bool mono = false;
};

struct Plain {
    std::vector<PlainBatch> batches;
    std::vector<CPVertex> vertices;
    std::vector<std::uint16_t> indices;

    Plain() : batches(kBatches), vertices(kParticles * 4), indices(kParticles * 6)
    {
        for (int b = 0; b < kBatches; ++b) {
            PlainBatch& batch = batches[static_cast<std::size_t>(b)];
            if (Keyed(b)) {
                batch.keys.assign(std::begin(kKeyTable), std::end(kKeyTable));
                batch.columns = batch.rows = 2;
            } else {
                batch.mono = true;
            }
        }
        for (int n = 0; n < kParticles; ++n) {
            PlainBatch& batch = batches[static_cast<std::size_t>(n % kBatches)];
            const float cells = static_cast<float>(batch.columns * batch.rows);
            batch.particles.push_back(
                {StartOf(n), {0.01f, 0.02f, 0}, {0, -0.001f, 0}, 1, 0.0001f, AgeOf(n), kLifetime, cells / kLifetime, true});
        }
    }

    void Update(float dt)
    {
        for (PlainBatch& batch : batches) {
            std::vector<PlainParticle>& ps = batch.particles;
            std::size_t kept = 0;
            for (std::size_t i = 0; i < ps.size(); ++i) {
                PlainParticle& p = ps[i];
                p.velocity.x += p.acceleration.x * dt;
                p.velocity.y += p.acceleration.y * dt;
                p.velocity.z += p.acceleration.z * dt;
                p.position.x += p.velocity.x * dt;
                p.position.y += p.velocity.y * dt;
                p.position.z += p.velocity.z * dt;
                p.size += p.sizeChange * dt;
                if (p.age > p.lifetime) continue;
                p.age += dt;
                if (kept != i) ps[kept] = p;
                ++kept;
            }
            ps.resize(kept);
        }
    }

    void Fill(const CPPerspectiveCamera& camera)
    {
        const plat::Matrix& view = camera.GetInverseView();
        const Vector3 right{view.m[0][0], view.m[0][1], view.m[0][2]}, up{view.m[1][0], view.m[1][1], view.m[1][2]};
        std::size_t n = 0;
        for (const PlainBatch& batch : batches) {
            const int cells = batch.columns * batch.rows;
            for (const PlainParticle& p : batch.particles) {
                float s = p.size + p.sizeChange * p.age;
                std::uint32_t colour;
                if (!batch.keys.empty()) {
                    const std::size_t last = batch.keys.size() - 1;
                    const float x = p.age / p.lifetime * static_cast<float>(last);
                    const std::size_t i = std::min(static_cast<std::size_t>(x), last - 1);
                    const float t = x - static_cast<float>(i);
                    const ParticleColorKey& a = batch.keys[i];
                    const ParticleColorKey& b = batch.keys[i + 1];
                    colour = static_cast<std::uint32_t>((a.alpha + (b.alpha - a.alpha) * t) * 255) << 24 |
                             static_cast<std::uint32_t>((a.red + (b.red - a.red) * t) * 255) << 16 |
                             static_cast<std::uint32_t>((a.green + (b.green - a.green) * t) * 255) << 8 |
                             static_cast<std::uint32_t>((a.blue + (b.blue - a.blue) * t) * 255);
                    s = a.size + (b.size - a.size) * t;
                } else {
                    const std::uint32_t c = static_cast<std::uint32_t>((p.lifetime - p.age) * 256 / p.lifetime) & 0xff;
                    const std::uint32_t alpha = p.fade ? c : 255;
                    colour = batch.mono ? (alpha << 24 | c << 16 | c << 8 | c) : (alpha << 24 | 0xffffff);
                }
                float u0 = 0, v0 = 0, du = 1, dv = 1;
                if (cells > 1) {
                    const int k = static_cast<int>(p.cellRate * p.age) % cells;
                    du = 1.0f / static_cast<float>(batch.columns);
                    dv = 1.0f / static_cast<float>(batch.rows);
                    u0 = static_cast<float>(k % batch.columns) * du;
                    v0 = static_cast<float>(k / batch.columns) * dv;
                }
                const Vector3 r{right.x * s, right.y * s, right.z * s}, w{up.x * s, up.y * s, up.z * s};
                const Vector3& c = p.position;
                CPVertex* v = &vertices[n * 4];
                v[0] = {{c.x - r.x - w.x, c.y - r.y - w.y, c.z - r.z - w.z}, {0, 0, 1}, colour, 0, u0, v0, u0, v0};
                v[1] = {{c.x + r.x - w.x, c.y + r.y - w.y, c.z + r.z - w.z}, {0, 0, 1}, colour, 0, u0 + du, v0, u0 + du, v0};
                v[2] = {{c.x + r.x + w.x, c.y + r.y + w.y, c.z + r.z + w.z}, {0, 0, 1}, colour, 0, u0 + du, v0 + dv,
                        u0 + du, v0 + dv};
                v[3] = {{c.x - r.x + w.x, c.y - r.y + w.y, c.z - r.z + w.z}, {0, 0, 1}, colour, 0, u0, v0 + dv, u0, v0 + dv};
                std::uint16_t* i = &indices[n * 6];
                const std::uint16_t first = static_cast<std::uint16_t>((n * 4) & 0xffff);
                i[0] = first;
                i[1] = static_cast<std::uint16_t>(first + 2);
                i[2] = static_cast<std::uint16_t>(first + 1);
                i[3] = first;
                i[4] = static_cast<std::uint16_t>(first + 3);
                i[5] = static_cast<std::uint16_t>(first + 2);
                ++n;
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
};

// ---- The engine ----------------------------------------------------------

// Advanced by the batches and written into memory as the render queue has
// them write: the particle work alone.
struct Engine {
    std::vector<CPVertex> vertices;
    std::vector<std::uint16_t> indices;

    Engine() : vertices(kParticles * 4), indices(kParticles * 6) {}

    void Frame(CPParticlesManager& manager)
    {
        std::size_t vertex = 0, index = 0;
        for (const CPPtr<CPParticleBatch>& batch : manager.GetLiveBatches()) {
            batch->UpdateParticles();
            batch->Fill(&vertices[vertex], &indices[index], static_cast<std::uint16_t>(vertex & 0xffff));
            vertex += static_cast<std::size_t>(batch->GetVertexCount());
            index += static_cast<std::size_t>(batch->GetIndexCount());
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
};

// Whether the engine and the reference write the same quads for the same
// frame, bit for bit: the reference is only worth its name if so.
bool SameQuads(Scene& scene)
{
    Plain plain;
    Engine engine;
    g_frameTime = 1.0f / 60;
    plain.Update(g_frameTime);
    plain.Fill(*scene.camera);
    engine.Frame(*scene.manager);
    return std::memcmp(plain.vertices.data(), engine.vertices.data(), plain.vertices.size() * sizeof(CPVertex)) == 0 &&
           plain.indices == engine.indices;
}

Scene* GetScene()
{
    static Scene* scene = [] {
        Scene* s = MakeScene();
        s->sameQuads = s->manager && s->manager->IsRunning() && SameQuads(*s);
        return s;
    }();
    return scene;
}

bool Ready(benchmark::State& state, Scene* scene)
{
    if (!scene->manager || !scene->manager->IsRunning()) {
        state.SkipWithError("no particles manager");
        return false;
    }
    if (!scene->sameQuads) {
        state.SkipWithError("the engine and the reference wrote different quads");
        return false;
    }
    g_frameTime = 1.0f / 60;
    return true;
}

double g_plainSeconds = 0;

void Rate(benchmark::State& state)
{
    state.counters["particles/s"] =
        benchmark::Counter(double(state.iterations()) * kParticles, benchmark::Counter::kIsRate);
}

void BM_PlainParticles(benchmark::State& state)
{
    Scene* scene = GetScene();
    if (!Ready(state, scene)) return;
    Plain plain;
    const double start = ThreadSeconds();
    for (auto _ : state) {
        plain.Update(g_frameTime);
        plain.Fill(*scene->camera);
    }
    g_plainSeconds = (ThreadSeconds() - start) / static_cast<double>(state.iterations());
    Rate(state);
}
BENCHMARK(BM_PlainParticles)->Unit(benchmark::kMillisecond);

void BM_ParticlesUpdateAndFill(benchmark::State& state)
{
    Scene* scene = GetScene();
    if (!Ready(state, scene)) return;
    Engine engine;
    const double start = ThreadSeconds();
    for (auto _ : state) engine.Frame(*scene->manager);
    const double seconds = (ThreadSeconds() - start) / static_cast<double>(state.iterations());
    Rate(state);
    if (seconds > 0 && g_plainSeconds > 0) state.counters["speed vs plain"] = g_plainSeconds / seconds;
}
BENCHMARK(BM_ParticlesUpdateAndFill)->Unit(benchmark::kMillisecond);

// The two in turn, so that both meet the same machine: each repetition's
// ratio is of its summed times, and the last repetition reports the median
// of all.
std::vector<double> g_ratios;

void BM_ParticlesAgainstPlain(benchmark::State& state)
{
    Scene* scene = GetScene();
    if (!Ready(state, scene)) return;
    static Plain plain;
    static Engine engine;
    double plainSeconds = 0, engineSeconds = 0;
    for (auto _ : state) {
        double t = ThreadSeconds();
        plain.Update(g_frameTime);
        plain.Fill(*scene->camera);
        const double middle = ThreadSeconds();
        engine.Frame(*scene->manager);
        plainSeconds += middle - t;
        engineSeconds += ThreadSeconds() - middle;
    }
    if (engineSeconds > 0) g_ratios.push_back(plainSeconds / engineSeconds);
    const double median = Median(g_ratios);
    state.counters["speed vs plain"] = median;
    std::printf("particles update and fill, speed vs plain, median of %zu runs: %.3f\n", g_ratios.size(), median);
}
// A fixed count, so that every run is a whole repetition.
BENCHMARK(BM_ParticlesAgainstPlain)->Unit(benchmark::kMillisecond)->Iterations(300)->Repetitions(9);

// The whole frame: the manager's update and submission, then the renderer
// writing the batches into the shared buffer and drawing them.
void BM_ParticlesFrame(benchmark::State& state)
{
    Scene* scene = GetScene();
    if (!scene->render->GetDevice() || !Ready(state, scene)) {
        state.SkipWithError("no device");
        return;
    }
    const double start = ProcessSeconds();
    for (auto _ : state) {
        scene->manager->Update();
        scene->render->Update();
    }
    state.counters["ms a frame (processor)"] = (ProcessSeconds() - start) * 1000 / static_cast<double>(state.iterations());
    Rate(state);
    state.counters["draw calls"] = scene->render->GetDrawCalls();
}
BENCHMARK(BM_ParticlesFrame)->Unit(benchmark::kMillisecond);

}  // namespace
