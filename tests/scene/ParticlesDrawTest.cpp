#include <gtest/gtest.h>

#include "core/CPGlobalTimer.h"
#include "platform/math/Matrix.h"
#include "Render/CPBaseCamera.h"
#include "Render/FrameFixture.h"
#include "scene/CPParticlesManager.h"

namespace {

using plat::Color;

constexpr Color kTan = 0xffc86432;

// The renderer of the render tests with a particles manager on a particle
// kind and a stain kind drawn through the game's own particle effects.
class ParticlesDrawTest : public FrameFixture {
protected:
    void SetUp() override
    {
        m_dir.Write("Data/Effects/particle_blend.fx", SourceFile("data/Effects/particle_blend.fx"));
        m_dir.Write("Data/Effects/spot.fx", SourceFile("data/Effects/spot.fx"));
        m_dir.Write("Data/particles.dat", "puff red.tga particle_blend.fx 1 1 1 0 0\n");
        m_dir.Write("Data/spots.dat", "stain tan.tga spot.fx 1 1 1 0 0\n");
        m_dir.Write("Data/particlesystems.dat", "");
        m_dir.Write("Data/flames.dat", "");
        FrameFixture::SetUp();
        m_manager = new CPParticlesManager();
        ASSERT_TRUE(m_manager->Start());
        // Pixel space for the stains' layer 20 and the particles' 22 after it.
        CPPtr<CPBaseCamera> camera = new CPBaseCamera();
        camera->SetViewMatrix(plat::MatrixOrthoOffCenterLH(0, 64, 64, 0, 0, 1));
        m_render->SetCamera(20, camera);
    }
    void TearDown() override
    {
        m_manager = nullptr;
        CPManagedObject::CollectGarbage();
        FrameFixture::TearDown();
        g_frameTime = 0;
    }

    void Frame(float dt)
    {
        g_frameTime = dt;
        m_manager->Update();
        m_render->Update();
    }

    CPPtr<CPParticlesManager> m_manager;
};

TEST_F(ParticlesDrawTest, ParticlesAndSpotsAreDrawnWhileTheyLive)
{
    ParticleDesc puff;
    puff.batchName = "puff";
    puff.position = {16, 16, 0.5f};
    puff.velocity = {16, 0, 0};
    puff.size = 4;
    puff.lifetime = 1;
    m_manager->Spawn(puff);
    ParticleDesc stain = puff;
    stain.batchName = "stain";
    stain.position = {48, 48, 0};
    stain.velocity = {};
    m_manager->Spawn(stain);

    Frame(0.25f);  // the puff moves 4 pixels right
    EXPECT_EQ(m_render->GetDrawCalls(), 2);
    EXPECT_EQ(Pixel(21, 16), kRed);
    EXPECT_EQ(Pixel(14, 16), kBlack);
    EXPECT_EQ(Pixel(48, 48), kTan);
    EXPECT_EQ(Pixel(48, 16), kBlack);
    EXPECT_EQ(Pixel(32, 40), kBlack);

    // One batch of several particles, one draw.
    for (float y : {32.0f, 40.0f}) {
        puff.position = {8, y, 0.5f};
        m_manager->Spawn(puff);
    }
    Frame(0.25f);
    EXPECT_EQ(m_render->GetDrawCalls(), 2);
    EXPECT_EQ(Pixel(25, 16), kRed);
    EXPECT_EQ(Pixel(12, 32), kRed);
    EXPECT_EQ(Pixel(12, 40), kRed);

    // Past their lives nothing is drawn.
    for (int i = 0; i < 6; ++i) Frame(0.25f);
    EXPECT_EQ(m_render->GetDrawCalls(), 0);
    EXPECT_EQ(Pixel(48, 48), kBlack);
    EXPECT_TRUE(m_manager->GetLiveBatches().empty());
}

}  // namespace
