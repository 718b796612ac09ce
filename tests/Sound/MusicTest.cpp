#include "SoundFixture.h"

#include "core/CPGlobalTimer.h"

namespace {

const bool kWave = UseWaveOutput();

class MusicTest : public SoundFolderTest {
protected:
    void SetUp() override
    {
        SoundFolderTest::SetUp();
        Music("low.wav", MakeToneWav(300, 3.0, 22050, 2));
        Music("high.wav", MakeToneWav(600, 0.8, 22050, 2));
        music = new CPMusic();
        music->SetVolume(1.0f);
    }

    void TearDown() override
    {
        music = nullptr;
        CPManagedObject::CollectGarbage();
        g_frameTime = 0.0f;
        SoundFolderTest::TearDown();
    }

    void Frames(int count, float frameTime)
    {
        g_frameTime = frameTime;
        for (int i = 0; i < count; ++i) music->Update();
    }

    CPPtr<CPMusic> music;
};

TEST_F(MusicTest, PublishesItselfAndKeepsTheDefaultPriority)
{
    EXPECT_EQ(g_music, music.Get());
    EXPECT_EQ(music->GetPriority(), 5000);
    EXPECT_EQ(music->GetKind(), 3);
    EXPECT_TRUE(music->Start());
    EXPECT_FALSE(music->IsRunning());
}

TEST_F(MusicTest, TheFirstTrackOpensAtOnceAndFadesIn)
{
    music->PlayMusic("low.wav", true);
    EXPECT_TRUE(music->IsOpen());
    EXPECT_EQ(music->GetCurrentTrack(), "low.wav");
    EXPECT_TRUE(music->IsFadingIn());
    // A frame of half a second still steps the fade by a tenth.
    Frames(1, 0.5f);
    EXPECT_FLOAT_EQ(music->GetFadeLevel(), 0.1f);
    Frames(9, 0.5f);
    EXPECT_FLOAT_EQ(music->GetFadeLevel(), 1.0f);
    EXPECT_FALSE(music->IsFadingIn());
}

TEST_F(MusicTest, ANewRequestFadesOutThenOpensThePendingTrackLooping)
{
    music->PlayMusic("low.wav", false);
    Frames(10, 0.1f);
    music->PlayMusic("high.wav", false);
    EXPECT_TRUE(music->IsFadingOut());
    Frames(5, 0.1f);
    // A newer request during the fade-out replaces the pending track and
    // starts the fade-out again from full.
    music->PlayMusic("none.wav", false);
    music->PlayMusic("high.wav", false);
    EXPECT_FLOAT_EQ(music->GetFadeLevel(), 1.0f);
    Frames(9, 0.1f);
    EXPECT_EQ(music->GetCurrentTrack(), "low.wav");
    Frames(2, 0.1f);
    EXPECT_EQ(music->GetCurrentTrack(), "high.wav");
    EXPECT_TRUE(music->IsFadingIn());
    EXPECT_TRUE(music->IsOpen());
}

TEST_F(MusicTest, ARequestDuringTheFadeInEndsItInThatFrame)
{
    music->PlayMusic("low.wav", true);
    Frames(3, 0.1f);
    music->PlayMusic("high.wav", true);
    Frames(1, 0.1f);
    EXPECT_FALSE(music->IsFadingIn());
    EXPECT_TRUE(music->IsFadingOut());
    EXPECT_FLOAT_EQ(music->GetFadeLevel(), 1.0f);
}

TEST_F(MusicTest, AMissingTrackPlaysNothingAndTheNextRequestFadesOut)
{
    music->PlayMusic("absent.ogg", true);
    EXPECT_FALSE(music->IsOpen());
    EXPECT_EQ(music->GetStream(), nullptr);
    Frames(20, 0.1f);
    music->PlayMusic("low.wav", true);
    EXPECT_TRUE(music->IsFadingOut());
}

TEST_F(MusicTest, FadesInAndCrossFadesToALoopingTrack)
{
    // Frames of 50 ms at real time: each fade lasts a second.
    auto frames = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 20); ++i) {
            Frames(1, 0.05f);
            Sleep(0.05);
        }
    };
    // As in the game, the audio manager holds the output open throughout.
    auto* audio = new CNAudio();
    audio->Init(nullptr);
    music->PlayMusic("low.wav", true);
    frames(1.5);
    music->PlayMusic("high.wav", true);
    frames(3.5);
    music->Close();
    music = nullptr;
    delete audio;
    CPManagedObject::CollectGarbage();

    Recording r;
    ASSERT_TRUE(ReadWaveOutput(r));
    auto regions = r.Regions(0.0005, 0.3);
    ASSERT_FALSE(regions.empty());
    const std::size_t t0 = regions.front().first;
    auto rms = [&](double from, double to) { return r.Rms(2, t0 + r.At(from), t0 + r.At(to)); };
    auto hz = [&](double from, double to) { return r.Frequency(t0 + r.At(from), t0 + r.At(to)); };
    const double full = rms(1.1, 1.4);
    EXPECT_NEAR(hz(1.1, 1.4), 300.0, 5.0);
    // Fading in: the first tenth of a second is far below full volume.
    EXPECT_LT(ToDecibels(rms(0.0, 0.1) / full), -20.0);
    // Fading out: late in the fade the first track is far below full too.
    EXPECT_LT(ToDecibels(rms(2.25, 2.4) / full), -15.0);
    // The second track fades in and plays on past its own length.
    EXPECT_LT(ToDecibels(rms(2.55, 2.65) / full), -15.0);
    EXPECT_NEAR(hz(3.8, 4.1), 600.0, 8.0);
    EXPECT_NEAR(hz(4.5, 4.8), 600.0, 8.0);
    EXPECT_NEAR(ToDecibels(rms(4.5, 4.8) / full), 0.0, 1.0);
}

}  // namespace
