// The demo jeep and test ground as the game loads them: read by the model
// loader, driven through the physics task, drawn on real OpenGL.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Render/CPPerspectiveCamera.h"
#include "Render/CPRenderBlock.h"
#include "Render/CPVertex.h"
#include "Render/RenderFixture.h"
#include "core/CPGlobalTimer.h"
#include "core/CPRandom.h"
#include "game/CPCar.h"
#include "game/CPGameObject.h"
#include "game/CPPhysicData.h"
#include "game/CPPhysics.h"
#include "platform/math/Matrix.h"
#include "platform/physics/PhysicsBody.h"
#include "scene/CPDrawable.h"
#include "scene/CPModelLoader.h"
#include "scene/CPParticleBatch.h"
#include "scene/CPParticlesManager.h"
#include "scene/CPRenderObject.h"
#include "support/ScratchDir.h"

namespace {

// The jeep's body rests where its four springs of 500 carry its weight:
// sensors from 0.2 above the origin, 2.5 long, gravity 25.8, mass 10.
constexpr float kRestHeight = 2.5f - 0.2f - 25.8f * 10.0f / 2000.0f;

// Where a vertical line through (x, y) meets a triangle list: the height
// and the triangle's upward normal.
struct GroundPoint {
    float height;
    plat::Vec3 normal;
};

class GroundOracle {
public:
    // The part's own vertices, its owner at the origin.
    explicit GroundOracle(CPRenderObject& part) : m_vertices(part.GetLocalVertices()), m_indices(part.GetIndices()) {}

    std::optional<GroundPoint> At(float x, float y) const
    {
        std::optional<GroundPoint> best;
        for (std::size_t i = 0; i + 2 < m_indices.size(); i += 3) {
            const plat::Vec3 a = m_vertices[m_indices[i]].position, b = m_vertices[m_indices[i + 1]].position,
                             c = m_vertices[m_indices[i + 2]].position;
            const float d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
            if (std::fabs(d) < 1e-9f) continue;
            const float u = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / d;
            const float v = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / d;
            const float w = 1 - u - v;
            if (u < -1e-5f || v < -1e-5f || w < -1e-5f) continue;
            const float h = u * a.z + v * b.z + w * c.z;
            if (best && best->height >= h) continue;
            plat::Vec3 n = plat::Vec3Normalize(plat::Vec3Cross(b - a, c - a));
            if (n.z < 0) n = n * -1.0f;
            best = GroundPoint{h, n};
        }
        return best;
    }

private:
    std::vector<CPVertex> m_vertices;
    std::vector<std::uint16_t> m_indices;
};

class JeepOnGroundTest : public RenderFixture {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory_symlink(std::string(VEXMOOR_GAME_DIR) + "/Data", m_dir.Path() + "/Data");
        g_frameCounter = 0;
        RenderFixture::SetUp();
        m_block = m_render->GetRenderBlock();
        ASSERT_TRUE(m_block);
        m_render->Update();
        new CPModelLoader();
        physics = new CPPhysics();
        g_frameTime = 1.0f / 60.0f;
        PSRand(20);
    }
    void TearDown() override
    {
        physics->DestroyWorld();
        jeep = nullptr;
        ground = nullptr;
        physics = nullptr;
        particles = nullptr;
        m_block = nullptr;
        CPManagedObject::CollectGarbage();
        delete g_modelLoader;
        RenderFixture::TearDown();
        g_frameTime = 0;
        g_frameCounter = 0;
    }

    // The ground as the level's mesh, then the jeep as the level loader
    // sets up the player's vehicle.
    void LoadScene(const Vector3& start, const Vector3& groundAt = {0, 0, 0})
    {
        g_modelLoader->LoadModel(ground, "testground.rdf", 20);
        ASSERT_TRUE(ground);
        ASSERT_TRUE(ground->GetDrawable());
        ground->SetPosition(groundAt);
        ground->UpdateTransform();
        physics->AddLevelMesh(ground->GetDrawable());
        physics->CreateWorld();
        ASSERT_TRUE(physics->GetSimulator());

        g_modelLoader->LoadModel(jeep, "jeep.rdf", 20);
        ASSERT_TRUE(jeep);
        ASSERT_TRUE(jeep->GetPhysicData());
        jeep->SetPosition(start);
        jeep->UpdateTransform();
        physics->AddObject(jeep);
        physics->AddBody(jeep, true);
        physics->AttachCar(jeep);
        ASSERT_TRUE(jeep->GetCar());
        jeep->GetPhysicData()->SetCollisionId(2);
        physics->SetPlayer(jeep.Get());
    }

    void Drive(float throttle, float steering, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            physics->SetCarControls(jeep, throttle, steering);
            physics->Update();
            if (particles) particles->Update();
        }
    }

    // Every pixel of the back buffer after one frame of the objects, seen
    // from straight above the point.
    std::vector<plat::Color> DrawFrom(const plat::Vec3& above, const std::vector<CPGameObject*>& objects)
    {
        m_block->Clear();
        for (CPGameObject* object : objects) m_block->AddObject(object);
        m_camera->SetEye(above + plat::Vec3{0, 0, 25});
        m_camera->SetTarget(above);
        m_camera->UpdateMatrices();
        m_render->Update();
        std::vector<plat::Color> pixels;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) pixels.push_back(ReadTargetPixel(m_device, x, y));
        return pixels;
    }

    void MakeCamera()
    {
        m_camera = new CPPerspectiveCamera();
        m_camera->SetUp({0, 1, 0});
        m_camera->SetFieldOfView(0.8f);
        m_camera->SetNear(1);
        m_camera->SetFar(200);
        m_render->SetCamera(20, m_camera);
    }

    ScratchDir m_dir;
    CPPtr<CPRenderBlock> m_block;
    CPPtr<CPPerspectiveCamera> m_camera;
    CPPtr<CPPhysics> physics;
    CPPtr<CPParticlesManager> particles;
    CPPtr<CPGameObject> ground;
    CPPtr<CPGameObject> jeep;
};

TEST_F(JeepOnGroundTest, StandsOnTheGroundAtItsBodyAfterTwentySecondsOfDriving)
{
    LoadScene({0, 0, kRestHeight + 0.3f});
    auto* part = dynamic_cast<CPRenderObject*>(ground->GetDrawable());
    ASSERT_TRUE(part);
    GroundOracle oracle(*part);

    // Settle, then twenty seconds of throttle and steering, then let it
    // come to rest where it is.
    Drive(0, 0, 60);
    const struct {
        float throttle, steering, seconds;
    } legs[] = {{20, 0, 4}, {20, 0.4f, 4}, {20, 0, 3}, {20, -0.4f, 4}, {-20, 0, 2}, {0.4f, 0.2f, 3}};
    float total = 0, farthest = 0;
    for (const auto& leg : legs) {
        for (int i = 0; i < static_cast<int>(leg.seconds * 60); ++i) {
            Drive(leg.throttle, leg.steering, 1);
            const Vector3& p = jeep->GetPosition();
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            ASSERT_LT(std::fabs(p.x), 95.0f);
            ASSERT_LT(std::fabs(p.y), 95.0f);
            ASSERT_GT(jeep->GetWorldMatrix().m[2][2], 0.7f);
            farthest = std::max(farthest, std::hypot(p.x, p.y));
        }
        total += leg.seconds;
    }
    EXPECT_EQ(total, 20.0f);
    EXPECT_GT(farthest, 30.0f);  // off the flat start, onto the hills
    Drive(0, 0, 180);

    // The body: finite, upright, its rest height above the ground under it,
    // measured along the ground's normal.
    const Vector3 p = jeep->GetPosition();
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    const plat::Matrix& world = jeep->GetWorldMatrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) ASSERT_TRUE(std::isfinite(world.m[r][c]));
    const std::optional<GroundPoint> under = oracle.At(p.x, p.y);
    ASSERT_TRUE(under) << p.x << ", " << p.y;
    const float height = (p.z - under->height) * under->normal.z;
    RecordProperty("body height", std::to_string(height));
    EXPECT_NEAR(height, kRestHeight, 0.03f * kRestHeight) << "at " << p.x << ", " << p.y;
    const plat::Vec3 up{world.m[2][0], world.m[2][1], world.m[2][2]};
    EXPECT_GT(plat::Vec3Dot(up, under->normal), 0.99f);
    EXPECT_LT(plat::Vec3Length(jeep->GetPhysicData()->rigidBody->GetVelocity()), 0.05f);
    // The object follows its body.
    const plat::Vec3 bodyAt = jeep->GetPhysicData()->rigidBody->GetPosition();
    EXPECT_NEAR(bodyAt.x, p.x, 1e-4f);
    EXPECT_NEAR(bodyAt.y, p.y, 1e-4f);
    EXPECT_NEAR(bodyAt.z, p.z, 1e-4f);

    // The frame: what the jeep adds to the ground's picture lies round the
    // projection of its body's middle.
    MakeCamera();
    const plat::Vec3 at{p.x, p.y, p.z};
    const std::vector<plat::Color> bare = DrawFrom(at, {ground.Get()});
    const std::vector<plat::Color> withCar = DrawFrom(at, {ground.Get(), jeep.Get()});
    float sumX = 0, sumY = 0;
    int count = 0;
    int minX = 64, maxX = -1, minY = 64, maxY = -1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            if (bare[y * 64 + x] == withCar[y * 64 + x]) continue;
            sumX += x + 0.5f;
            sumY += y + 0.5f;
            ++count;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    ASSERT_GT(count, 30);
    const plat::Vec3 middle = plat::Vec3TransformCoord({0, 0, -1.3f}, world);
    const plat::Vec3 ndc = plat::Vec3TransformCoord(middle, m_camera->GetViewProjection());
    const float px = (ndc.x + 1) * 32, py = (1 - ndc.y) * 32;
    RecordProperty("car pixels", count);
    EXPECT_NEAR(sumX / count, px, 2.5f) << minX << ".." << maxX;
    EXPECT_NEAR(sumY / count, py, 2.5f) << minY << ".." << maxY;
    // The jeep, 2 × 4 units, is seen whole and nothing beyond it changed.
    EXPECT_LT(count, 64 * 64 / 4);
    EXPECT_LE(minX, px);
    EXPECT_GE(maxX, px);
    EXPECT_LE(minY, py);
    EXPECT_GE(maxY, py);
}

TEST_F(JeepOnGroundTest, AGroundPlacedAboveTheOriginCarriesTheCarThere)
{
    // The terrain takes the part once at its owner's place, whether or not
    // the part was drawn (and so moved into the world) before.
    for (const bool drawnFirst : {false, true}) {
        SCOPED_TRACE(drawnFirst);
        g_modelLoader->LoadModel(ground, "testground.rdf", 20);
        ASSERT_TRUE(ground);
        ground->SetPosition({0, 0, 5});
        ground->UpdateTransform();
        if (drawnFirst) {
            std::vector<CPVertex> v(static_cast<std::size_t>(ground->GetDrawable()->GetVertexCount()));
            std::vector<std::uint16_t> i(static_cast<std::size_t>(ground->GetDrawable()->GetIndexCount()));
            ground->GetDrawable()->Fill(v.data(), i.data(), 0);
        }
        physics->AddLevelMesh(ground->GetDrawable());
        physics->CreateWorld();
        g_modelLoader->LoadModel(jeep, "jeep.rdf", 20);
        ASSERT_TRUE(jeep);
        jeep->SetPosition({0, 0, 5 + kRestHeight + 0.3f});
        jeep->UpdateTransform();
        physics->AddObject(jeep);
        physics->AddBody(jeep, true);
        physics->AttachCar(jeep);
        Drive(0, 0, 180);
        EXPECT_NEAR(jeep->GetPosition().z, 5 + kRestHeight, 0.02f * kRestHeight);
        physics->DestroyWorld();
        jeep = nullptr;
        ground = nullptr;
        CPManagedObject::CollectGarbage();
    }
}

TEST_F(JeepOnGroundTest, AMovingCarThrowsDustAndAParkedOneDoesNot)
{
    particles = new CPParticlesManager();
    ASSERT_TRUE(particles->Start());
    ASSERT_TRUE(particles->FindBatch("pil"));
    LoadScene({0, 0, kRestHeight});

    auto dust = [&] {
        CPParticleBatch* batch = particles->FindBatch("pil");
        return batch ? batch->GetParticleCount() : std::size_t{0};
    };
    Drive(0, 0, 180);
    EXPECT_EQ(dust(), 0u);
    EXPECT_EQ(jeep->GetCar()->GetDustSpawned(), 0u);

    Drive(20, 0, 120);
    const std::size_t moving = dust();
    EXPECT_GT(moving, 0u);
    EXPECT_GT(jeep->GetCar()->GetDustSpawned(), 0u);

    // Parked again: what was thrown dies away within its 1.5 s, and no more.
    Drive(0, 0, 300);
    EXPECT_EQ(dust(), 0u);
}

}  // namespace
