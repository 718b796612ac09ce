#include "SoundFixture.h"

#include <algorithm>

#include "core/CPGlobalTimer.h"
#include "support/WaveOutput.h"

namespace {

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
    const std::size_t begin = regions.front().first, end = regions.back().second;
    // Levels of 50 ms windows in decibels below the loudest; frames run late
    // under load, so the checks follow the shape rather than the clock.
    const std::size_t window = r.At(0.05);
    std::vector<double> levels;
    for (std::size_t at = begin; at + window <= end; at += window) levels.push_back(r.Rms(2, at, at + window));
    ASSERT_GT(levels.size(), 40u);
    const double loudest = *std::max_element(levels.begin(), levels.end());
    for (double& level : levels) level = ToDecibels(std::max(level, 1e-9) / loudest);
    auto at = [&](std::size_t i) { return begin + i * window; };

    // Fading in: the start is far below full volume, the first track (300 Hz)
    // then reaches it.
    EXPECT_LT(levels[0], -20.0);
    const std::size_t full = std::find_if(levels.begin(), levels.end(), [](double l) { return l > -1.0; }) - levels.begin();
    ASSERT_LT(full, levels.size());
    EXPECT_NEAR(r.Frequency(at(full), at(full + 4)), 300.0, 5.0);
    // Fading out: from full volume down to silence by way of several
    // windows in between, not at a cut.
    std::size_t trough = full;
    while (trough < levels.size() && levels[trough] > -30.0) ++trough;
    ASSERT_LT(trough, levels.size());
    std::size_t lastFull = trough;
    while (levels[lastFull] < -1.0) --lastFull;
    EXPECT_GE(trough - lastFull, 4u);
    // The second track (600 Hz, 0.8 s long) plays at full volume to the end,
    // over longer than its own length: it loops.
    const std::size_t last = levels.size() - 2;
    EXPECT_NEAR(r.Frequency(at(last - 24), at(last - 18)), 600.0, 8.0);
    EXPECT_NEAR(r.Frequency(at(last - 6), at(last)), 600.0, 8.0);
    // (Windows that hold the gap of a restart are quieter: take the loudest.)
    EXPECT_GT(*std::max_element(levels.begin() + (last - 24), levels.begin() + (last - 18)), -1.5);
    EXPECT_GT(*std::max_element(levels.begin() + (last - 6), levels.begin() + last), -1.5);
}

}  // namespace
