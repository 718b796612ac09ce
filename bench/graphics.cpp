// Draw calls and triangles per second through the graphics layer, against
// the same lit, textured triangles drawn by a minimal hand-written GL
// program in the same run; the second reports the ratio of the medians of
// their repetitions. The software rasteriser runs without worker threads
// (LP_NUM_THREADS=0), so the ratio does not swing with the machine's load.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/graphics/Buffer.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/GraphicsSystem.h"
#include "platform/math/Matrix.h"
#include "platform/graphics/Texture.h"
#include "platform/system/Window.h"
#include "Render/CPVertex.h"

namespace {

// 10,000 triangles at 3 unshared vertices each make 30,000 vertices and as many indices.
constexpr int kTriangles = 10000;
// Each call draws kTriangles / kCalls triangles by integer division, here 100, so kTriangles must
// be a multiple of kCalls or the remainder is never drawn.
constexpr int kCalls = 100;  // the batch is drawn in this many calls
// One side of the window, the back buffer, the hand-written program's renderbuffers and its
// viewport.
constexpr int kSize = 256;

// Built once and shared by both benchmarks, so they draw the same vertex and index data on the
// same window and device; the two timing lists keep every run of the whole program, so the later
// benchmark can set its medians against the earlier one's.
struct Scene {
    plat::Window* window = nullptr;
    plat::GraphicsSystem* system = nullptr;
    plat::GraphicsDevice* device = nullptr;
    std::vector<CPVertex> vertices;
    std::vector<std::uint16_t> indices;
    // Iterations and seconds per frame of each run.
    std::vector<std::pair<benchmark::IterationCount, double>> layerSeconds, handSeconds;
};

// The median over the runs of the most iterations: the repetitions, not the
// short runs that settle how many iterations a repetition makes.
double Median(const std::vector<std::pair<benchmark::IterationCount, double>>& runs, std::size_t* count)
{
    // For example, runs (1, a), (100, b), (700, c), (700, d) keep c and d, giving (c + d) / 2 with
    // a count of 2.
    benchmark::IterationCount most = 0;
    for (const auto& run : runs) most = std::max(most, run.first);
    std::vector<double> v;
    for (const auto& run : runs)
        if (run.first == most) v.push_back(run.second);
    *count = v.size();
    // No runs give 0 with a count of 0; the caller reports a ratio only when the layer's median is
    // above 0.
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

Scene& TheScene()
{
    // A static local's initialiser runs once, on the first call, so both benchmarks get the same
    // scene; setenv with 0 keeps any value already in the environment, and both are set before the
    // window and device exist so that they take effect.
    static Scene scene = [] {
        Scene s;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LP_NUM_THREADS", "0", 0);
        s.window = plat::Window::Create("bench", kSize, kSize, true);
        s.system = plat::GraphicsSystem::Create();
        plat::PresentParams p;
        p.backBufferWidth = p.backBufferHeight = kSize;
        p.enableAutoDepthStencil = true;
        p.autoDepthStencilFormat = plat::FmtD16;
        // On failure the device stays null, and each benchmark then skips with an error.
        s.system->CreateDevice(s.window, 0, p, &s.device);
        // A grid of small triangles across the view, facing it.
        for (int t = 0; t < kTriangles; ++t) {
            // Column t % 100 and row t / 100 map to -1 .. 0.98 in steps of 0.02, so t = 150 starts
            // at (0, -0.98); each triangle fills half of its 0.02 cell.
            const float x = (t % 100) / 50.0f - 1.0f, y = (t / 100) / 50.0f - 1.0f, d = 0.02f;
            const float corners[3][2] = {{x, y}, {x + d, y}, {x, y + d}};
            for (auto& c : corners) {
                CPVertex v{};
                // A depth of 5 lies between the projection's near 0.1 and far 100, and the normal
                // points back at the viewer along -z.
                v.position = {c[0], c[1], 5};
                v.normal = {0, 0, -1};
                v.diffuse = 0xffffffff;
                v.tu = c[0];
                v.tv = c[1];
                // Each index is simply the vertex's own number; the modulo never wraps at 30,000
                // vertices.
                s.indices.push_back(static_cast<std::uint16_t>(s.vertices.size() % 65536));
                s.vertices.push_back(v);
            }
        }
        return s;
    }();
    return scene;
}

void BM_GraphicsLayer(benchmark::State& state)
{
    Scene& s = TheScene();
    plat::GraphicsDevice* d = s.device;
    if (!d) {
        state.SkipWithError("no device");
        return;
    }
    // The buffers and the texture are made in each run and released at its end, all before the
    // timed loop starts or after it ends.
    plat::VertexBuffer* vb = nullptr;
    plat::IndexBuffer* ib = nullptr;
    // 30,000 vertices fit 16-bit indices.
    d->CreateVertexBuffer(static_cast<std::uint32_t>(s.vertices.size() * sizeof(CPVertex)), plat::UsageWriteOnly,
                          kCPVertexFvf, plat::PoolManaged, &vb);
    d->CreateIndexBuffer(static_cast<std::uint32_t>(s.indices.size() * 2), plat::UsageWriteOnly, plat::FmtIndex16,
                         plat::PoolManaged, &ib);
    void* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, s.vertices.data(), s.vertices.size() * sizeof(CPVertex));
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, s.indices.data(), s.indices.size() * 2);
    ib->Unlock();
    plat::Texture* tex = nullptr;
    d->CreateTexture(64, 64, 0, plat::UsageAutoGenMipmap, plat::FmtA8R8G8B8, plat::PoolManaged, &tex);
    plat::LockedRect lr;
    tex->LockRect(0, &lr, nullptr, 0);
    // Texel i sits in column i % 64, so the odd and even columns alternate as one-texel stripes;
    // the hand-written program uploads the same pattern.
    for (int i = 0; i < 64 * 64; ++i) static_cast<std::uint32_t*>(lr.bits)[i] = (i & 1) ? 0xffff8040 : 0xff4080ff;
    tex->UnlockRect(0);
    plat::Light light;
    light.type = plat::LightDirectional;
    // The hand-written shader hard-codes this direction: for the normal (0, 0, -1) both give a
    // brightness of 1 / sqrt(1.18), about 0.92, whatever the rotation about z.
    light.direction = {0.3f, 0.3f, 1};
    light.diffuse = {1, 1, 1, 1};
    d->SetLight(0, light);
    d->LightEnable(0, true);
    plat::Material m;
    m.diffuse = m.ambient = {1, 1, 1, 1};
    d->SetMaterial(m);
    // With culling off, triangle winding does not matter; the hand-written program disables
    // culling too.
    d->SetRenderState(plat::RenderState::CullMode, plat::CullNone);
    d->SetRenderState(plat::RenderState::DiffuseMaterialSource, plat::McsMaterial);
    d->SetTransform(plat::TransformType::Projection, plat::MatrixOrthoLH(2, 2, 0.1f, 100));
    d->SetSamplerState(0, plat::SamplerState::MinFilter, plat::FilterLinear);
    d->SetSamplerState(0, plat::SamplerState::MagFilter, plat::FilterLinear);
    d->SetTexture(0, tex);
    d->SetFvf(kCPVertexFvf);
    d->SetStreamSource(vb, 0, sizeof(CPVertex));
    d->SetIndices(ib);
    // Call c starts at index c × 300 and draws 100 triangles, while the whole vertex range is
    // passed each time.
    const std::uint32_t perCall = kTriangles / kCalls;
    float angle = 0;
    // Taken after all setup, so the stored seconds per frame hold only the timed loop.
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        d->BeginScene();
        d->Clear(plat::ClearTarget | plat::ClearZBuffer, 0xff000000, 1);
        for (int c = 0; c < kCalls; ++c) {
            // A world matrix per call, as each object brings its own.
            d->SetTransform(plat::TransformType::World, plat::MatrixRotationZ(angle += 1e-4f));
            d->DrawIndexedPrimitive(plat::PrimTriangleList, 0, 0, static_cast<std::uint32_t>(s.vertices.size()),
                                    c * perCall * 3, perCall);
        }
        d->EndScene();
        // glFinish waits until the drawing is done, so a frame's time includes the rasterising and
        // not only the queuing of the calls.
        glFinish();
    }
    // kIsRate divides by the run's time, which is wall time here because of UseRealTime.
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()) * kCalls, benchmark::Counter::kIsRate);
    state.counters["triangles/s"] =
        benchmark::Counter(double(state.iterations()) * kTriangles, benchmark::Counter::kIsRate);
    // Kept with the iteration count so that Median can pick out the repetitions.
    s.layerSeconds.emplace_back(state.iterations(),
                                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                                    static_cast<double>(state.iterations()));
    // The bindings are dropped before release, so the device holds none of the released objects.
    d->SetTexture(0, nullptr);
    d->SetStreamSource(nullptr, 0, 0);
    d->SetIndices(nullptr);
    tex->Release();
    vb->Release();
    ib->Release();
}

// Compiles one stage and returns its name, which is attached to the program straight away.
GLuint Compile(GLenum type, const char* source)
{
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}

// The same work by hand: one program, one buffer pair, one texture, a
// uniform per call.
void BM_HandWrittenGL(benchmark::State& state)
{
    Scene& s = TheScene();
    if (!s.device) {
        state.SkipWithError("no device");
        return;
    }
    // Locations 0, 1 and 4 are fed from byte offsets 0, 12 and 32 of CPVertex below: the position,
    // the normal and the texture coordinates.
    const char* vs = R"(#version 330 core
layout(location = 0) in vec3 p; layout(location = 1) in vec3 n; layout(location = 4) in vec2 t;
uniform mat4 world; uniform mat4 proj; out vec4 c; out vec2 uv;
void main() { vec3 N = mat3(world) * n; c = vec4(vec3(max(dot(N, -normalize(vec3(0.3, 0.3, 1.0))), 0.0)), 1.0);
  uv = t; gl_Position = proj * (world * vec4(p, 1.0)); })";
    const char* fs = R"(#version 330 core
in vec4 c; in vec2 uv; uniform sampler2D tex; out vec4 o; void main() { o = c * texture(tex, uv); })";
    GLuint prog = glCreateProgram();
    glAttachShader(prog, Compile(GL_VERTEX_SHADER, vs));
    glAttachShader(prog, Compile(GL_FRAGMENT_SHADER, fs));
    glLinkProgram(prog);
    // An own framebuffer of kSize with RGBA8 colour and 16-bit depth, matching the layer's 16-bit
    // depth stencil, so both draw the same number of pixels.
    GLuint vao, buffers[2], tex, fbo, rb[2];
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, s.vertices.size() * sizeof(CPVertex), s.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, s.indices.size() * 2, s.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(CPVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(CPVertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, sizeof(CPVertex), reinterpret_cast<void*>(32));
    std::vector<std::uint32_t> pixels(64 * 64);
    for (int i = 0; i < 64 * 64; ++i) pixels[i] = (i & 1) ? 0xffff8040 : 0xff4080ff;
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Unbinds any sampler object left on unit 0, since a bound sampler would override the
    // texture's own filter settings.
    glBindSampler(0, 0);
    // BGRA with UNSIGNED_INT_8_8_8_8_REV reads each 0xAARRGGBB word the way the layer's A8R8G8B8
    // format does.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(2, rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSize, kSize);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
    glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kSize, kSize);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
    glViewport(0, 0, kSize, kSize);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(prog);
    glUniform1i(glGetUniformLocation(prog, "tex"), 0);
    const plat::Matrix proj = plat::MatrixOrthoLH(2, 2, 0.1f, 100);
    glUniformMatrix4fv(glGetUniformLocation(prog, "proj"), 1, GL_FALSE, &proj.m[0][0]);
    const GLint world = glGetUniformLocation(prog, "world");
    const int perCall = kTriangles / kCalls;
    float angle = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int c = 0; c < kCalls; ++c) {
            const plat::Matrix w = plat::MatrixRotationZ(angle += 1e-4f);
            glUniformMatrix4fv(world, 1, GL_FALSE, &w.m[0][0]);
            // The offset is in bytes: c × 300 indices × 2 bytes, so call 1 starts at byte 600, the
            // layer's start index 300.
            glDrawElements(GL_TRIANGLES, perCall * 3, GL_UNSIGNED_SHORT,
                           reinterpret_cast<void*>(std::uintptr_t(c) * perCall * 3 * 2));
        }
        glFinish();
    }
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()) * kCalls, benchmark::Counter::kIsRate);
    state.counters["triangles/s"] =
        benchmark::Counter(double(state.iterations()) * kTriangles, benchmark::Counter::kIsRate);
    // Seconds per frame, measured the same way as the layer's.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                           static_cast<double>(state.iterations());
    s.handSeconds.emplace_back(state.iterations(), seconds);
    // Above 1: the layer is that many times faster than the hand-written
    // program; the medians of the repetitions so far, so the last is of all.
    std::size_t layerRuns = 0, handRuns = 0;
    // For example, hand 4 ms and layer 2 ms give 2.0: the layer is twice as fast; it is reported
    // after every run, so the seventh repetition's value covers them all.
    const double layer = Median(s.layerSeconds, &layerRuns), hand = Median(s.handSeconds, &handRuns);
    if (layer > 0) {
        state.counters["layer/hand speed"] = hand / layer;
        std::printf("layer/hand speed, medians of %zu and %zu runs: %.3f\n", layerRuns, handRuns, hand / layer);
    }
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(2, rb);
    glDeleteTextures(1, &tex);
    glDeleteBuffers(2, buffers);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(prog);
}

}  // namespace

// Median keeps only the runs with the most iterations; these seven repetitions are meant to be
// them.
constexpr int kRepetitions = 7;
// UseRealTime sets the iteration count and the rate counters by wall time instead of the main
// thread's processor time.
BENCHMARK(BM_GraphicsLayer)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);
// Last: it changes OpenGL state behind the device's back.
BENCHMARK(BM_HandWrittenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);
