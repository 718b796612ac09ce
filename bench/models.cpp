// Model loading: a large generated mesh parsed by the model loader against
// reading the same bytes raw, and the demo car loaded whole (description,
// physics mesh, materials, textures) on a real device, in one run. The
// parse reports its speed as a share of the raw read's into fresh memory,
// with the page faults each takes: on first touch fresh memory costs the
// system a fault for every page, which is most of what such a read costs.
// The loader reads each mesh file into the memory it kept from the last
// one, so a load faults in only the model's own arrays.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "MeshWriter.h"
#include "core/CPKernel.h"
#include "core/CPManagedObject.h"
#include "core/CPSettings.h"
#include "files/CPFileReader.h"
#include "game/CPCar.h"
#include "game/CPGameObject.h"
#include "platform/system/Window.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPRender.h"
#include "scene/CPModelLoader.h"

namespace {

using bench::Median;
using bench::ThreadSeconds;

std::size_t g_bigSize = 0;

float Hills(float x, float y)
{
    return std::sin(x * 0.1f) + std::cos(y * 0.07f);
}

// A working folder: Data/Meshes with a large mesh of 60 terrain nodes and
// the demo car, the game's textures and effects beside it.
void Prepare()
{
    static const bool prepared = [] {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vexmoor-bench-models";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "Data" / "Meshes");
        const std::filesystem::path game = VEXMOOR_GAME_DIR "/Data";
        std::filesystem::create_directory_symlink(game / "Textures", dir / "Data" / "Textures");
        std::filesystem::create_directory_symlink(game / "Effects", dir / "Data" / "Effects");
        for (const char* file : {"jeep.rdf", "jeep.p3d"})
            std::filesystem::copy_file(game / "Meshes" / file, dir / "Data" / "Meshes" / file);

        meshgen::Node root;
        root.name = "big";
        for (int i = 0; i < 60; ++i) {
            meshgen::Node tile;
            tile.name = "tile" + std::to_string(i);
            meshgen::AddTerrain(tile, 100, 100, Hills, 10);
            root.children.push_back(std::move(tile));
        }
        const std::vector<std::uint8_t> bytes = meshgen::EncodeMesh({root});
        g_bigSize = bytes.size();
        std::FILE* f = std::fopen((dir / "Data" / "Meshes" / "big.msh").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        f = std::fopen((dir / "Data" / "Meshes" / "big.rdf").c_str(), "wb");
        std::fputs("mesh = big.msh\n", f);
        std::fclose(f);
        std::filesystem::current_path(dir);
        atexit([] { std::filesystem::remove_all(std::filesystem::temp_directory_path() / "vexmoor-bench-models"); });
        return true;
    }();
    (void)prepared;
}

constexpr int kRepetitions = 7;
constexpr double kGoal = 0.5;
std::vector<double> g_freshRatios, g_keptRatios, g_parseMs, g_freshMs, g_keptMs, g_parseFaults, g_freshFaults;

// The page faults this thread has taken that the system met without a
// read from disk: fresh memory's first touches.
long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The parse is measured against a raw read into a reader of its own, so
// into fresh memory that is mapped and first touched as the bytes arrive
// and given back after, and beside a raw read into one kept buffer, which
// shows what fresh memory costs. The three alternate, in processor time;
// the last repetition prints the medians.
void BM_ParseAgainstRawRead(benchmark::State& state)
{
    Prepare();
    const char* const file = "Data\\Meshes\\big.msh";
    CPFileReader kept(file, false);
    if (FAILED(kept.Load())) {
        state.SkipWithError("read failed");
        return;
    }
    CPModelLoader loader;
    double parse = 0, fresh = 0, keptRead = 0;
    long parseFaults = 0, freshFaults = 0;
    for (auto _ : state) {
        long f0 = MinorFaults();
        double t0 = ThreadSeconds();
        {
            CPFileReader reader(file, false);
            if (FAILED(reader.Load())) state.SkipWithError("read failed");
            benchmark::DoNotOptimize(reader.GetData());
        }
        fresh += ThreadSeconds() - t0;
        freshFaults += MinorFaults() - f0;

        t0 = ThreadSeconds();
        if (FAILED(kept.Load())) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(kept.GetData());
        keptRead += ThreadSeconds() - t0;

        // Without a renderer: the file is read and every node built,
        // nothing baked; the model is let go as the reader's buffer is.
        f0 = MinorFaults();
        t0 = ThreadSeconds();
        {
            CPPtr<CPGameObject> model;
            loader.LoadModel(model, "big.rdf", 20);
            if (!model || model->GetChildren().size() != 60) state.SkipWithError("parse failed");
            model = nullptr;
            CPManagedObject::CollectGarbage();
        }
        parse += ThreadSeconds() - t0;
        parseFaults += MinorFaults() - f0;
    }
    if (parse <= 0 || fresh <= 0 || keptRead <= 0) return;
    // Speeds as shares: read time over parse time.
    g_freshRatios.push_back(fresh / parse);
    g_keptRatios.push_back(keptRead / parse);
    const double loads = static_cast<double>(state.iterations());
    g_parseMs.push_back(parse * 1000 / loads);
    g_freshMs.push_back(fresh * 1000 / loads);
    g_keptMs.push_back(keptRead * 1000 / loads);
    g_parseFaults.push_back(static_cast<double>(parseFaults) / loads);
    g_freshFaults.push_back(static_cast<double>(freshFaults) / loads);
    const double like = Median(g_freshRatios);
    state.counters["parse/raw speed"] = like;
    state.counters["parse/kept raw speed"] = Median(g_keptRatios);
    if (g_freshRatios.size() == kRepetitions)
        std::printf("parse of a %.1f MB mesh, medians of %zu runs: %.2f of the speed of a raw read into fresh "
                    "memory (goal at least %.1f: %s); %.2f of a raw read into a kept buffer. A load %.1f ms with "
                    "%.0f page faults, a fresh read %.1f ms with %.0f, a kept read %.1f ms: fresh memory costs a "
                    "read %.1f ms\n",
                    static_cast<double>(g_bigSize) / 1e6, g_freshRatios.size(), like, kGoal,
                    like >= kGoal ? "met" : "missed", Median(g_keptRatios), Median(g_parseMs), Median(g_parseFaults),
                    Median(g_freshMs), Median(g_freshFaults), Median(g_keptMs), Median(g_freshMs) - Median(g_keptMs));
}
BENCHMARK(BM_ParseAgainstRawRead)->Unit(benchmark::kMillisecond)->Iterations(6)->Repetitions(kRepetitions);

void BM_LoadDemoCar(benchmark::State& state)
{
    Prepare();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    screenWidth = screenHeight = 64;
    fullScreen = 0;
    statistic = 0;
    bloom = 0;
    static plat::Window* window = plat::Window::Create("bench", 64, 64, true);
    static CPKernel* kernel = new CPKernel();
    kernel->SetWindow(window);
    if (!g_materialManager) new CPMaterialManager();
    static CPPtr<CPRender> render = new CPRender();
    static const bool started = window && render->Start();
    if (!started) {
        state.SkipWithError("no device");
        return;
    }
    CPModelLoader loader;
    std::size_t bytes = 0;
    for (const char* file : {"Data\\Meshes\\jeep.rdf", "Data\\Meshes\\jeep.p3d"}) {
        CPFileReader reader(file, false);
        if (SUCCEEDED(reader.Load())) bytes += reader.GetDataSize();
    }
    // The first load makes the materials, textures and baked buffers that
    // every later one finds. It must hold the wheels the car is driven by;
    // every later load must hold the same parts as it: a count taken from
    // the description, not written here, so parts added to the car do not
    // break the check.
    std::size_t parts = 0;
    {
        CPPtr<CPGameObject> first;
        loader.LoadModel(first, "jeep.rdf", 20);
        for (const char* wheel : CPCar::WheelNames) {
            if (!first || !first->FindChild(wheel)) {
                static std::string message;
                message = "the car did not load: no wheel \"" + std::string(wheel) + "\"";
                state.SkipWithError(message.c_str());
                return;
            }
        }
        parts = first->GetChildren().size();
    }
    for (auto _ : state) {
        CPPtr<CPGameObject> car;
        loader.LoadModel(car, "jeep.rdf", 20);
        if (!car || car->GetChildren().size() != parts) {
            state.SkipWithError("the car did not load as the first time");
            break;
        }
        car = nullptr;
        CPManagedObject::CollectGarbage();
    }
    state.counters["parts"] = static_cast<double>(parts);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_LoadDemoCar)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
