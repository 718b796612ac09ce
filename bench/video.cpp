// Bloom and video: the frame time of the demo's scene at 800 x 600 with
// bloom off and on (goal: bloom adds at most 25%), and a 640 x 480 video
// decoded and copied into its texture frame by frame against its own running
// time (goal: at least 4 times faster than real time). Each prints its ratio
// against its goal.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchClock.h"
#include "core/CPKernel.h"
#include "core/CPManagedObject.h"
#include "core/CPSettings.h"
#include "platform/system/Clock.h"
#include "platform/system/Window.h"
#include "platform/video/VideoWriter.h"
#include "Render/CPAVIPlayer.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPRender.h"
#include "Render/CPRenderBlock.h"
#include "game/CPGameObject.h"
#include "gameapi/CameraFunctions.h"
#include "platform/math/Matrix.h"
#include "scene/CPModelLoader.h"

namespace {

using bench::Median;

constexpr int kWidth = 800, kHeight = 600;

// The engine's renderer on an offscreen window, in a folder with the demo's
// effects (the bloom's from the sources), meshes and textures; torn down
// whole so that the next scene can start with other settings.
struct Scene {
    plat::Window* window = nullptr;
    CPKernel* kernel = nullptr;
    CPPtr<CPRender> render;

    explicit Scene(int bloomSetting)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // A folder of this process's own, made once and gone at exit.
        static const std::filesystem::path dir = [] {
            const std::filesystem::path d =
                std::filesystem::temp_directory_path() / ("vexmoor-bench-video-" + std::to_string(getpid()));
            const std::filesystem::path game = VEXMOOR_GAME_DIR "/Data";
            std::filesystem::remove_all(d);
            std::filesystem::create_directories(d / "Data" / "Effects");
            for (const char* folder : {"Meshes", "Textures", "Animations"})
                std::filesystem::create_directory_symlink(game / folder, d / "Data" / folder);
            for (const std::filesystem::directory_entry& effect : std::filesystem::directory_iterator(game / "Effects"))
                std::filesystem::copy_file(effect.path(), d / "Data" / "Effects" / effect.path().filename());
            for (const char* name : {"bloom.fx", "bloom2.fx"})
                std::filesystem::copy_file(std::filesystem::path(VEXMOOR_SOURCE_DIR) / "data" / "Effects" / name,
                                           d / "Data" / "Effects" / name,
                                           std::filesystem::copy_options::overwrite_existing);
            std::atexit([] {
                std::filesystem::current_path(std::filesystem::temp_directory_path());
                std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("vexmoor-bench-video-" + std::to_string(getpid())));
            });
            return d;
        }();
        std::filesystem::current_path(dir);
        screenWidth = kWidth;
        screenHeight = kHeight;
        fullScreen = 0;
        statistic = 0;
        bloom = bloomSetting;
        // One window for the process, kept from scene to scene.
        static plat::Window* shared = plat::Window::Create("bench", kWidth, kHeight, true);
        window = shared;
        kernel = new CPKernel();
        kernel->SetWindow(window);
        new CPMaterialManager();
        render = new CPRender();
        if (!window || !render->Start()) render = nullptr;
    }
    ~Scene()
    {
        if (render) render->Stop();
        render = nullptr;
        CPManagedObject::CollectGarbage();
        delete g_materialManager;
        CPManagedObject::CollectGarbage();
        delete kernel;
    }
};

// Bloom may add at most a quarter to a frame.
constexpr std::size_t kBloomPairs = 5;
constexpr double kBloomGoal = 1.25;

// Frame times of the runs so far, bloom off [0] and on [1].
std::vector<double> g_frames[2];

// The demo's scene as its main script shows it: the test ground filling
// the screen under the default camera, the car, the buildings, the tree and
// the lamp with its glow, each model handed to the render queue every frame.
void BM_BloomFrame(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    if (!scene.render) {
        state.SkipWithError("no device");
        return;
    }
    GameFunctions::SetDefaultCamera(*scene.render);
    struct Placement {
        const char* file;
        float x, y, z, turn;
    };
    const Placement placements[] = {
        {"testground.rdf", 0, 0, -0.01f, 0}, {"crate.rdf", -9, -5, 0, 0.3f}, {"jeep.rdf", 0, -4, 2.17f, 0.5f},
        {"house.rdf", 8, -4, 0, 0},          {"tree.rdf", -9, 5, 0, 0},      {"lamp.rdf", -3, 4, 0, 0},
        {"tower.rdf", 9, 5, 0, 0},           {"walker.rdf", 4, 1, 0, 1.2f},  {"door.rdf", -5, -1, 0, 0},
        {"campfire.rdf", 3, -2, 0, 0},
    };
    CPModelLoader loader;
    std::vector<CPPtr<CPGameObject>> models;
    for (const Placement& p : placements) {
        CPPtr<CPGameObject> model;
        loader.LoadModel(model, p.file, 20);
        if (!model) {
            state.SkipWithError(p.file);
            return;
        }
        model->SetParentMatrix(plat::MatrixRotationYawPitchRoll(0, 0, p.turn) * plat::MatrixTranslation(p.x, p.y, p.z));
        model->SetBoundsValid(false);
        model->SetDirty();
        model->UpdateTransform();
        models.push_back(model);
    }
    CPPtr<CPRenderBlock> block = scene.render->GetRenderBlock();
    scene.render->Update();
    using Clock = std::chrono::steady_clock;
    Clock::duration total{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const CPPtr<CPGameObject>& model : models) block->AddObject(model.Get());
        scene.render->Update();
        total += Clock::now() - start;
    }
    const double frame = std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(state.iterations());
    state.counters["ms/frame"] = frame;
    const bool on = state.range(0) != 0;
    g_frames[on].push_back(frame);
    if (!on || g_frames[0].empty()) return;
    const double ratio = Median(g_frames[1]) / Median(g_frames[0]);
    state.counters["ratio to bloom off"] = ratio;
    if (g_frames[1].size() == kBloomPairs)
        std::printf("bloom, medians of %zu runs each way: a frame %.2f ms with it, %.2f ms without: %.2fx (goal at "
                    "most %.2fx: %s)\n",
                    kBloomPairs, Median(g_frames[1]), Median(g_frames[0]), ratio, kBloomGoal,
                    ratio <= kBloomGoal ? "met" : "missed");
}
// Off and on by turns, so that a change in the machine's load falls on both,
// each run a fixed number of frames (one run per pair member): each ratio is
// of the medians so far, the last one of all five pairs.
BENCHMARK(BM_BloomFrame)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (std::size_t i = 0; i < kBloomPairs; ++i) b->Arg(0)->Arg(1);
    })
    ->Iterations(150)
    ->Unit(benchmark::kMillisecond);

constexpr int kVideoFps = 25, kVideoFrames = 75;
// Decoding must run at least four times as fast as the video plays.
constexpr double kVideoGoal = 4;

// Decodes a 3-second 640 x 480 video into the "video" texture, one player
// update per frame, the clock moved one frame ahead each time.
void BM_VideoDecodeAndUpload(benchmark::State& state)
{
    Scene scene(0);
    if (!scene.render || !g_videoPlayer) {
        state.SkipWithError("no device");
        return;
    }
    std::filesystem::create_directories("Data/Video");
    plat::VideoSource source;
    source.width = 640;
    source.height = 480;
    source.framesPerSecond = kVideoFps;
    source.frameCount = kVideoFrames;
    source.drawFrame = [](int n, std::uint32_t* pixels) {
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                pixels[y * 640 + x] = 0xff000000u | static_cast<std::uint32_t>(((x + n * 4) & 255) << 16) |
                                      static_cast<std::uint32_t>(((y + n * 2) & 255) << 8) |
                                      static_cast<std::uint32_t>((x ^ y) & 255);
    };
    std::string detail;
    if (!plat::WriteVideo("Data/Video/bench.avi", source, detail)) {
        state.SkipWithError(detail.c_str());
        return;
    }
    std::int64_t now = 0;
    plat::SetTestClock(&now);
    using Clock = std::chrono::steady_clock;
    Clock::duration total{};
    for (auto _ : state) {
        now = 0;
        g_videoPlayer->OpenVideo("bench.avi");
        g_videoPlayer->Start();
        const auto start = Clock::now();
        for (int n = 0; n <= kVideoFrames && g_videoPlayer->IsPlaying(); ++n) {
            now = static_cast<std::int64_t>(n) * 1000000 / kVideoFps;
            g_videoPlayer->Update();
        }
        total += Clock::now() - start;
        g_videoPlayer->Stop();
    }
    plat::SetTestClock(nullptr);
    const double seconds = std::chrono::duration<double>(total).count() / static_cast<double>(state.iterations());
    const double times = (static_cast<double>(kVideoFrames) / kVideoFps) / seconds;
    state.counters["times real time"] = times;
    std::printf("video, %d frames of 640 x 480 decoded and copied into the texture: %.0f ms against %.0f ms of "
                "playing time: %.1fx real time (goal at least %.0fx: %s)\n",
                kVideoFrames, seconds * 1000, 1000.0 * kVideoFrames / kVideoFps, times, kVideoGoal,
                times >= kVideoGoal ? "met" : "missed");
}
BENCHMARK(BM_VideoDecodeAndUpload)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
