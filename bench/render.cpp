// Drawables submitted, batched and drawn per second through the render
// queue and the frame: 2,000 game objects, each a small quad, over 20
// materials; the share of the frame spent submitting and batching is
// reported beside the rate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/CPKernel.h"
#include "core/CPSettings.h"
#include "game/CPGameObject.h"
#include "platform/math/Matrix.h"
#include "platform/system/Window.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPRender.h"
#include "Render/CPRenderBlock.h"
#include "scene/CPDrawable.h"

namespace {

// Quad n takes material n % 20 and sits in a grid 64 quads wide with 4 pixels between them: n =
// 130 lands at (8, 8), and the last row, y = 31 * 4 = 124, stays inside the 256-pixel window.
constexpr int kObjects = 2000;
constexpr int kMaterials = 20;
constexpr int kSize = 256;

// A quad in pixels, written every frame where its owner stands.
class Quad : public CPDrawable {
public:
    explicit Quad(CPPtr<CPMaterial> material) : m_material(std::move(material)) {}
    // Reports the size of the whole Quad object, material pointer included.
    std::uint32_t GetObjectSize() override { return sizeof(*this); }
    std::string GetTypeName() override { return "Quad"; }
    std::int32_t IsStatic() override { return 0; }
    void SetStatic(std::int32_t) override {}
    std::int32_t GetVertexCount() override { return 4; }
    std::int32_t GetIndexCount() override { return 6; }
    // Writes four vertices and six indices for one quad; first is where this quad's vertices begin
    // in the batch, so with first = 8 the two triangles are 8, 9, 10 and 8, 10, 11.
    void Fill(CPVertex* v, std::uint16_t* i, std::uint16_t first) override
    {
        // The owner must be set before the first Fill, which MakeScene does through SetOwner.
        const plat::Matrix& world = m_owner->GetWorldMatrix();
        const float corners[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
        for (int k = 0; k < 4; ++k) {
            v[k] = CPVertex{};
            // The 4 x 4 corners are placed by the owner's world matrix, at depth 0.5.
            v[k].position = plat::Vec3TransformCoord({corners[k][0], corners[k][1], 0.5f}, world);
            v[k].diffuse = 0xff808080;
        }
        const std::uint16_t order[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k) i[k] = static_cast<std::uint16_t>(first + order[k]);
    }
    CPPtr<CPMaterial> GetMaterial() override { return m_material; }

private:
    CPPtr<CPMaterial> m_material;
};

// Holds what the benchmark needs across runs; objects keeps every game object alive so their
// drawables stay valid.
struct Scene {
    plat::Window* window = nullptr;
    CPKernel* kernel = nullptr;
    CPPtr<CPRender> render;
    std::vector<CPPtr<CPGameObject>> objects;
};

// The screen settings are set before the window is created and the renderer started. If either
// fails, the scene comes back without objects, and the benchmark checks for a device before using
// it.
Scene* MakeScene()
{
    // The last argument 0 leaves an SDL_VIDEODRIVER already set in the environment as it is.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The effect the materials draw with, in a folder of our own.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vexmoor-bench-render";
    std::filesystem::create_directories(dir / "Data" / "Effects");
    std::ofstream(dir / "Data" / "Effects" / "flat.fx")
        << "technique main { pass p0 { Lighting = false; ZEnable = false; CullMode = None;\n"
           "  ColorOp[0] = SelectArg2; ColorArg2[0] = Diffuse; } }\n";
    // The working directory moves into that folder, so the relative Data/Effects path finds the
    // effect written above.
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
    s->render->SetCamera(20, s->render->GetPixelCamera());

    std::vector<CPPtr<CPMaterial>> materials;
    for (int m = 0; m < kMaterials; ++m) materials.push_back(g_materialManager->GetMaterial(20 + m, "flat.fx", {}));
    for (int n = 0; n < kObjects; ++n) {
        CPPtr<CPGameObject> object = new CPGameObject("quad");
        CPPtr<Quad> quad = new Quad(materials[static_cast<std::size_t>(n % kMaterials)]);
        quad->SetOwner(object.Get());
        object->SetDrawable(quad, DrawableMesh);
        object->SetPosition({static_cast<float>(n % 64 * 4), static_cast<float>(n / 64 * 4), 0});
        object->UpdateTransform();
        s->objects.push_back(object);
    }
    s->render->Update();  // the first frame registers the main block
    return s;
}

void BM_RenderQueue(benchmark::State& state)
{
    // Built once per process and never torn down, so every run of the benchmark reuses the same
    // window, renderer and 2,000 objects.
    static Scene* scene = MakeScene();
    if (!scene->render->GetDevice()) {
        state.SkipWithError("no device");
        return;
    }
    CPPtr<CPRenderBlock> block = scene->render->GetRenderBlock();
    using Clock = std::chrono::steady_clock;
    Clock::duration batching{}, total{};
    for (auto _ : state) {
        const auto start = Clock::now();
        // Each frame resubmits all 2,000 objects, and Update then batches and draws them. Only
        // this submission loop is counted as batching.
        for (const CPPtr<CPGameObject>& object : scene->objects) block->AddObject(object);
        const auto submitted = Clock::now();
        scene->render->Update();
        batching += submitted - start;
        total += Clock::now() - start;
    }
    // The counter is the number of drawables submitted, 2,000 a frame. The rate is taken over the
    // wall clock, since UseRealTime is set.
    state.counters["drawables/s"] =
        benchmark::Counter(double(state.iterations()) * kObjects, benchmark::Counter::kIsRate);
    // The draw call count from the renderer after the last frame.
    state.counters["draw calls"] = scene->render->GetDrawCalls();
    // Batching time over frame time, so 0.2 ms of submission in a 1 ms frame gives 0.2. The check
    // avoids dividing by zero when no frame ran.
    state.counters["batching share"] =
        total.count() > 0 ? std::chrono::duration<double>(batching) / std::chrono::duration<double>(total) : 0.0;
}
// By the wall clock: the software rasteriser draws on threads of its own.
BENCHMARK(BM_RenderQueue)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
