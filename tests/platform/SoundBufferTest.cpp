/*
 * Creates sound buffers on a plat::SoundDevice and checks playback, position, status, parameter
 * validation and muting while the window lacks focus, partly by analysing what was captured from
 * the audio output. SetUp creates the device and sets its primary format to 16-bit stereo at 22050
 * Hz. MakeBuffer copies the samples of a fixture WAV into a new buffer that always has volume and
 * frequency control. Playback tests wait by polling the playing status, then release the buffer
 * and, through Finish, the device before reading the recording and measuring its sounding regions.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <SDL.h>

#include "platform/sound/SoundDevice.h"
#include "platform/system/Window.h"
#include "support/SoundCapture.h"
#include "support/WaveOutput.h"

namespace {

// The arguments are taken as channels, bits, rate and passed to MakePcmFormat as channels, rate,
// bits.
plat::WaveFormat Pcm(int channels, int bits, int rate)
{
    return plat::MakePcmFormat(channels, rate, bits);
}

class SoundBufferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int result = 0;
        device = plat::SoundDevice::Create(result);
        ASSERT_TRUE(device) << plat::SoundResultName(result);
        ASSERT_EQ(device->SetPrimaryFormat(Pcm(2, 16, 22050)), plat::SoundOk);
    }

    // A buffer filled with the samples of a WAV made by the fixtures.
    std::unique_ptr<plat::SoundBuffer> MakeBuffer(const std::vector<std::uint8_t>& wav, std::uint32_t flags)
    {
        // Fields are read at fixed offsets of the canonical 44-byte WAV header. The fmt chunk body
        // starts at byte 20, with the channel count at offset 2, the low three bytes of the sample
        // rate at 4 to 6, and bits per sample at 14. Samples start at byte 44.
        const std::uint8_t* fmt = wav.data() + 20;
        plat::WaveFormat f = Pcm(fmt[2], fmt[14], fmt[4] | fmt[5] << 8 | fmt[6] << 16);
        plat::SoundBufferDesc desc;
        desc.flags = flags | plat::BufferCtrlFrequency | plat::BufferCtrlVolume;
        // The buffer is exactly the size of the sample data after the header.
        desc.bufferBytes = static_cast<std::uint32_t>(wav.size() - 44);
        desc.format = &f;
        std::unique_ptr<plat::SoundBuffer> buffer;
        EXPECT_EQ(device->CreateSoundBuffer(desc, buffer), plat::SoundOk);
        if (!buffer) return nullptr;
        void* data = nullptr;
        std::uint32_t bytes = 0;
        // Locks the whole buffer, and the copy uses the byte count the lock returned.
        EXPECT_EQ(buffer->Lock(0, desc.bufferBytes, &data, &bytes), plat::SoundOk);
        std::memcpy(data, wav.data() + 44, bytes);
        EXPECT_EQ(buffer->Unlock(), plat::SoundOk);
        return buffer;
    }

    bool IsPlaying(plat::SoundBuffer& buffer)
    {
        std::uint32_t status = 0;
        buffer.GetStatus(status);
        // Only the playing bit is tested, so a looping buffer also counts as playing.
        return status & plat::StatusPlaying;
    }

    Recording Finish()
    {
        // Releasing the device first ends its output before the recording is read.
        device.reset();
        Recording r;
        EXPECT_TRUE(ReadWaveOutput(r));
        return r;
    }

    std::unique_ptr<plat::SoundDevice> device;
};

TEST_F(SoundBufferTest, PlaysAToneAtItsFrequency)
{
    auto buffer = MakeBuffer(MakeToneWav(440, 0.5), 0);
    ASSERT_TRUE(buffer);
    buffer->Play(0, 0);
    while (IsPlaying(*buffer)) Sleep(0.01);
    buffer.reset();
    Recording r = Finish();
    auto regions = r.Regions();
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_NEAR(r.Frequency(regions[0].first, regions[0].second), 440.0, 4.0);
    // The one region must be the 0.5 s tone within 30 ms.
    EXPECT_NEAR(static_cast<double>(regions[0].second - regions[0].first) / r.rate, 0.5, 0.03);
}


TEST_F(SoundBufferTest, StopKeepsThePositionAndPlayResumesFromIt)
{
    auto buffer = MakeBuffer(MakeToneWav(440, 2.0), 0);
    ASSERT_TRUE(buffer);
    buffer->Play(0, 0);
    Sleep(0.2);
    buffer->Stop();
    EXPECT_FALSE(IsPlaying(*buffer));
    std::uint32_t stopped = 0, later = 0;
    buffer->GetCurrentPosition(stopped);
    EXPECT_GT(stopped, 0u);
    Sleep(0.1);
    buffer->GetCurrentPosition(later);
    // A stopped buffer's position does not move.
    EXPECT_EQ(later, stopped);
    buffer->Play(0, 0);
    EXPECT_TRUE(IsPlaying(*buffer));
    buffer->GetCurrentPosition(later);
    // Play resumes from the stopped position rather than from 0.
    EXPECT_GE(later, stopped);
}

TEST_F(SoundBufferTest, RewindMovesAPlayingBufferWithoutStoppingIt)
{
    auto buffer = MakeBuffer(MakeToneWav(440, 2.0), 0);
    ASSERT_TRUE(buffer);
    buffer->Play(0, 0);
    Sleep(0.3);
    std::uint32_t before = 0, after = 0;
    buffer->GetCurrentPosition(before);
    buffer->SetCurrentPosition(0);
    buffer->GetCurrentPosition(after);
    EXPECT_TRUE(IsPlaying(*buffer));
    // Rewinding while playing moves the position back without ending playback.
    EXPECT_LT(after, before);
}

TEST_F(SoundBufferTest, PlayOnAPlayingBufferDoesNotRestartIt)
{
    auto buffer = MakeBuffer(MakeToneWav(440, 2.0), 0);
    ASSERT_TRUE(buffer);
    buffer->Play(0, 0);
    Sleep(0.3);
    std::uint32_t before = 0, after = 0;
    buffer->GetCurrentPosition(before);
    buffer->Play(0, plat::PlayLooping);
    buffer->GetCurrentPosition(after);
    // The position only advanced, so the second Play did not restart the buffer, yet its looping
    // flag was taken up in the status.
    EXPECT_GE(after, before);
    std::uint32_t status = 0;
    buffer->GetStatus(status);
    EXPECT_EQ(status, plat::StatusPlaying | plat::StatusLooping);
}

TEST_F(SoundBufferTest, ABufferThatPlayedToItsEndStartsAgainFromTheBeginning)
{
    auto buffer = MakeBuffer(MakeToneWav(440, 0.2), 0);
    ASSERT_TRUE(buffer);
    buffer->Play(0, 0);
    while (IsPlaying(*buffer)) Sleep(0.01);
    buffer->Play(0, 0);
    // A buffer that reached its end starts over on Play instead of staying at its end.
    EXPECT_TRUE(IsPlaying(*buffer));
    while (IsPlaying(*buffer)) Sleep(0.01);
    buffer.reset();
    Recording r = Finish();
    auto regions = r.Regions();
    double total = 0;
    for (auto& [begin, end] : regions) total += static_cast<double>(end - begin) / r.rate;
    // The buffer plays twice for 0.2 s each. The durations are summed because the gap between the
    // plays may or may not split the recording into two regions.
    EXPECT_NEAR(total, 0.4, 0.04);
}

TEST_F(SoundBufferTest, RefusesWhatItCannotPlay)
{
    struct Case {
        const char* what;
        plat::WaveFormat format;
        std::uint32_t flags;
        std::uint32_t bytes;
    };
    plat::WaveFormat floatFormat = Pcm(1, 16, 22050);
    floatFormat.formatTag = 3;
    plat::WaveFormat badAlign = Pcm(2, 16, 22050);
    badAlign.blockAlign = 3;
    // Apart from the empty and oversized cases, each byte count is a whole number of blocks of its
    // format, so only the property named in the case is at fault. For example, 999 suits 24-bit
    // mono at 3 bytes per frame, and 1200 suits three 16-bit channels at 6.
    const Case cases[] = {
        {"not PCM", floatFormat, 0, 1000},
        {"24 bits", Pcm(1, 24, 22050), 0, 999},
        {"three channels", Pcm(3, 16, 22050), 0, 1200},
        {"stereo 3D", Pcm(2, 16, 22050), plat::BufferCtrl3D, 1000},
        {"block align", badAlign, 0, 999},
        {"rate too low", Pcm(1, 16, 50), 0, 1000},
        {"rate too high", Pcm(1, 16, 400000), 0, 1000},
        {"empty", Pcm(1, 16, 22050), 0, 0},
        {"oversized", Pcm(1, 16, 22050), 0, plat::BufferBytesMax + 2},
    };
    for (const Case& c : cases) {
        plat::SoundBufferDesc desc;
        desc.flags = c.flags;
        desc.bufferBytes = c.bytes;
        desc.format = &c.format;
        std::unique_ptr<plat::SoundBuffer> buffer;
        EXPECT_NE(device->CreateSoundBuffer(desc, buffer), plat::SoundOk) << c.what;
        // A refused creation must also leave the output pointer empty.
        EXPECT_FALSE(buffer) << c.what;
    }
}

TEST_F(SoundBufferTest, ControlsCheckTheirRangesAndCapabilities)
{
    auto buffer = MakeBuffer(MakeToneWav(440, 0.1), 0);
    ASSERT_TRUE(buffer);
    // Volume is in hundredths of a decibel, so 1 and −10001, just outside 0 and −10000, are
    // rejected.
    EXPECT_EQ(buffer->SetVolume(1), plat::SoundInvalidParam);
    EXPECT_EQ(buffer->SetVolume(-10001), plat::SoundInvalidParam);
    EXPECT_EQ(buffer->SetVolume(-437), plat::SoundOk);
    // 50 Hz is refused, while 11025 is accepted and reads back unchanged.
    EXPECT_EQ(buffer->SetFrequency(50), plat::SoundInvalidParam);
    EXPECT_EQ(buffer->SetFrequency(11025), plat::SoundOk);
    std::uint32_t frequency = 0;
    buffer->GetFrequency(frequency);
    EXPECT_EQ(frequency, 11025u);
    plat::Sound3DParams params;
    // MakeBuffer never sets BufferCtrl3D, so the 3D parameters and the 3D interface are
    // unavailable.
    EXPECT_EQ(buffer->GetAllParameters(params), plat::SoundControlUnavailable);
    EXPECT_EQ(buffer->Query3D(), nullptr);

    plat::WaveFormat f = Pcm(1, 8, 11025);
    plat::SoundBufferDesc desc;
    desc.bufferBytes = 100;
    desc.format = &f;
    std::unique_ptr<plat::SoundBuffer> plain;
    // Without the control flags that MakeBuffer adds, volume and frequency changes report the
    // control as unavailable rather than the value as invalid.
    ASSERT_EQ(device->CreateSoundBuffer(desc, plain), plat::SoundOk);
    EXPECT_EQ(plain->SetVolume(0), plat::SoundControlUnavailable);
    EXPECT_EQ(plain->SetFrequency(11025), plat::SoundControlUnavailable);
}

TEST_F(SoundBufferTest, BuffersAreSilentWhileTheWindowHasNoFocus)
{
    plat::Window* window = plat::Window::Create("focus", 64, 64, true);
    // The test is skipped, not failed, where no window can be created.
    if (!window) GTEST_SKIP() << "no window";
    ASSERT_EQ(device->SetCooperativeLevel(window), plat::SoundOk);
    auto focus = [&](bool gained) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        event.window.windowID = SDL_GetWindowID(window->GetNative());
        SDL_PushEvent(&event);
        // The event is flushed right after it is pushed, leaving the queue empty, so only code
        // that sees events as they are pushed can react to the focus change.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    };
    auto buffer = MakeBuffer(MakeToneWav(440, 0.4), 0);
    ASSERT_TRUE(buffer);
    focus(false);
    // Played while unfocused, the buffer still runs to its end, but nothing should be heard.
    buffer->Play(0, 0);
    while (IsPlaying(*buffer)) Sleep(0.01);
    focus(true);
    // The pause separates the regained focus from the next play.
    Sleep(0.1);
    buffer->Play(0, 0);
    while (IsPlaying(*buffer)) Sleep(0.01);
    buffer.reset();
    Recording r = Finish();
    plat::Window::ShutdownSystem();
    auto regions = r.Regions();
    ASSERT_EQ(regions.size(), 1u);
    // Only the focused play is heard, as a single region of 0.4 s.
    EXPECT_NEAR(static_cast<double>(regions[0].second - regions[0].first) / r.rate, 0.4, 0.03);
}

}  // namespace
