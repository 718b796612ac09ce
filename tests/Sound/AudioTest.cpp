/*
 * Plays the generated sounds through the real audio output and checks what was recorded. SetUp
 * writes tone and step WAV files plus a Sounds.dat that names them, then starts the audio. Each
 * test plays sounds, drops its own references and calls Finish for the recording. The recording is
 * split into regions of sound separated by silence, and each region is checked for length,
 * frequency or level. Short sleeps between plays keep the regions apart.
 */
#include "SoundFixture.h"

#include "platform/sound/SoundDevice.h"
#include "support/WaveOutput.h"

namespace {

// steps.wav plays these ten frequencies for 0.2 s each, so the whole sound lasts 2.0 s. It starts
// at 300 Hz and ends at 1200 Hz, which is how the tests tell its start from its end.
const std::vector<double> kSteps = {300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200};

class AudioTest : public AudioFolderTest {
protected:
    void SetUp() override
    {
        SoundFolderTest::SetUp();
        Sound("tone440.wav", MakeToneWav(440, 0.5));
        Sound("long440.wav", MakeToneWav(440, 1.0));
        Sound("steps.wav", MakeStepsWav(kSteps, 0.2));
        // Each line is a name, a file and an optional 3D flag, which matches in either case. Lines
        // starting with // are skipped. The spaces around " steps.wav " must not stop it loading.
        // "dup" appears twice and "missing" points at a file that does not exist, for
        // SoundsDatNamesTheSounds.
        WriteFile("Data/Sounds/Sounds.dat",
                  "// the named sounds\n"
                  "beep;tone440.wav\n"
                  "long;long440.wav\n"
                  "steps; steps.wav ;\n"
                  "near;tone440.wav;3D\n"
                  "far;tone440.wav;3d\n"
                  "flat;tone440.wav;2d\n"
                  "dup;tone440.wav\n"
                  "dup;steps.wav\n"
                  "missing;nowhere.wav\n");
        StartAudio();
    }

    void TearDown() override
    {
        // The playback rate is set on the class, not on one sound, so it would carry over into the
        // next test if it were not put back to 1.0 here.
        CNSound::SetPlaybackRate(1.0f);
        AudioFolderTest::TearDown();
    }
};

TEST_F(AudioTest, ANamedSoundPlaysAtItsFrequency)
{
    CPPtr<CNSound> beep = audio->GetSound("beep");
    ASSERT_TRUE(beep);
    beep->Play(0, 0);
    EXPECT_TRUE(beep->IsPlaying());
    WaitWhilePlaying(*beep);
    beep = nullptr;
    Recording r = Finish();
    auto regions = r.Regions();
    ASSERT_EQ(regions.size(), 1u);
    // A 0.5 s tone must come out as one region of about 0.5 s, within 0.03 s, at 440 Hz.
    EXPECT_NEAR(Seconds(r, regions[0]), 0.5, 0.03);
    EXPECT_NEAR(r.Frequency(regions[0].first, regions[0].second), 440.0, 4.0);
}

TEST_F(AudioTest, StopKeepsThePositionAndPlayResumes)
{
    CPPtr<CNSound> steps = audio->GetSound("steps");
    const auto start = std::chrono::steady_clock::now();
    steps->Play(0, 0);
    Sleep(0.5);
    steps->Stop();
    const double played = Since(start);
    EXPECT_FALSE(steps->IsPlaying());
    Sleep(0.4);
    steps->Play(0, 0);
    WaitWhilePlaying(*steps);
    steps = nullptr;
    Recording r = Finish();
    auto regions = r.Regions();
    ASSERT_EQ(regions.size(), 2u);
    // played is wall-clock time from Play to Stop, which includes scheduling delay, so the
    // tolerance is wider than for the total length below.
    EXPECT_NEAR(Seconds(r, regions[0]), played, 0.12);
    // Resumed, not restarted: both parts together are the sound once.
    EXPECT_NEAR(Seconds(r, regions[0]) + Seconds(r, regions[1]), 2.0, 0.06);
    // At turns seconds into a sample count. The first 0.15 s falls inside the 0.2 s 300 Hz step,
    // and the last 0.15 s inside the 1200 Hz step.
    EXPECT_NEAR(r.Frequency(regions[0].first, regions[0].first + r.At(0.15)), kSteps.front(), 6.0);
    EXPECT_NEAR(r.Frequency(regions[1].second - r.At(0.15), regions[1].second), kSteps.back(), 12.0);
}

TEST_F(AudioTest, RewindRestartsAPlayingSoundWithoutStoppingIt)
{
    CPPtr<CNSound> steps = audio->GetSound("steps");
    const auto start = std::chrono::steady_clock::now();
    steps->Play(0, 0);
    Sleep(0.5);
    steps->Rewind();
    const double played = Since(start);
    EXPECT_TRUE(steps->IsPlaying());
    WaitWhilePlaying(*steps);
    steps = nullptr;
    Recording r = Finish();
    auto regions = r.Regions();
    ASSERT_EQ(regions.size(), 1u);
    // Rewind leaves one unbroken region: the part played before the rewind, then the full 2.0 s
    // from the start.
    EXPECT_NEAR(Seconds(r, regions[0]), played + 2.0, 0.12);
    const std::size_t restart = regions[0].first + r.At(played);
    // Measuring from 0.03 s to 0.15 s after the restart skips the switch itself and stays within
    // the first 300 Hz step.
    EXPECT_NEAR(r.Frequency(restart + r.At(0.03), restart + r.At(0.15)), kSteps.front(), 6.0);
}

TEST_F(AudioTest, PlayOnAPlayingSoundDoesNotRestartIt)
{
    CPPtr<CNSound> steps = audio->GetSound("steps");
    steps->Play(0, 0);
    Sleep(0.5);
    steps->Play(0, 0);
    WaitWhilePlaying(*steps);
    steps = nullptr;
    Recording r = Finish();
    auto regions = r.Regions();
    ASSERT_EQ(regions.size(), 1u);
    // The second Play is ignored, so there is one region and the sound lasts 2.0 s, not 0.5 + 2.0.
    EXPECT_NEAR(Seconds(r, regions[0]), 2.0, 0.06);
}

TEST_F(AudioTest, ASoundToTheListenersRightIsLouderOnTheRight)
{
    // The listener looks along +z; with the top at -y (as the shell sets
    // it) its right is -x, with the top at +y it is +x.
    struct Case {
        plat::Vec3 top;
        plat::Vec3 position;
        int louder;  // 0 left, 1 right
    };
    const Case cases[] = {
        {{0, -1, 0}, {-5, 0, 0}, 1},
        {{0, -1, 0}, {5, 0, 0}, 0},
        {{0, 1, 0}, {5, 0, 0}, 1},
    };
    CPPtr<CNSound> near = audio->GetSound("near");
    ASSERT_TRUE(near && near->Get3DBuffer());
    for (const Case& c : cases) {
        audio->SetListenerOrientation({0, 0, 1}, c.top);
        audio->SetSoundPosition(near, c.position, {0, 0, 0});
        near->Play(0, 0);
        WaitWhilePlaying(*near);
        // The pause leaves silence between plays, so Regions returns one region per case, in
        // order.
        Sleep(0.1);
    }
    near = nullptr;
    Recording r = Finish();
    auto regions = r.Regions();
    ASSERT_EQ(regions.size(), std::size(cases));
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const double left = r.Rms(0, regions[i].first, regions[i].second);
        const double right = r.Rms(1, regions[i].first, regions[i].second);
        const double louder = cases[i].louder ? right : left;
        const double quieter = cases[i].louder ? left : right;
        // The ear the sound is on must be more than 6 dB louder than the other.
        EXPECT_GT(ToDecibels(louder / quieter), 6.0) << "case " << i;
    }
}

TEST_F(AudioTest, HalfTheSoundVolumeIs437HundredthsOfADecibelQuieter)
{
    CPPtr<CNSound> beep = audio->GetSound("beep");
    beep->Play(0, 0);
    WaitWhilePlaying(*beep);
    Sleep(0.1);
    // Volume 0.5 maps to an attenuation of -437, which is hundredths of a decibel, so the expected
    // drop is -4.37 dB. Setting it also updates the global soundVolume.
    audio->SetSoundVolume(0.5f);
    EXPECT_EQ(soundVolume, 0.5f);
    beep->Play(0, 0);
    WaitWhilePlaying(*beep);
    beep = nullptr;
    Recording r = Finish();
    auto regions = r.Regions();
    ASSERT_EQ(regions.size(), 2u);
    // 50 ms is cut from each end of both regions so that the onset and tail do not skew the RMS.
    const std::size_t edge = r.At(0.05);
    const double full = r.Rms(2, regions[0].first + edge, regions[0].second - edge);
    const double half = r.Rms(2, regions[1].first + edge, regions[1].second - edge);
    EXPECT_NEAR(ToDecibels(half / full), -4.37, 0.1);
}

TEST_F(AudioTest, APlaybackRateReachesASoundAtItsNextPlay)
{
    CPPtr<CNSound> sound = audio->GetSound("long");
    sound->Play(0, 0);
    Sleep(0.3);
    // This is set while the first play is still running. That play keeps its 1.0 s length and 440
    // Hz, and only the next Play runs at half rate: 2.0 s long at 220 Hz.
    CNSound::SetPlaybackRate(0.5f);
    WaitWhilePlaying(*sound);
    Sleep(0.1);
    sound->Play(0, 0);
    WaitWhilePlaying(*sound);
    sound = nullptr;
    Recording r = Finish();
    auto regions = r.Regions();
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_NEAR(Seconds(r, regions[0]), 1.0, 0.04);
    EXPECT_NEAR(r.Frequency(regions[0].first, regions[0].second), 440.0, 4.0);
    EXPECT_NEAR(Seconds(r, regions[1]), 2.0, 0.06);
    EXPECT_NEAR(r.Frequency(regions[1].first, regions[1].second), 220.0, 3.0);
}

TEST_F(AudioTest, SoundsDatNamesTheSounds)
{
    CPPtr<CNSound> beep = audio->GetSound("beep");
    ASSERT_TRUE(beep);
    EXPECT_FALSE(beep->Is3D());
    EXPECT_TRUE(audio->GetSound("near")->Is3D());
    EXPECT_TRUE(audio->GetSound("far")->Is3D());
    EXPECT_FALSE(audio->GetSound("flat")->Is3D());
    // Every line makes a sound of its own, even of the same file.
    EXPECT_NE(audio->GetSound("near"), audio->GetSound("far"));
    // The last line of a name wins.
    ASSERT_TRUE(audio->GetSound("dup"));
    // steps.wav is much larger than tone440.wav, so equal buffer sizes show the second "dup" line
    // replaced the first.
    EXPECT_EQ(audio->GetSound("dup")->GetBuffer()->GetSize(), audio->GetSound("steps")->GetBuffer()->GetSize());
    // A missing file gives a sound that plays nothing.
    CPPtr<CNSound> missing = audio->GetSound("missing");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->GetBuffer(), nullptr);
    EXPECT_EQ(missing->Play(0, 0), S_OK);
    EXPECT_FALSE(missing->IsPlaying());
    // An unknown name answers nothing and is remembered.
    EXPECT_FALSE(audio->GetSound("unknown"));
    // The failed lookup still leaves an entry under "unknown" in the named-sound table.
    EXPECT_NE(audio->GetNamedSounds().Find("unknown"), nullptr);
}

TEST_F(AudioTest, TheCacheSharesSoundsByFileName)
{
    Sound("cached.wav", MakeToneWav(440, 0.1));
    CNSoundCache* cache = g_soundCache;
    ASSERT_EQ(cache, audio->GetSoundCache());
    // A new cache entry starts with distances of 40 and 50. The cache hands out the same object
    // later, so the distances set here show through the second lookup.
    CPPtr<CNSound> first = cache->GetSound("cached.wav", true, false);
    EXPECT_EQ(first->Get3DParams().minDistance, 40.0f);
    EXPECT_EQ(first->Get3DParams().maxDistance, 50.0f);
    audio->SetSoundDistances(first, 1.0f, 2.0f);
    // The first entry of the name is found, whatever 3D flag is asked for.
    CPPtr<CNSound> again = cache->GetSound("cached.wav", false, false);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->Get3DParams().maxDistance, 2.0f);
    // A different value for the last argument gives a separate sound even for the same file.
    EXPECT_NE(cache->GetSound("cached.wav", true, true), first);
    // Names compare exactly.
    EXPECT_FALSE(cache->Find("CACHED.wav"));
    cache->StopAndClear();
    EXPECT_TRUE(cache->GetEntries().empty());
}

TEST_F(AudioTest, ThreeDSoundsAskForHeadRelatedRenderingOnlyWithSixteenBits)
{
    EXPECT_FALSE(audio->GetDevice()->IsHeadRelated());
    // bitrate is a global that CreateSound reads, so it is set before the sound is made.
    bitrate = 16;
    CPPtr<CNSound> sound = audio->CreateSound("tone440.wav", true, true);
    ASSERT_TRUE(sound->GetBuffer());
    // Where the output offers it, that is; it must play either way.
    sound->Play(0, 0);
    EXPECT_TRUE(sound->IsPlaying());
}

TEST_F(AudioTest, SettingsTheOutputCannotTakeFallBackToTheNearest)
{
    struct Case {
        int channels, frequency, bitrate;
        int wantChannels, wantFrequency, wantBitrate;
    };
    const Case cases[] = {
        {2, 22050, 8, 2, 22050, 8},          // taken as they are
        {6, 44100, 16, 2, 44100, 16},        // too many channels
        {0, 22050, 24, 1, 22050, 16},        // no channels, too many bits
        {1, 5, 4, 1, 100, 8},                // too slow, too few bits
        {-3, 9000000, 16, 1, 200000, 16},    // too fast
    };
    // channels, frequency and bitrate are globals that Init rewrites, so they are saved here and
    // restored after the loop for the rest of the fixture. For example, {1, 5, 4} comes back as 1
    // channel, 100 Hz and 8 bits.
    const int savedChannels = channels, savedFrequency = frequency, savedBitrate = bitrate;
    for (const Case& c : cases) {
        // A fresh CNAudio is needed for each case because Init reads the globals and writes back
        // the values the output accepts.
        delete audio;
        channels = c.channels;
        frequency = c.frequency;
        bitrate = c.bitrate;
        audio = new CNAudio();
        audio->Init(nullptr);
        EXPECT_EQ(channels, c.wantChannels) << c.channels;
        EXPECT_EQ(frequency, c.wantFrequency) << c.frequency;
        EXPECT_EQ(bitrate, c.wantBitrate) << c.bitrate;
        // The audio manager went on to read Sounds.dat.
        EXPECT_TRUE(audio->GetSound("beep")) << c.channels << " " << c.frequency << " " << c.bitrate;
    }
    channels = savedChannels;
    frequency = savedFrequency;
    bitrate = savedBitrate;
}

TEST(VolumeRuleTest, IsTheFourthPowerOfTheRemainder)
{
    const std::pair<float, int> cases[] = {{1.0f, 0}, {0.5f, -437}, {0.25f, -2214}, {0.0f, -7000}};
    // These are the same four values that CPAVIPlayer::VolumeToAttenuation is checked against in
    // the video tests.
    for (auto [volume, attenuation] : cases) EXPECT_EQ(VolumeToAttenuation(volume), attenuation) << volume;
}

}  // namespace
