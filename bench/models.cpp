// Model loading: a large generated mesh parsed by the model loader against
// reading the same bytes raw, and the demo car loaded whole (description,
// physics mesh, materials, textures) on a real device, in one run. The
// parse reports its speed as a share of the raw read's.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

std::size_t g_bigSize = 0;
double g_rawSeconds = 0;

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

using Clock = std::chrono::steady_clock;

// One reader for every read: its buffer is kept, so the reads measure the
// reading, not the mapping and first touching of fresh memory each time.
void BM_ReadMeshRaw(benchmark::State& state)
{
    Prepare();
    CPFileReader reader("Data\\Meshes\\big.msh", false);
    if (FAILED(reader.Load())) state.SkipWithError("read failed");
    const auto start = Clock::now();
    for (auto _ : state) {
        if (FAILED(reader.Load())) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(reader.GetData());
    }
    g_rawSeconds = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_bigSize));
}
BENCHMARK(BM_ReadMeshRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

// Without a renderer: the file is read and every node built, nothing baked.
void BM_ParseMesh(benchmark::State& state)
{
    Prepare();
    CPModelLoader loader;
    const auto start = Clock::now();
    for (auto _ : state) {
        CPPtr<CPGameObject> model;
        loader.LoadModel(model, "big.rdf", 20);
        if (!model || model->GetChildren().size() != 60) state.SkipWithError("parse failed");
        model = nullptr;
        CPManagedObject::CollectGarbage();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_bigSize));
    // Goal: at least 0.5 of the raw read's speed.
    if (g_rawSeconds > 0 && seconds > 0) state.counters["parse/raw speed"] = g_rawSeconds / seconds;
}
BENCHMARK(BM_ParseMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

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
