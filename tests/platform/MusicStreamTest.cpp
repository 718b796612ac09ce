/*
 * Plays short tone WAV files, written to the test's temporary directory, through plat::MusicStream
 * and checks what was captured from the audio output. Open reports failure through its result code
 * and detail text. After Run, the stream posts MusicComplete at the end of the track, which
 * WaitForEvent polls for. A Stop, SetPosition(0) and Run sequence plays the track again. The
 * stream is released before the captured output is read, and each play shows up as a separate
 * sounding region.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/sound/MusicStream.h"
#include "support/SoundCapture.h"
#include "support/WaveOutput.h"

namespace {

std::string TrackPath(const char* name, double frequency, double seconds)
{
    const std::string path = testing::TempDir() + name;
    WriteFile(path, MakeToneWav(frequency, seconds, 22050, 2));
    return path;
}

bool WaitForEvent(plat::MusicStream& stream, double timeoutSeconds)
{
    plat::MusicStream::Event event;
    // Polls every 10 ms. The count adds nominal sleep time, so the real wait can exceed
    // timeoutSeconds. The first event taken decides the result, and any event other than
    // MusicComplete returns false at once.
    for (double waited = 0; waited < timeoutSeconds; waited += 0.01) {
        if (stream.GetEvent(event)) return event == plat::MusicStream::MusicComplete;
        Sleep(0.01);
    }
    return false;
}

TEST(MusicStreamTest, AMissingOrGarbledFileDoesNotOpen)
{
    const std::string garbled = testing::TempDir() + "garbled.wav";
    WriteFile(garbled, std::string("RIFF\x10\0\0\0WAVEfmt \xff\xff\xff\xff", 20));
    // Both a path that cannot exist and a file with unusable contents must fail with a non-OK
    // result and a non-empty detail.
    for (const std::string& path : {std::string("/nonexistent/track.wav"), garbled}) {
        int result = 0;
        std::string detail;
        EXPECT_FALSE(plat::MusicStream::Open(path, result, detail)) << path;
        EXPECT_NE(result, plat::SoundOk);
        EXPECT_FALSE(detail.empty());
    }
}

TEST(MusicStreamTest, PlaysToTheEndPostsCompleteAndReplaysAfterRewinding)
{
    int result = 0;
    std::string detail;
    auto stream = plat::MusicStream::Open(TrackPath("tone.wav", 330, 0.4), result, detail);
    ASSERT_TRUE(stream) << detail;
    plat::MusicStream::State state;
    stream->GetState(state);
    EXPECT_EQ(state, plat::MusicStream::MusicStopped);
    ASSERT_EQ(stream->Run(), plat::SoundOk);
    ASSERT_TRUE(WaitForEvent(*stream, 5.0));
    // As a media graph does, the stream stays running after its end.
    stream->GetState(state);
    EXPECT_EQ(state, plat::MusicStream::MusicRunning);
    stream->Stop();
    stream->GetState(state);
    EXPECT_EQ(state, plat::MusicStream::MusicStopped);
    // The pause leaves silence between the two plays, so the recording splits into two regions.
    Sleep(0.3);
    ASSERT_EQ(stream->SetPosition(0), plat::SoundOk);
    stream->Run();
    ASSERT_TRUE(WaitForEvent(*stream, 5.0));
    stream.reset();

    Recording r;
    ASSERT_TRUE(ReadWaveOutput(r));
    auto regions = r.Regions();
    ASSERT_EQ(regions.size(), 2u);
    for (auto& [begin, end] : regions) {
        // Each region must last the 0.4 s of the track within 10 percent and carry its 330 Hz
        // tone.
        EXPECT_NEAR(static_cast<double>(end - begin) / r.rate, 0.4, 0.04);
        EXPECT_NEAR(r.Frequency(begin, end), 330.0, 4.0);
    }
}

TEST(MusicStreamTest, VolumeIsInHundredthsOfADecibel)
{
    int result = 0;
    std::string detail;
    auto stream = plat::MusicStream::Open(TrackPath("quiet.wav", 330, 0.3), result, detail);
    ASSERT_TRUE(stream) << detail;
    // Volume is at most 0, so a positive value is rejected.
    EXPECT_EQ(stream->SetVolume(1), plat::SoundInvalidParam);
    // −600 hundredths is −6 dB, applied to the first play only. The second play runs at 0.
    ASSERT_EQ(stream->SetVolume(-600), plat::SoundOk);
    stream->Run();
    ASSERT_TRUE(WaitForEvent(*stream, 5.0));
    stream->SetVolume(0);
    stream->Stop();
    Sleep(0.2);
    stream->SetPosition(0);
    stream->Run();
    ASSERT_TRUE(WaitForEvent(*stream, 5.0));
    stream.reset();

    Recording r;
    ASSERT_TRUE(ReadWaveOutput(r));
    auto regions = r.Regions(0.01, 0.05);
    ASSERT_EQ(regions.size(), 2u);
    // Trimming rate / 20 samples (50 ms) from each end keeps onset and release out of the level
    // comparison.
    const double quiet = r.Rms(2, regions[0].first + r.rate / 20, regions[0].second - r.rate / 20);
    const double loud = r.Rms(2, regions[1].first + r.rate / 20, regions[1].second - r.rate / 20);
    EXPECT_NEAR(ToDecibels(quiet / loud), -6.0, 0.3);
}

}  // namespace
