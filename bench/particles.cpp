// Particles updated and drawn per second: 10,000 live particles in 20
// batches, advanced by the particles manager and written through the render
// queue into the shared buffer and drawn, next to a plain loop writing the
// same quads into memory, in the same run. "speed vs plain" is the plain
// loop's time over ours (goal: at least 0.5). The first particle benchmark
// stops short of the graphics device (update and fill into memory), the
// second runs the real frame. Times are the process's processor time, so
// that a machine busy with other work skews neither side.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPSettings.h"
#include "platform/codec/ImageWriter.h"
#include "platform/math/Matrix.h"
#include "platform/system/Window.h"
#include "Render/CPBaseCamera.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPRender.h"
#include "Render/CPRenderBlock.h"
#include "scene/CPParticlesManager.h"

namespace {

constexpr int kParticles = 10000;
constexpr int kBatches = 20;
constexpr int kSize = 256;

double g_plainSeconds = 0;

// Processor seconds of the whole process, the graphics driver's threads included.
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Scene {
    plat::Window* window = nullptr;
    CPKernel* kernel = nullptr;
    CPPtr<CPRender> render;
    CPPtr<CPParticlesManager> manager;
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
    // Half the batches keyed and on a grid, half grey and fading; each in a
    // layer of its own, so each its own material and draw.
    std::ofstream particles(dir / "Data" / "particles.dat");
    for (int b = 0; b < kBatches; ++b)
        particles << "b" << b << " puff.tga puff.fx "
                  << (b % 2 ? "2 2 1 0 " : "1 1 1 1 ") << b << (b % 2 ? " 1:1:1:1:2,0:1:0:0:4\n" : "\n");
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
    s->manager = new CPParticlesManager();
    if (!s->manager->Start()) return s;

    for (int n = 0; n < kParticles; ++n) {
        ParticleDesc desc;
        desc.batchName = "b" + std::to_string(n % kBatches);
        desc.position = {static_cast<float>(n % 100) * 2.5f, static_cast<float>(n / 100) * 2.5f, 0.5f};
        desc.velocity = {0.01f, 0.02f, 0};
        desc.acceleration = {0, -0.001f, 0};
        desc.size = 1;
        desc.sizeChange = 0.0001f;
        desc.lifetime = 1e9f;  // they live through the whole run
        desc.fade = true;
        s->manager->Spawn(desc);
    }
    s->render->Update();
    return s;
}

Scene* GetScene()
{
    static Scene* scene = MakeScene();
    return scene;
}

// The reference: the same 10,000 quads (4 vertices, 6 indices each) written
// into memory by a plain loop.
void BM_PlainQuads(benchmark::State& state)
{
    struct Plain {
        float x, y, z, vx, vy, vz, size;
    };
    std::vector<Plain> quads(kParticles);
    for (int n = 0; n < kParticles; ++n)
        quads[static_cast<std::size_t>(n)] = {static_cast<float>(n % 100), static_cast<float>(n / 100), 0.5f,
                                              0.01f, 0.02f, 0, 1};
    std::vector<CPVertex> vertices(kParticles * 4);
    std::vector<std::uint16_t> indices(kParticles * 6);
    const double start = ProcessSeconds();
    for (auto _ : state) {
        for (std::size_t n = 0; n < quads.size(); ++n) {
            const Plain& q = quads[n];
            CPVertex* v = &vertices[n * 4];
            for (int k = 0; k < 4; ++k) {
                const float sx = (k == 1 || k == 2) ? q.size : -q.size, sy = k >= 2 ? q.size : -q.size;
                v[k] = CPVertex{{q.x + sx, q.y + sy, q.z}, {0, 0, 1}, 0xffffffff, 0, k == 1 || k == 2 ? 1.0f : 0.0f,
                                k >= 2 ? 1.0f : 0.0f, 0, 0};
            }
            std::uint16_t* i = &indices[n * 6];
            const std::uint16_t first = static_cast<std::uint16_t>((n * 4) & 0xffff);
            i[0] = first;
            i[1] = static_cast<std::uint16_t>(first + 2);
            i[2] = static_cast<std::uint16_t>(first + 1);
            i[3] = first;
            i[4] = static_cast<std::uint16_t>(first + 3);
            i[5] = static_cast<std::uint16_t>(first + 2);
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    g_plainSeconds = (ProcessSeconds() - start) / static_cast<double>(state.iterations());
    state.counters["quads/s"] = benchmark::Counter(double(state.iterations()) * kParticles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainQuads)->Unit(benchmark::kMillisecond);

void Report(benchmark::State& state, double start)
{
    const double seconds = (ProcessSeconds() - start) / static_cast<double>(state.iterations());
    state.counters["particles/s"] =
        benchmark::Counter(double(state.iterations()) * kParticles, benchmark::Counter::kIsRate);
    if (seconds > 0 && g_plainSeconds > 0) state.counters["speed vs plain"] = g_plainSeconds / seconds;
}

// Advanced by the batches and written into memory as the render queue has
// them write: the particle work alone.
void BM_ParticlesUpdateAndFill(benchmark::State& state)
{
    Scene* scene = GetScene();
    if (!scene->manager || !scene->manager->IsRunning()) {
        state.SkipWithError("no particles manager");
        return;
    }
    std::vector<CPVertex> vertices(kParticles * 4);
    std::vector<std::uint16_t> indices(kParticles * 6);
    g_frameTime = 1.0f / 60;
    const double start = ProcessSeconds();
    for (auto _ : state) {
        std::size_t vertex = 0, index = 0;
        for (const CPPtr<CPParticleBatch>& batch : scene->manager->GetLiveBatches()) {
            batch->UpdateParticles();
            batch->Fill(&vertices[vertex], &indices[index], static_cast<std::uint16_t>(vertex & 0xffff));
            vertex += static_cast<std::size_t>(batch->GetVertexCount());
            index += static_cast<std::size_t>(batch->GetIndexCount());
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    Report(state, start);
}
BENCHMARK(BM_ParticlesUpdateAndFill)->Unit(benchmark::kMillisecond);

// The whole frame: the manager's update and submission, then the renderer
// writing the batches into the shared buffer and drawing them.
void BM_ParticlesFrame(benchmark::State& state)
{
    Scene* scene = GetScene();
    if (!scene->render->GetDevice() || !scene->manager || !scene->manager->IsRunning()) {
        state.SkipWithError("no device");
        return;
    }
    g_frameTime = 1.0f / 60;
    const double start = ProcessSeconds();
    for (auto _ : state) {
        scene->manager->Update();
        scene->render->Update();
    }
    Report(state, start);
    state.counters["draw calls"] = scene->render->GetDrawCalls();
}
BENCHMARK(BM_ParticlesFrame)->Unit(benchmark::kMillisecond);

}  // namespace
