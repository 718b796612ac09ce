// Bloom and video: the frame time of one scene at 800 x 600 with bloom off
// and on (goal: bloom adds at most 25%), and a 640 x 480 video decoded and
// copied into its texture frame by frame against its own running time
// (goal: at least 4 times faster than real time). Each prints its ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
#include "scene/CPDrawable.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

// A quad in pixels, written every frame.
class Quad : public CPDrawable {
public:
    Quad(CPPtr<CPMaterial> material, float x, float y, float size, std::uint32_t colour)
        : m_material(std::move(material)), m_x(x), m_y(y), m_size(size), m_colour(colour)
    {
    }
    std::uint32_t GetObjectSize() override { return sizeof(*this); }
    std::string GetTypeName() override { return "Quad"; }
    std::int32_t IsStatic() override { return 0; }
    void SetStatic(std::int32_t) override {}
    std::int32_t GetVertexCount() override { return 4; }
    std::int32_t GetIndexCount() override { return 6; }
    void Fill(CPVertex* v, std::uint16_t* i, std::uint16_t first) override
    {
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) {
            v[k] = CPVertex{};
            v[k].position = {m_x + corners[k][0] * m_size, m_y + corners[k][1] * m_size, 0.5f};
            v[k].diffuse = m_colour;
        }
        const std::uint16_t order[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k) i[k] = static_cast<std::uint16_t>(first + order[k]);
    }
    CPPtr<CPMaterial> GetMaterial() override { return m_material; }

private:
    CPPtr<CPMaterial> m_material;
    float m_x, m_y, m_size;
    std::uint32_t m_colour;
};

// The engine's renderer on an offscreen window, in a folder with the demo's
// effects; torn down whole so that the next scene can start with other settings.
struct Scene {
    plat::Window* window = nullptr;
    CPKernel* kernel = nullptr;
    CPPtr<CPRender> render;

    explicit Scene(int bloomSetting)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vexmoor-bench-video";
        std::filesystem::create_directories(dir / "Data" / "Effects");
        for (const char* name : {"bloom.fx", "bloom2.fx", "_default.fx", "error.fx", "shad.fx"})
            std::filesystem::copy_file(std::filesystem::path(VEXMOOR_SOURCE_DIR) / "data" / "Effects" / name,
                                       dir / "Data" / "Effects" / name,
                                       std::filesystem::copy_options::overwrite_existing);
        std::ofstream(dir / "Data" / "Effects" / "flat.fx")
            << "technique main { pass p0 { Lighting = false; ZEnable = false; CullMode = None;\n"
               "  ColorOp[0] = SelectArg2; ColorArg2[0] = Diffuse; } }\n";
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

double g_frameWithoutBloom = 0.0;

// 400 grey squares and 20 white ones over the whole screen.
void BM_BloomFrame(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    if (!scene.render) {
        state.SkipWithError("no device");
        return;
    }
    scene.render->SetCamera(20, scene.render->GetPixelCamera());
    CPPtr<CPMaterial> material = g_materialManager->GetMaterial(20, "flat.fx", {});
    std::vector<CPPtr<CPDrawable>> quads;
    for (int n = 0; n < 420; ++n)
        quads.push_back(new Quad(material, static_cast<float>(n % 20 * 40), static_cast<float>(n / 20 * 28), 24,
                                 n % 21 == 0 ? 0xffffffff : 0xff505860));
    CPPtr<CPRenderBlock> block = scene.render->GetRenderBlock();
    scene.render->Update();
    using Clock = std::chrono::steady_clock;
    Clock::duration total{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const CPPtr<CPDrawable>& quad : quads) block->AddDrawable(quad);
        scene.render->Update();
        total += Clock::now() - start;
    }
    const double frame = std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(state.iterations());
    state.counters["ms/frame"] = frame;
    if (state.range(0) == 0) g_frameWithoutBloom = frame;
    else if (g_frameWithoutBloom > 0) state.counters["ratio to bloom off"] = frame / g_frameWithoutBloom;
}
BENCHMARK(BM_BloomFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

constexpr int kVideoFps = 25, kVideoFrames = 75;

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
    state.counters["times real time"] = (static_cast<double>(kVideoFrames) / kVideoFps) / seconds;
}
BENCHMARK(BM_VideoDecodeAndUpload)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
