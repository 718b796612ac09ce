#include <gtest/gtest.h>

#include <cmath>

#include "scene/CPSpotBatch.h"
#include "ParticlesFixture.h"

namespace {

using ParticleBatchTest = ParticlesFixture;

TEST_F(ParticleBatchTest, ParticlesMoveGrowAndDieTheUpdateAfterTheirLife)
{
    ParticleDesc desc = Desc("plain", 1);
    desc.position = {1, 2, 3};
    desc.velocity = {2, 0, 0};
    desc.acceleration = {0, 0, -10};
    desc.sizeChange = 1;
    m_manager->Spawn(desc);
    CPParticleBatch* batch = m_manager->FindBatch("plain");

    // The velocity first, then the position with the new velocity.
    Step(0.5f);
    const Particle& p = batch->GetParticles().at(0);
    EXPECT_FLOAT_EQ(p.velocity.z, -5);
    EXPECT_FLOAT_EQ(p.position.x, 2);
    EXPECT_FLOAT_EQ(p.position.z, 0.5f);
    EXPECT_FLOAT_EQ(p.age, 0.5f);

    // Size 1 growing 1 a second: stored 2 after a second, drawn with half
    // side 2 + 1 × age = 3.
    Step(0.25f);
    Step(0.25f);
    EXPECT_FLOAT_EQ(batch->GetParticles().at(0).size, 2);
    const std::vector<CPVertex> v = Vertices(batch);
    const Particle& q = batch->GetParticles().at(0);
    EXPECT_FLOAT_EQ(v[0].position.x, q.position.x - 3);
    EXPECT_FLOAT_EQ(v[2].position.y, q.position.y + 3);
    EXPECT_FLOAT_EQ(q.lastDrawnPosition.x, q.position.x);

    // Age 1 is not past the life of 1: still updated (moved) and drawn.
    Step(0.1f);
    ASSERT_EQ(batch->GetParticleCount(), 1u);
    EXPECT_GT(batch->GetParticles().at(0).age, 1);
    // Now past it: removed, and the batch leaves the live list.
    Step(0.1f);
    EXPECT_EQ(batch->GetParticleCount(), 0u);
    EXPECT_FALSE(batch->HoldsParticles());
    EXPECT_TRUE(m_manager->GetLiveBatches().empty());
}

TEST_F(ParticleBatchTest, ColoursFadeByAgeOrFollowTheKeys)
{
    struct Case {
        const char* batch;
        bool fade;
        float age;
        std::uint32_t colour;
    };
    const Case cases[] = {
        // trunc((2 − age) × 256 / 2) to its low byte.
        {"plain", true, 1, 128u << 24 | 0xffffff},
        {"plain", true, 0.5f, 192u << 24 | 0xffffff},
        {"plain", true, 0, 0x00ffffff},  // 256 wraps to 0 at birth
        {"plain", true, 2, 0x00ffffff},
        {"plain", true, 2.5f, 0x00ffffff},
        {"plain", false, 1, 0xffffffff},
        {"plain", false, 2.5f, 0xffffffff},
        {"mono", true, 1, 0x80808080},
        {"mono", false, 1.5f, 0xff404040},
        // Keys (1, 0, 0, 0), (0.5, 1, 0, 0), (0, 1, 1, 0): at 0.75 of the
        // life halfway between the second and the third.
        {"keyed", true, 1.5f, 0x3fff7f00},
        {"keyed", true, 0, 0xff000000},
        {"keyed", true, 2, 0x00ffff00},
        {"keyed", true, 3, 0x00ffff00},
        {"single", true, 1, 0x7fff7f00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.batch) + " at " + std::to_string(c.age));
        m_manager->Clear();
        m_manager->Spawn(Desc(c.batch, 2, c.fade));
        CPParticleBatch* batch = m_manager->FindBatch(c.batch);
        const_cast<Particle&>(batch->GetParticles().at(0)).age = c.age;
        const std::vector<CPVertex> v = Vertices(batch);
        for (const CPVertex& vertex : v) EXPECT_EQ(vertex.diffuse, c.colour);
    }
    // The key size replaces the particle's: 2 + (4 − 2) × 0.5 = 3 at 0.75.
    m_manager->Clear();
    m_manager->Spawn(Desc("keyed", 2));
    CPParticleBatch* keyed = m_manager->FindBatch("keyed");
    const_cast<Particle&>(keyed->GetParticles().at(0)).age = 1.5f;
    EXPECT_FLOAT_EQ(Vertices(keyed)[2].position.x, 3);
}

TEST_F(ParticleBatchTest, KeysOutsideZeroToOneGiveTheLowByteOfTheirTruncation)
{
    // Keys within 0 to 1 take a conversion without range tests; any other
    // key sends the whole batch through the tested one: the low byte of
    // the truncation, 0 for no number, saturated beyond 32 bits.
    CPPtr<CPParticleBatch> batch = new CPParticleBatch();
    batch->AddColorKey({2, -0.5f, 300, 0.25f, 1});
    batch->AddColorKey({1e8f, 1, 0, std::nanf(""), 2});
    struct Case {
        float age;
        std::uint32_t colour;
        float size;
    };
    const Case cases[] = {
        // 510, −127.5, 76500, 63.75.
        {0, 0xfe81d43f, 1},
        // Halfway: about 1.3e10 saturates to 0xff; 63.75; 38250; no number.
        {1, 0xff3f6a00, 1.5f},
        // The last key: 2.55e10, 255, 0, no number.
        {2, 0xffff0000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        batch->ClearParticles();
        Particle p;
        p.lifetime = 2;
        p.age = c.age;
        batch->AddParticle(p);
        const std::vector<CPVertex> v = Vertices(batch.Get());
        for (const CPVertex& vertex : v) EXPECT_EQ(vertex.diffuse, c.colour);
        EXPECT_FLOAT_EQ(v[2].position.x, c.size);
    }
}

TEST_F(ParticleBatchTest, QuadsFaceTheCameraAndRunThroughTheGridOnce)
{
    // A camera looking along +y from the north, up +z: in this left-handed
    // world its right is −x.
    CPPerspectiveCamera camera;
    camera.SetEye({0, -10, 0});
    camera.SetTarget({0, 0, 0});
    camera.SetUp({0, 0, 1});
    camera.SetFieldOfView(1);
    camera.SetNear(1);
    camera.SetFar(100);
    camera.UpdateMatrices();
    g_gameCamera = &camera;

    ParticleDesc desc = Desc("grid", 8);
    desc.position = {5, 6, 7};
    m_manager->Spawn(desc);
    CPParticleBatch* batch = m_manager->FindBatch("grid");
    std::vector<std::uint16_t> indices;
    std::vector<CPVertex> v = Vertices(batch, &indices, 40);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(v[k].position.x, 5 - corners[k][0], 1e-5);
        EXPECT_NEAR(v[k].position.y, 6, 1e-5);
        EXPECT_NEAR(v[k].position.z, 7 + corners[k][1], 1e-5);
    }
    EXPECT_EQ(indices, (std::vector<std::uint16_t>{40, 42, 41, 40, 43, 42}));

    // Eight cells over a life of 8 s: cell k at age k, row by row.
    struct Cell {
        float age;
        float u, v;
    };
    const Cell cells[] = {{0, 0, 0}, {1.5f, 0.25f, 0}, {3, 0.75f, 0}, {4, 0, 0.5f}, {7.9f, 0.75f, 0.5f}, {8.05f, 0, 0}};
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.age);
        const_cast<Particle&>(batch->GetParticles().at(0)).age = c.age;
        v = Vertices(batch);
        EXPECT_FLOAT_EQ(v[0].tu, c.u);
        EXPECT_FLOAT_EQ(v[0].tv, c.v);
        EXPECT_FLOAT_EQ(v[2].tu, c.u + 0.25f);
        EXPECT_FLOAT_EQ(v[2].tv, c.v + 0.5f);
    }
    // No lifetime: the first cell, and no undefined arithmetic.
    m_manager->Clear();
    m_manager->Spawn(Desc("grid", 0));
    v = Vertices(batch);
    EXPECT_FLOAT_EQ(v[0].tu, 0);
    EXPECT_FLOAT_EQ(v[0].tv, 0);
}

TEST_F(ParticleBatchTest, AChainedParticleIsSpawnedOnceAtHalfLifeWhereItsParentIs)
{
    ParticleDesc desc = Desc("plain", 1);
    desc.position = {10, 0, 0};
    desc.velocity = {1, 0, 0};
    desc.chained = std::make_unique<ParticleDesc>(Desc("mono", 1));
    desc.chained->position = {0, 0, 2};
    m_manager->Spawn(desc);
    CPParticleBatch* plain = m_manager->FindBatch("plain");
    CPParticleBatch* mono = m_manager->FindBatch("mono");

    // The age is tested before it grows: at the fifth update it is 0.5,
    // not past half of 1.
    for (int i = 0; i < 5; ++i) Step(0.125f);
    EXPECT_EQ(mono->GetParticleCount(), 0u);
    Step(0.125f);
    ASSERT_EQ(mono->GetParticleCount(), 1u);
    EXPECT_FLOAT_EQ(mono->GetParticles()[0].position.x, 10.75f);
    EXPECT_FLOAT_EQ(mono->GetParticles()[0].position.z, 2);
    EXPECT_FALSE(plain->GetParticles()[0].chained);
    Step(0.125f);
    EXPECT_EQ(mono->GetParticleCount(), 1u);

    // A chain into the parent's own batch lands at its end and is walked in
    // the same update.
    m_manager->Clear();
    desc.chained = std::make_unique<ParticleDesc>(Desc("plain", 0.5f));
    m_manager->Spawn(desc);
    for (int i = 0; i < 6; ++i) Step(0.125f);
    ASSERT_EQ(plain->GetParticleCount(), 2u);
    EXPECT_FLOAT_EQ(plain->GetParticles()[1].age, 0.125f);
}

TEST_F(ParticleBatchTest, SpotsLieFlatFadeAtTheEndAndVanishBeyondTheirDistance)
{
    CPParticleBatch* stain = m_manager->FindBatch("stain");
    ParticleDesc desc = Desc("stain", 10);
    desc.size = 2;
    desc.position = {100, 50, 33};
    desc.velocity = {3, 0, 1.5707963f};  // the last of four cells, turned a quarter
    m_manager->Spawn(desc);
    std::vector<std::uint16_t> indices;
    std::vector<CPVertex> v = Vertices(stain, &indices, 4);
    // (−2, −2) turned a quarter is (2, −2); every corner at height 0.5.
    EXPECT_NEAR(v[0].position.x, 102, 1e-5);
    EXPECT_NEAR(v[0].position.y, 48, 1e-5);
    for (const CPVertex& vertex : v) EXPECT_FLOAT_EQ(vertex.position.z, 0.5f);
    EXPECT_FLOAT_EQ(v[0].tu, 0.5f);
    EXPECT_FLOAT_EQ(v[0].tv, 0.5f);
    EXPECT_FLOAT_EQ(v[2].tu, 1);
    EXPECT_EQ(indices, (std::vector<std::uint16_t>{4, 5, 6, 4, 6, 7}));

    // Opaque white up to 60 % of the life, then to transparent black.
    struct Fade {
        float age;
        std::uint32_t colour;
    };
    const Fade fades[] = {{0, 0xffffffff}, {6, 0xffffffff}, {8, 128u << 24}, {9, 64u << 24}, {10, 0}, {12, 0}};
    for (const Fade& f : fades) {
        SCOPED_TRACE(f.age);
        const_cast<Particle&>(stain->GetParticles().at(0)).age = f.age;
        EXPECT_EQ(Vertices(stain)[1].diffuse, f.colour);
    }

    // Cells outside the grid are taken into it, both ways.
    m_manager->Clear();
    for (float cell : {-5.0f, 99.0f, 1e30f, NAN}) {
        desc.velocity = {cell, 0, 0};
        m_manager->Spawn(desc);
    }
    v = Vertices(stain);
    EXPECT_FLOAT_EQ(v[0].tu, 0);
    EXPECT_FLOAT_EQ(v[4].tu, 0.5f);
    EXPECT_FLOAT_EQ(v[4].tv, 0.5f);
    EXPECT_FLOAT_EQ(v[8].tv, 0.5f);
    EXPECT_FLOAT_EQ(v[12].tu, 0);

    // Measured from the camera's eye, bounds included.
    CPPerspectiveCamera camera;
    camera.SetEye({0, 0, 50});
    g_gameCamera = &camera;
    m_manager->Clear();
    desc.velocity = {0, 0, 0};
    for (float x : {160.0f, 161.0f, -160.0f, -160.5f}) {
        desc.position = {x, 0, 0};
        m_manager->Spawn(desc);
    }
    desc.position = {0, 160.01f, 0};
    m_manager->Spawn(desc);
    Step(0.1f);
    ASSERT_EQ(stain->GetParticleCount(), 2u);
    EXPECT_FLOAT_EQ(stain->GetParticles()[0].position.x, 160);
    EXPECT_FLOAT_EQ(stain->GetParticles()[1].position.x, -160);
    EXPECT_EQ(stain->GetVertexCount(), 8);
    // The quads went with their particles.
    v = Vertices(stain);
    EXPECT_NEAR(v[0].position.x, 158, 1e-4);
    EXPECT_NEAR(v[4].position.x, -162, 1e-4);

    // Spots ignore motion and age out like particles.
    camera.SetEye({0, 0, 0});
    for (int i = 0; i < 105; ++i) Step(0.1f);
    EXPECT_EQ(stain->GetParticleCount(), 0u);
    EXPECT_TRUE(m_manager->GetLiveBatches().empty());
}

}  // namespace
