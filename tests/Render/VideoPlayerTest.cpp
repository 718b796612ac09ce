#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CPSettings.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/Texture.h"
#include "platform/math/Matrix.h"
#include "platform/system/Clock.h"
#include "platform/video/VideoWriter.h"
#include "Render/CPAVIPlayer.h"
#include "Render/CPBaseCamera.h"
#include "Render/CPTexture.h"
#include "Render/CPTextureManager.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "FrameFixture.h"
#include "TestQuad.h"

using plat::Color;

namespace {

// Writes a video of solid frames, one colour per frame, at 10 frames a second.
void WriteSolidVideo(const std::string& path, int width, int height, const std::vector<Color>& frames,
                     bool sound = false)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    plat::VideoSource source;
    source.width = width;
    source.height = height;
    source.framesPerSecond = 10;
    source.frameCount = static_cast<int>(frames.size());
    source.drawFrame = [&](int n, std::uint32_t* pixels) {
        std::fill(pixels, pixels + width * height, frames[static_cast<std::size_t>(n)]);
    };
    if (sound) source.sound.assign(22050 * frames.size() / 10, 0);
    std::string detail;
    ASSERT_TRUE(plat::WriteVideo(path, source, detail)) << detail;
}

// The renderer, its material manager with the video player, a script
// manager with one interface script that collects what it is sent, and a
// clock the test moves.
class VideoPlayerTest : public FrameFixture {
protected:
    void SetUp() override
    {
        plat::SetTestClock(&m_now);
        screenBPP = 32;
        soundVolume = 1.0f;
        FrameFixture::SetUp();
        new CPScriptManager();
        m_listener = new CPLuaScript();
        m_listener->LoadSource("listener", "while true do Update() end");
        GetScriptManager()->AddScript(m_listener, {"interface"});
        ASSERT_TRUE(m_listener->Start());
        m_player = g_videoPlayer;
        ASSERT_TRUE(m_player);
    }
    void TearDown() override
    {
        m_listener = nullptr;
        delete GetScriptManager();
        FrameFixture::TearDown();
        plat::SetTestClock(nullptr);
        screenBPP = 32;
    }

    void At(double seconds)
    {
        m_now = static_cast<std::int64_t>(seconds * 1e6);
        m_player->Update();
    }
    int VideoEnds()
    {
        int ends = 0;
        while (m_listener->SetNextCommand())
            if (m_listener->GetCurrentCommand()->name == "video_end") ++ends;
        return ends;
    }
    // The "video" texture drawn over the whole screen; a pixel of that frame.
    Color Shown(int x, int y)
    {
        CPPtr<CPBaseCamera> camera = new CPBaseCamera();
        camera->SetViewMatrix(plat::MatrixOrthoOffCenterLH(0, 64, 64, 0, 0, 1));
        m_render->SetCamera(20, camera);
        m_block->AddDrawable(new TestQuad(Material(20, "textured.fx", {"video"}), 0, 0, 64, 64));
        m_render->Update();
        return Pixel(x, y);
    }

    std::int64_t m_now = 0;
    CPPtr<CPLuaScript> m_listener;
    CPAVIPlayer* m_player = nullptr;
};

TEST(VideoPlayerSizes, NextPowerOfTwoIsStrictlyGreaterAndVolumeFollowsTheRule)
{
    const std::int32_t cases[][2] = {{-5, 2}, {0, 2}, {1, 2}, {2, 4}, {3, 4}, {240, 256}, {256, 512}, {320, 512}};
    for (const auto& c : cases) EXPECT_EQ(CPAVIPlayer::NextPowerOfTwo(c[0]), c[1]) << c[0];
    EXPECT_EQ(CPAVIPlayer::VolumeToAttenuation(1.0f), 0);
    EXPECT_EQ(CPAVIPlayer::VolumeToAttenuation(0.5f), -437);
    EXPECT_EQ(CPAVIPlayer::VolumeToAttenuation(0.25f), -2214);
    EXPECT_EQ(CPAVIPlayer::VolumeToAttenuation(0.0f), -7000);
}

TEST_F(VideoPlayerTest, FramesShowInTurnByTheirTimesAndTheEndIsSentOnce)
{
    // Two frames of each colour, a tenth of a second each.
    WriteSolidVideo("Data/Video/rgb.avi", 64, 48, {kRed, kRed, kGreen, kGreen, kBlue, kBlue}, true);
    ASSERT_EQ(m_player->OpenVideo("RGB.AVI"), S_OK);
    EXPECT_EQ(m_player->GetTextureWidth(), 128);
    EXPECT_EQ(m_player->GetTextureHeight(), 64);
    CPTexture* entry = g_textureManager->FindTexture("video");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->GetTexture(), m_player->GetTexture());
    EXPECT_EQ(entry->GetName(), "VIDEO");

    m_player->SetPriority(400);
    ASSERT_TRUE(m_kernel->AddTask(CPPtr<CPTask>(m_player)));
    EXPECT_TRUE(m_player->IsPlaying());
    // The frame fills the texture's top left: screen x 16 is texel 32 of
    // 128, y 16 texel 16 of 64; x 48 is beyond the frame's 64 texels.
    At(0.0);
    EXPECT_PRED3(ColorNear, Shown(16, 16), kRed, 12);
    EXPECT_PRED3(ColorNear, Shown(48, 16), 0xff000000u, 0);
    At(0.15);
    EXPECT_PRED3(ColorNear, Shown(16, 16), kRed, 12);
    At(0.25);
    EXPECT_PRED3(ColorNear, Shown(16, 16), kGreen, 12);
    // A long frame skips what it missed and shows the newest due frame.
    At(0.55);
    EXPECT_PRED3(ColorNear, Shown(16, 16), kBlue, 12);
    EXPECT_EQ(VideoEnds(), 0);

    // The last frame is shown until 0.6; the update after that ends it.
    At(0.59);
    EXPECT_EQ(VideoEnds(), 0);
    At(0.61);
    EXPECT_EQ(VideoEnds(), 1);
    EXPECT_FALSE(m_player->IsPlaying());
    At(2.0);
    EXPECT_EQ(VideoEnds(), 0);
    EXPECT_PRED3(ColorNear, Shown(16, 16), kBlue, 12);

    // Played again while still in the kernel: the same texture is reused
    // and the video runs from its start.
    plat::Texture* texture = m_player->GetTexture();
    ASSERT_EQ(m_player->OpenVideo("rgb.avi"), S_OK);
    EXPECT_EQ(m_player->GetTexture(), texture);
    m_player->Start();
    At(2.0);
    EXPECT_PRED3(ColorNear, Shown(16, 16), kRed, 12);
    m_player->Stop();
    EXPECT_FALSE(m_player->IsPlaying());
}

TEST_F(VideoPlayerTest, AnotherSizeGetsANewTextureAndTheEntryFollowsIt)
{
    WriteSolidVideo("Data/Video/small.avi", 64, 48, {kRed});
    WriteSolidVideo("Data/Video/wide.avi", 320, 240, {kGreen});
    ASSERT_EQ(m_player->OpenVideo("small.avi"), S_OK);
    ASSERT_EQ(m_player->OpenVideo("wide.avi"), S_OK);
    EXPECT_EQ(m_player->GetTextureWidth(), 512);
    EXPECT_EQ(m_player->GetTextureHeight(), 256);
    EXPECT_EQ(g_textureManager->FindTexture("video")->GetTexture(), m_player->GetTexture());

    // A failed open after the texture was made keeps the entry on a live
    // texture (the old one, not a released one).
    EXPECT_EQ(m_player->OpenVideo("missing.avi"), E_FAIL);
    EXPECT_EQ(g_textureManager->FindTexture("video")->GetTexture(), m_player->GetTexture());

    // 16-bit screens take 5-6-5 textures, and a new one for the change.
    screenBPP = 16;
    ASSERT_EQ(m_player->OpenVideo("wide.avi"), S_OK);
    ASSERT_TRUE(m_player->GetTexture());
    EXPECT_EQ(m_player->GetTexture()->GetFormat(), plat::FmtR5G6B5);
    EXPECT_EQ(g_textureManager->FindTexture("video")->GetTexture(), m_player->GetTexture());
    m_player->SetPriority(400);
    ASSERT_TRUE(m_kernel->AddTask(CPPtr<CPTask>(m_player)));
    At(0.0);
    EXPECT_PRED3(ColorNear, Shown(8, 8), kGreen, 12);
    m_player->Stop();
}

TEST_F(VideoPlayerTest, AVideoThatCannotBeOpenedEndsAtOnce)
{
    // Missing, not a video, and a video whose frames are wider than any
    // texture the player makes.
    m_dir.Write("Data/Video/text.avi", std::string("RIFF not a video at all"));
    WriteSolidVideo("Data/Video/huge.avi", 4100, 16, {kRed});
    for (const char* name : {"missing.avi", "text.avi", "huge.avi"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(m_player->OpenVideo(name), E_FAIL);
        EXPECT_FALSE(m_player->IsPrepared());
        m_player->SetPriority(400);
        ASSERT_TRUE(m_kernel->AddTask(CPPtr<CPTask>(m_player)));
        EXPECT_FALSE(m_player->IsPlaying());
        At(0.0);
        EXPECT_EQ(VideoEnds(), 1);
        At(0.1);
        EXPECT_EQ(VideoEnds(), 0);
        m_player->Stop();
    }
}

}  // namespace
