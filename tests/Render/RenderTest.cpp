/*
 * Exercises the renderer and the parts it is built from: default device states and their return
 * after a reset, anisotropy clamping, the order of loss and reset broadcasts, window messages that
 * reset the device, the statistics text, the mesh-buffer cache, the ring of shared vertex/index
 * buffer pairs, animation frame lookup, and perspective-camera planes and projections. RenderTest
 * runs on RenderFixture's started 64 × 64 renderer, and the buffer tests build their own
 * CPIVertexBuffer on its device. AnimationTest and CameraTest need no renderer. Recorder logs the
 * device-resource callbacks it receives, and TestDrawable reports chosen vertex and index counts
 * and a static state, counting its Fill calls; Batch gathers such drawables into a CPIVBlock for
 * Append.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/CPApplication.h"
#include "core/CPKernel.h"
#include "core/CPSettings.h"
#include "platform/graphics/Buffer.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/GraphicsSystem.h"
#include "platform/math/Matrix.h"
#include "platform/system/MessageQueue.h"
#include "platform/graphics/Texture.h"
#include "Render/CPBaseCamera.h"
#include "Render/CPDeviceResource.h"
#include "Render/CPIVBlock.h"
#include "Render/CPIVertexBuffer.h"
#include "Render/CPPerspectiveCamera.h"
#include "Render/CPRender.h"
#include "scene/CPAnimation.h"
#include "support/GraphicsFixture.h"
#include "RenderFixture.h"

using namespace plat;

namespace {

// Compares all sixteen elements with an absolute tolerance of 1e-5, so matrices that reach the
// same value by different float arithmetic still count as equal.
bool SameMatrix(const Matrix& a, const Matrix& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-5f) return false;
    return true;
}

// Adds DrawProbe, which draws straight through the device so the test sees only the states that
// Start or a reset left behind.
class RenderTest : public RenderFixture {
protected:
    // What the default states draw: a quad at the origin facing the eye, lit
    // by the ambient light through the default material, and a triangle with
    // its mirror image (wound the other way), of which the cull mode keeps
    // one. The pixels of the quad's centre and of each triangle.
    std::vector<Color> DrawProbe()
    {
        // Every vertex gets the same normal and white diffuse, so any difference between pixels
        // comes from device states such as lighting, material and culling, not from the vertex
        // data.
        auto vertex = [](float x, float y) {
            CPVertex v{};
            v.position = {x, y, 0};
            v.normal = {0, 0, 1};
            v.diffuse = 0xffffffff;
            return v;
        };
        // Twelve vertices make four triangles: the two halves of the quad, then the same two wound
        // the other way. Whichever cull mode is set, one winding survives and the quad's centre is
        // always covered.
        const CPVertex quad[12] = {vertex(-2, -2), vertex(2, -2), vertex(-2, 2), vertex(2, -2), vertex(2, 2),
                                   vertex(-2, 2), vertex(-2, -2), vertex(-2, 2), vertex(2, -2), vertex(2, -2),
                                   vertex(-2, 2), vertex(2, 2)};
        // The right triangle mirrors the left in x, which reverses its winding, so a culling mode
        // keeps exactly one of the two and CullNone would keep both.
        const CPVertex pair[6] = {vertex(-9, -7), vertex(-3, -7), vertex(-9, -1),
                                  vertex(9, -7), vertex(3, -7), vertex(9, -1)};
        // Ends any scene in progress and opens a new one, so that the clear and the draws below
        // happen in a scene of their own.
        m_device->EndScene();
        m_device->BeginScene();
        m_device->Clear(ClearTarget | ClearZBuffer, 0xff000000, 1.0f);
        // An identity world leaves only the view and projection states to place the geometry,
        // which makes those the states under test.
        m_device->SetTransform(TransformType::World, MatrixIdentity());
        // The second argument counts primitives: 12 vertices give 4 triangles here and 6 vertices
        // give 2 below.
        m_device->DrawPrimitiveUP(PrimTriangleList, 4, quad, sizeof(CPVertex));
        m_device->DrawPrimitiveUP(PrimTriangleList, 2, pair, sizeof(CPVertex));
        std::vector<Color> pixels;
        // The triangles' centres, wherever the view's axes put them.
        for (auto [x, y] : {std::pair{32, 32}, std::pair{13, 14}, std::pair{13, 50}, std::pair{51, 14},
                            std::pair{51, 50}})
            pixels.push_back(ReadTargetPixel(m_device, x, y));
        m_device->EndScene();
        return pixels;
    }

};

// Records the broadcasts it receives.
class Recorder : public CPDeviceResource {
public:
    Recorder(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void OnLostDevice() override { m_log.push_back("lost " + m_name); }
    void OnResetDevice() override { m_log.push_back("reset " + m_name); }

private:
    std::string m_name;
    // Held by reference, so the log vector must outlive the Recorder.
    std::vector<std::string>& m_log;
};

TEST_F(RenderTest, StartSetsTheDefaultStatesAndAResetSetsThemAgain)
{
    // The mode text must reflect the fixture's 64 × 64 screen settings.
    EXPECT_STREQ(m_render->GetModeText(), "64x64x16");
    const std::vector<Color> started = DrawProbe();
    // The quad shows the ambient light through the material: 0x96 × 0.75.
    EXPECT_PRED3(ColorNear, started[0], 0xff717171u, 2) << std::hex << started[0];
    // Of the mirrored triangles the cull mode keeps exactly one.
    int drawn = 0;
    // Index 0 is the quad's centre and is skipped; only the four triangle probes are counted.
    for (std::size_t i = 1; i < started.size(); ++i) drawn += started[i] != 0xff000000u;
    EXPECT_EQ(drawn, 1);

    // Whatever the game changed, a reset brings the same picture back.
    m_device->SetRenderState(RenderState::CullMode, CullNone);
    m_device->SetRenderState(RenderState::Ambient, 0xffffffff);
    m_device->SetTransform(TransformType::View, MatrixTranslation(3, 1, 0));
    m_device->SetMaterial(Material{});
    // Holding the old camera keeps it alive, so the new one cannot reuse its address and the
    // inequality below really shows that a new pixel camera was made.
    CPPtr<CPBaseCamera> before = m_render->GetPixelCamera();
    m_render->ResetDevice();
    EXPECT_EQ(DrawProbe(), started);
    EXPECT_NE(m_render->GetPixelCamera().Get(), before.Get());
}

// Each case stops the renderer and starts it again with a new anisotropy setting. Asking 1000 is
// lowered to the device maximum and written back into aniso, while asking the maximum or asking 1
// is kept as it is.
TEST_F(RenderTest, AnisotropyAboveTheDeviceMaximumIsLoweredAndKeptOnlyUntilAReset)
{
    const std::uint32_t max = m_device->GetCaps().maxAnisotropy;
    struct Case {
        int asked, kept;
    };
    for (const Case& c : {Case{1000, static_cast<int>(max)}, Case{static_cast<int>(max), static_cast<int>(max)},
                          Case{1, 1}}) {
        SCOPED_TRACE(c.asked);
        m_render->Stop();
        aniso = c.asked;
        ASSERT_TRUE(m_render->Start());
        // Stop and Start may make a new device, so the fixture's pointer is fetched again before
        // it is used.
        m_device = m_render->GetDevice();
        EXPECT_EQ(aniso, c.kept);
        EXPECT_EQ(m_device->GetSamplerState(0, SamplerState::MaxAnisotropy), static_cast<std::uint32_t>(c.kept));
        EXPECT_EQ(m_device->GetSamplerState(1, SamplerState::MaxAnisotropy), static_cast<std::uint32_t>(c.kept));
    }
    // By this point the last case has left aniso at 1, and after the reset sampler 0 reads 1.
    m_render->ResetDevice();
    EXPECT_EQ(m_device->GetSamplerState(0, SamplerState::MaxAnisotropy), 1u);
}

TEST_F(RenderTest, ResetTellsResourcesInRegistrationOrderAndOnlyLossWhenItFails)
{
    std::vector<std::string> log;
    // The registry count before the recorders exist, so the check at the end can tell that the
    // three were removed again.
    const std::size_t others = g_deviceResources.size();  // the shadow material's effect
    {
        // Constructed in the order a, b, c. The expected log shows that every resource hears of
        // the loss, in that order, before any hears of the reset.
        Recorder a("a", log), b("b", log);
        Recorder c("c", log);
        m_render->ResetDevice();
        EXPECT_EQ(log, (std::vector<std::string>{"lost a", "lost b", "lost c", "reset a", "reset b", "reset c"}));
        // A default-pool resource still held makes the reset fail: the
        // resources hear of the loss only, and the device stays lost.
        VertexBuffer* held = nullptr;
        // A dynamic default-pool buffer created outside the renderer and still alive when the
        // device is reset.
        ASSERT_EQ(m_device->CreateVertexBuffer(64, UsageDynamic, 0, PoolDefault, &held), Ok);
        log.clear();
        m_render->ResetDevice();
        EXPECT_EQ(log, (std::vector<std::string>{"lost a", "lost b", "lost c"}));
        // The failed reset leaves no lights set.
        EXPECT_EQ(m_render->GetLightCount(), 0);
        EXPECT_TRUE(Failed(m_device->TestCooperativeLevel()));
        // Once the held buffer is released, the next reset succeeds and each of the three
        // recorders logs both a loss and a reset, six lines in all.
        held->Release();
        log.clear();
        m_render->ResetDevice();
        EXPECT_EQ(log.size(), 6u);
        EXPECT_EQ(m_device->TestCooperativeLevel(), Ok);
    }
    // Leaving the scope destroys the recorders and the registry returns to its starting size.
    EXPECT_EQ(g_deviceResources.size(), others);
}

// Messages go straight to MainWndProc. A click activation and a restore each cause one loss and
// reset, and an activation whose third field is true (minimised) causes none, which gives two
// pairs in the log.
TEST_F(RenderTest, ActivationAndRestoreResetTheDevice)
{
    std::vector<std::string> log;
    Recorder r("r", log);
    Message activate{Message::Activate, Message::ClickActive, false};
    MainWndProc(activate);
    Message restore{Message::Size, Message::Restored, false};
    MainWndProc(restore);
    // Activation while minimised waits for the restore.
    Message minimisedActivate{Message::Activate, Message::Active, true};
    MainWndProc(minimisedActivate);
    EXPECT_EQ(log, (std::vector<std::string>{"lost r", "reset r", "lost r", "reset r"}));
    // Sets g_appActive back to 1 for the tests that follow.
    g_appActive = 1;
}

TEST_F(RenderTest, FramesArePresentedWithTheStatisticsWhenAsked)
{
    m_render->Update();
    // With statistic at 0, Update leaves the statistics text empty.
    EXPECT_STREQ(m_render->GetStatisticsText(), "");
    statistic = 1;
    m_render->Update();
    EXPECT_NE(std::string(m_render->GetStatisticsText()).find("64x64x16"), std::string::npos);
    Surface* back = nullptr;
    ASSERT_EQ(m_device->GetBackBuffer(&back), Ok);
    std::vector<Color> pixels;
    ASSERT_EQ(m_device->ReadPixels(back, {0, 0, 64, 64}, pixels), Ok);
    back->Release();
    int text = 0;
    // Counts back-buffer pixels equal to 0xff0000ff; more than ten of them shows the statistics
    // text was drawn into the presented frame.
    for (Color c : pixels) text += c == 0xff0000ffu;
    EXPECT_GT(text, 10);
    // Both Update calls are counted, including the one made while statistic was 0.
    EXPECT_EQ(m_render->GetFramesCounted(), 2.0f);
}

TEST_F(RenderTest, MeshBuffersAreKeyedWithoutCaseAndTheFirstDataWins)
{
    CPVertex v[3] = {};
    v[1].position = {1, 2, 3};
    const std::uint16_t i[3] = {0, 1, 2};
    CPMeshBuffers* first = m_render->GetMeshBuffers("Meshes\\Tank&Body0", v, i, 3, 3);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->vertexCount, 3);
    EXPECT_EQ(first->triangleCount, 1);
    EXPECT_FLOAT_EQ(first->vertices[1].position.y, 2.0f);
    CPVertex other[6] = {};
    const std::uint16_t more[7] = {};
    // The same key in upper case returns the first record, and the new data, six vertices and
    // seven indices, is ignored.
    EXPECT_EQ(m_render->GetMeshBuffers("MESHES\\TANK&BODY0", other, more, 6, 7), first);
    EXPECT_EQ(first->vertexCount, 3);
    // Nothing to build from: no record, so good data may still come.
    EXPECT_EQ(m_render->GetMeshBuffers("empty", v, i, 0, 0), nullptr);
    const std::uint16_t four[4] = {0, 1, 2, 0};
    // With 3 vertices and 4 indices the record is built, and its triangle count is 4 / 3 = 1. The
    // lower-case lookup below finds this same record.
    EXPECT_NE(m_render->GetMeshBuffers("EMPTY", v, four, 3, 4), nullptr);
    EXPECT_EQ(m_render->GetMeshBuffers("empty", v, i, 3, 3)->triangleCount, 1);
}

// --- The shared buffer ------------------------------------------------------------------

class TestDrawable : public CPRenderable {
public:
    // A state of 0 marks a dynamic drawable that writes into the shared buffer, and a nonzero
    // state marks a static one. The grouping test uses 2 for an animated one.
    TestDrawable(int vertices, int indices, int state = 0, CPMeshBuffers* buffers = nullptr)
        : m_vertices(vertices), m_indices(indices), m_state(state), m_buffers(buffers)
    {
    }
    std::uint32_t GetObjectSize() override { return sizeof(*this); }
    std::string GetTypeName() override { return "TestDrawable"; }
    std::int32_t IsStatic() override { return m_state; }
    void SetStatic(std::int32_t s) override { m_state = s; }
    std::int32_t GetVertexCount() override { return m_vertices; }
    std::int32_t GetIndexCount() override { return m_indices; }
    // Counts every call, but writes only when dynamic. Indices cycle over its own vertices offset
    // by first: with 10 vertices and 12 indices they run first..first+9, then first, first+1.
    void Fill(CPVertex* v, std::uint16_t* i, std::uint16_t first) override
    {
        ++fills;
        if (m_state != 0) return;
        for (int k = 0; k < m_vertices; ++k) v[k] = CPVertex{};
        for (int k = 0; k < m_indices; ++k) i[k] = static_cast<std::uint16_t>(first + k % m_vertices);
    }
    CPMeshBuffers* GetMeshBuffers() override { return m_buffers; }
    CPPtr<CPMaterial> GetMaterial() override { return {}; }
    int fills = 0;

private:
    int m_vertices, m_indices, m_state;
    CPMeshBuffers* m_buffers;
};

CPPtr<CPIVBlock> Batch(std::initializer_list<CPPtr<CPRenderable>> drawables)
{
    CPPtr<CPIVBlock> b = new CPIVBlock();
    for (const auto& d : drawables) b->AddDrawable(d);
    return b;
}

// Zero sizes take the default capacities checked below, and a second Create on the same object
// fails.
TEST_F(RenderTest, RingWritesItsPairsInTurnAndAStaticBufferOnlyOne)
{
    CPPtr<CPIVertexBuffer> ring = new CPIVertexBuffer(m_device);
    ASSERT_TRUE(ring->Create(false, 0, 0));
    EXPECT_EQ(ring->GetVertexCapacity(), 65536);
    EXPECT_EQ(ring->GetIndexCapacity(), 262144);
    EXPECT_FALSE(ring->Create(false, 0, 0));
    std::vector<int> pairs;
    // Each Lock moves to the next pair, and a second Lock before Unlock fails. The sequence 0, 1,
    // 2, 0 shows three pairs in the ring.
    for (int i = 0; i < 4; ++i) {
        pairs.push_back(ring->GetCurrentPair());
        ASSERT_TRUE(ring->Lock(0, 0));
        EXPECT_FALSE(ring->Lock(0, 0));
        ring->Unlock();
    }
    EXPECT_EQ(pairs, (std::vector<int>{0, 1, 2, 0}));
    CPPtr<CPIVertexBuffer> fixed = new CPIVertexBuffer(m_device);
    // A static buffer has one pair, so locking again never moves it off pair 0.
    ASSERT_TRUE(fixed->Create(true, 16, 16));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(fixed->Lock(0, 0));
        fixed->Unlock();
        EXPECT_EQ(fixed->GetCurrentPair(), 0);
    }
    // Lost: buffers gone, no lock; reset: made again, empty.
    ring->OnLostDevice();
    EXPECT_FALSE(ring->Lock(0, 0));
    ring->OnResetDevice();
    EXPECT_TRUE(ring->Lock(0, 0));
    ring->Unlock();
}

TEST_F(RenderTest, CapacityTestsAreStrictForBatchesAndDrawables)
{
    CPPtr<CPIVertexBuffer> ring = new CPIVertexBuffer(m_device);
    ASSERT_TRUE(ring->Create(false, 16, 24));
    ASSERT_TRUE(ring->Lock(0, 0));
    // This Lock starts pair 0. Ten vertices and twelve indices fit well under 16 and 24, so the
    // batch opens at the start of that pair.
    CPPtr<CPIVBlock> a = Batch({new TestDrawable(10, 12)});
    ASSERT_TRUE(ring->Append(a.Get()));
    EXPECT_EQ(a->vertexBuffer, ring->GetVertexBuffer(0));
    EXPECT_EQ(a->vertexCount, 10);
    // 10 + 6 = 16 vertices: exactly the capacity starts a fresh pair.
    CPPtr<CPIVBlock> b = Batch({new TestDrawable(6, 6)});
    ASSERT_TRUE(ring->Append(b.Get()));
    EXPECT_EQ(b->vertexBuffer, ring->GetVertexBuffer(1));
    EXPECT_EQ(b->firstVertex, 0);
    // 6 + 9 = 15 vertices, 6 + 18 = 24 indices: the index capacity moves it on.
    CPPtr<CPIVBlock> c = Batch({new TestDrawable(9, 18)});
    ASSERT_TRUE(ring->Append(c.Get()));
    EXPECT_EQ(c->vertexBuffer, ring->GetVertexBuffer(2));
    // 9 + 5 < 16 and 18 + 5 < 24: stays in the pair, after the last batch.
    CPPtr<CPIVBlock> d = Batch({new TestDrawable(5, 5)});
    ASSERT_TRUE(ring->Append(d.Get()));
    EXPECT_EQ(d->vertexBuffer, ring->GetVertexBuffer(2));
    EXPECT_EQ(d->firstVertex, 9);
    EXPECT_EQ(d->firstIndex, 18);
    ring->Unlock();
}

// With 16 vertices per pair, no two 10-vertex batches fit together (20 ≥ 16), so each batch takes
// the next pair.
TEST_F(RenderTest, APairIsNeverWrittenTwiceInAFrame)
{
    CPPtr<CPIVertexBuffer> ring = new CPIVertexBuffer(m_device);
    ASSERT_TRUE(ring->Create(false, 16, 64));
    ASSERT_TRUE(ring->Lock(0, 0));
    std::vector<CPPtr<CPIVBlock>> batches;
    for (int i = 0; i < 5; ++i) {
        batches.push_back(Batch({new TestDrawable(10, 12)}));
        ring->Append(batches.back().Get());
    }
    EXPECT_EQ(batches[0]->vertexBuffer, ring->GetVertexBuffer(0));
    EXPECT_EQ(batches[1]->vertexBuffer, ring->GetVertexBuffer(1));
    EXPECT_EQ(batches[2]->vertexBuffer, ring->GetVertexBuffer(2));
    // Pair 0 still holds batch 0 for this frame: the rest waits.
    for (int i = 3; i < 5; ++i) {
        EXPECT_EQ(batches[i]->vertexBuffer, ring->GetVertexBuffer(2));
        EXPECT_EQ(batches[i]->vertexCount, 0);
    }
    EXPECT_EQ(batches[0]->vertexCount, 10);
    ring->Unlock();
    // The next frame starts over with all three pairs.
    ASSERT_TRUE(ring->Lock(0, 0));
    EXPECT_EQ(ring->GetCurrentPair(), 0);
    CPPtr<CPIVBlock> next = Batch({new TestDrawable(10, 12)});
    ring->Append(next.Get());
    EXPECT_EQ(next->vertexCount, 10);
    ring->Unlock();
}

TEST_F(RenderTest, DrawablesTooLargeForAPairAreSkippedAndAFailedLockAppendsNothing)
{
    CPPtr<CPIVertexBuffer> ring = new CPIVertexBuffer(m_device);
    ASSERT_TRUE(ring->Create(false, 16, 64));
    ASSERT_TRUE(ring->Lock(0, 0));
    // Sixteen vertices equal the whole capacity. Because the test is strict, this drawable never
    // fits and is skipped without being filled, while the small one after it is still written.
    CPPtr<TestDrawable> huge = new TestDrawable(16, 3), small = new TestDrawable(3, 3);
    CPPtr<CPIVBlock> b = Batch({huge, small});
    ASSERT_TRUE(ring->Append(b.Get()));
    EXPECT_EQ(huge->fills, 0);
    EXPECT_EQ(small->fills, 1);
    EXPECT_EQ(b->vertexCount, 3);
    EXPECT_TRUE(b->appended);
    ring->Unlock();

    // After a failed reset the buffers are gone: the lock fails and the
    // frame's batches are neither written nor drawn.
    ring->OnLostDevice();
    EXPECT_FALSE(ring->Lock(0, 0));
    CPPtr<TestDrawable> late = new TestDrawable(3, 3);
    CPPtr<CPIVBlock> c = Batch({late});
    // With no buffers, Append fails and the batch stays marked as not appended.
    EXPECT_FALSE(ring->Append(c.Get()));
    EXPECT_FALSE(c->appended);
    EXPECT_EQ(late->fills, 0);
}

TEST_F(RenderTest, StaticDrawablesAreGroupedByTheirBuffers)
{
    CPPtr<CPIVertexBuffer> ring = new CPIVertexBuffer(m_device);
    ASSERT_TRUE(ring->Create(false, 64, 64));
    ASSERT_TRUE(ring->Lock(0, 0));
    CPMeshBuffers m1, m2;
    // a and c share m1 and b uses m2. The expected order a, c, b shows static drawables grouped by
    // buffer rather than kept in submission order. d is an ordinary dynamic drawable.
    CPPtr<CPRenderable> a = new TestDrawable(0, 0, 1, &m1), b = new TestDrawable(0, 0, 1, &m2),
                      c = new TestDrawable(0, 0, 2, &m1), d = new TestDrawable(4, 6);
    CPPtr<CPIVBlock> batch = Batch({a, b, c});
    ASSERT_TRUE(ring->Append(batch.Get()));
    // Static drawables draw from their own buffers and take no room in the ring, so the dynamic
    // batch after them still starts at vertex 0.
    EXPECT_EQ(batch->indexCount, 0);
    EXPECT_EQ(batch->vertexCount, 0);
    EXPECT_EQ(batch->firstVertex, 0);
    std::vector<CPRenderable*> order;
    for (auto& s : batch->staticDrawables) order.push_back(s.Get());
    EXPECT_EQ(order, (std::vector<CPRenderable*>{a.Get(), c.Get(), b.Get()}));
    EXPECT_EQ(static_cast<TestDrawable*>(c.Get())->fills, 1);  // animated: played, writes nothing
    CPPtr<CPIVBlock> dynamic = Batch({d});
    ring->Append(dynamic.Get());
    EXPECT_EQ(dynamic->firstVertex, 0);
    ring->Unlock();
}

TEST(AnimationTest, FrameBuffersLoopByRemainderAndSurviveZeroLength)
{
    CPPtr<CPAnimation> anim = new CPAnimation();
    CPMeshBuffers frames[4];
    // Four frames of 0.5 s each over a duration of 2 s.
    for (int i = 0; i < 4; ++i) anim->frames.push_back({i, "f" + std::to_string(i), &frames[i], {}, {}});
    anim->frameCount = 4;
    anim->frameTime = 0.5f;
    anim->duration = 2.0f;
    struct Case {
        float t;
        int frame;
    };
    // Times wrap by the duration: 2.6 leaves 0.6, and 0.6 / 0.5 = 1.2 gives frame 1, while 1000001
    // leaves 1 and gives frame 2. Whole multiples of the duration (2.0, 4.0) give the last frame,
    // not frame 0. Negative and NaN times give frame 0.
    const Case cases[] = {{0.0f, 0}, {0.6f, 1}, {1.99f, 3}, {2.0f, 3}, {2.6f, 1}, {4.0f, 3},
                          {1000001.0f, 2}, {-3.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) EXPECT_EQ(anim->GetFrameBuffers(c.t), &frames[c.frame]) << c.t;
    // Even with a zero duration and frame time the lookup returns frame 0, and a list with no
    // frames gives nullptr.
    anim->duration = 0;
    anim->frameTime = 0;
    EXPECT_EQ(anim->GetFrameBuffers(5.0f), &frames[0]);
    anim->frames.clear();
    EXPECT_EQ(anim->GetFrameBuffers(1.0f), nullptr);
}

// --- Cameras ---------------------------------------------------------------------

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A 64 × 32 screen gives an aspect of 2, which the expected projections use.
        screenWidth = 64;
        screenHeight = 32;
        // A negative zoom gives a perspective projection; TearDown restores it so the other tests
        // start the same way.
        g_cameraZoom = -1.0f;
        camera = new CPPerspectiveCamera();
        camera->SetEye({0, 0, 0});
        camera->SetTarget({0, 0, 1});
        camera->SetUp({0, 1, 0});
        camera->SetFieldOfView(1.0f);
        camera->SetNear(1.0f);
        camera->SetFar(100.0f);
    }
    void TearDown() override { g_cameraZoom = -1.0f; }
    CPPtr<CPPerspectiveCamera> camera;
};

TEST_F(CameraTest, PlanesFaceIntoTheFrustum)
{
    camera->UpdateMatrices();
    EXPECT_TRUE(SameMatrix(camera->GetProjectionMatrix(), MatrixPerspectiveFovLH(1.0f, 2.0f, 1.0f, 100.0f)));
    for (int i = 0; i < 6; ++i) {
        const Plane& p = camera->GetPlane(i);
        // (0, 0, 50) lies inside the frustum, so a positive value for every plane shows that each
        // plane's normal points inward.
        EXPECT_GT(p.a * 0 + p.b * 0 + p.c * 50 + p.d, 0) << i;
    }
    const float inMin[3] = {-1, -1, 10}, inMax[3] = {1, 1, 11};
    EXPECT_TRUE(camera->IsBoxVisible(inMin, inMax));
    const float behindMin[3] = {-1, -1, -5}, behindMax[3] = {1, 1, -2};
    EXPECT_FALSE(camera->IsBoxVisible(behindMin, behindMax));
    const float farMin[3] = {-1, -1, 101}, farMax[3] = {1, 1, 102};
    EXPECT_FALSE(camera->IsBoxVisible(farMin, farMax));
}

TEST_F(CameraTest, ZoomAboveZeroProjectsOrthographicallyAndTouchingBoxesAreRejected)
{
    g_cameraZoom = 2.0f;
    camera->UpdateMatrices();
    // A zoom of 2 gives an orthographic view of 64 / 2 by 32 / 2 = 32 × 16 units, so its right
    // plane stands at x = 16.
    EXPECT_TRUE(SameMatrix(camera->GetProjectionMatrix(), MatrixOrthoLH(32, 16, 1, 100)));
    // The right plane stands at x = 16: a box reaching it from outside is
    // rejected, one straddling it is not.
    const float touchMin[3] = {16, -1, 10}, touchMax[3] = {20, 1, 11};
    EXPECT_FALSE(camera->IsBoxVisible(touchMin, touchMax));
    const float straddleMin[3] = {15, -1, 10}, straddleMax[3] = {20, 1, 11};
    EXPECT_TRUE(camera->IsBoxVisible(straddleMin, straddleMax));
    // Exactly 0 is perspective again, once the lens is rebuilt.
    g_cameraZoom = 0.0f;
    camera->UpdateMatrices();
    // Setting the zoom to 0 alone does not rebuild the projection. It stays orthographic until
    // SetFieldOfView makes UpdateMatrices build the lens again.
    EXPECT_TRUE(SameMatrix(camera->GetProjectionMatrix(), MatrixOrthoLH(32, 16, 1, 100)));
    camera->SetFieldOfView(1.0f);
    camera->UpdateMatrices();
    EXPECT_TRUE(SameMatrix(camera->GetProjectionMatrix(), MatrixPerspectiveFovLH(1.0f, 2.0f, 1.0f, 100.0f)));
}

TEST_F(CameraTest, OnlyWhatChangedIsRebuilt)
{
    camera->UpdateMatrices();
    const Matrix view = camera->GetViewMatrix();
    const Plane left = camera->GetPlane(CPPerspectiveCamera::Left);
    // Moved behind its back, the view matrix stays until a view setter runs.
    camera->SetFieldOfView(0.5f);
    camera->UpdateMatrices();
    EXPECT_TRUE(SameMatrix(camera->GetViewMatrix(), view));
    EXPECT_NE(camera->GetPlane(CPPerspectiveCamera::Left).a, left.a);
    const Plane narrowed = camera->GetPlane(CPPerspectiveCamera::Left);
    camera->UpdateMatrices();
    EXPECT_EQ(camera->GetPlane(CPPerspectiveCamera::Left).a, narrowed.a);
    camera->SetEye({0, 0, -5});
    camera->UpdateMatrices();
    // With the eye moved to z −5 and looking at the origin, the inverse view is just the
    // translation to the eye.
    EXPECT_TRUE(SameMatrix(camera->GetInverseView(), MatrixTranslation(0, 0, -5)));
}

}  // namespace
