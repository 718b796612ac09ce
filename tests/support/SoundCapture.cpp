/*
 * Builds PCM WAV inputs for sound tests and reads back what the sound library mixed, so that it
 * can be measured. UseWaveOutput writes a per-process config naming WaveOutputPath and sets
 * environment variables that point the library's wave driver at it. ReadWaveOutput later parses
 * that file with RiffFile, deletes it, and fills a Recording with left and right samples scaled to
 * -1..1. At, Rms, Frequency and Regions then turn frame ranges into loudness, pitch and sounding
 * stretches, and Regions is built on Rms.
 */
#include "support/SoundCapture.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/codec/RiffFile.h"

namespace {

std::vector<std::uint8_t> MakeWav(const std::vector<double>& mono, int rate, int channels, int bits)
{
    std::vector<std::uint8_t> data;
    for (double v : mono) {
        for (int c = 0; c < channels; ++c) {
            if (bits == 8) {
                // 8-bit PCM is unsigned around 128: v = 0.5 gives lround(191.5) = 192, and every
                // channel of a frame gets the same value.
                data.push_back(static_cast<std::uint8_t>(std::lround(128 + 127 * v)));
            } else {
                // The cast goes through int16 so that negative samples become two's-complement
                // bytes, written low byte first: v = -0.5 gives -16384, which is 0xC000, written
                // as 0x00, 0xC0.
                const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(32767 * v)));
                data.push_back(static_cast<std::uint8_t>(sample));
                data.push_back(static_cast<std::uint8_t>(sample >> 8));
            }
        }
    }
    return plat::MakeWaveFile(plat::MakePcmFormat(channels, rate, bits), data);
}

}  // namespace

std::string WaveOutputPath()
{
    // The process id keeps concurrently running test programs from writing to the same file.
    return "/tmp/vexmoor-sound-" + std::to_string(getpid()) + ".wav";
}

bool UseWaveOutput()
{
    const std::string conf = "/tmp/vexmoor-sound-" + std::to_string(getpid()) + ".conf";
    WriteFile(conf, "[general]\nchannels = stereo\nsample-type = int16\nhrtf = false\n"
                    "[wave]\nfile = " + WaveOutputPath() + "\n");
    // The overwrite flag is 1 here, while main's later setenv of the null driver uses 0, so the
    // wave driver chosen from a static initialiser stays in force.
    setenv("ALSOFT_CONF", conf.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    return true;
}

bool ReadWaveOutput(Recording& recording)
{
    plat::RiffFile file;
    std::ifstream in(WaveOutputPath(), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file is removed as soon as its bytes are in memory, even when parsing then fails, so
    // runs leave nothing behind.
    std::remove(WaveOutputPath().c_str());
    if (bytes.empty() || !file.OpenMemory(std::move(bytes))) return false;
    plat::RiffChunk riff;
    riff.formType = plat::MakeFourCC('W', 'A', 'V', 'E');
    if (!file.Descend(riff, nullptr, plat::RiffFile::FindRiff)) return false;
    plat::RiffChunk fmt;
    fmt.id = plat::MakeFourCC('f', 'm', 't', ' ');
    std::uint8_t f[16];
    // The first 16 bytes of "fmt " are little-endian: channels at offset 2, rate at 4 and bits per
    // sample at 14.
    if (!file.Descend(fmt, &riff, plat::RiffFile::FindChunk) || file.Read(f, 16) != 16) return false;
    const int channels = f[2] | f[3] << 8;
    const int bits = f[14] | f[15] << 8;
    // The rate is stored before the format check, so it is set even when false is returned.
    recording.rate = static_cast<int>(f[4] | f[5] << 8 | f[6] << 16 | static_cast<std::uint32_t>(f[7]) << 24);
    if (channels != 2 || bits != 16) return false;
    file.Ascend(fmt);
    plat::RiffChunk data;
    data.id = plat::MakeFourCC('d', 'a', 't', 'a');
    if (!file.Descend(data, &riff, plat::RiffFile::FindChunk)) return false;
    // Space is sized from the bytes left after the data chunk's start; if Read returns fewer
    // bytes, the resize trims the vector to them.
    std::vector<std::int16_t> samples((file.GetFileSize() - file.Tell()) / 2);
    samples.resize(file.Read(samples.data(), static_cast<std::uint32_t>(samples.size() * 2)) / 2);
    recording.left.clear();
    recording.right.clear();
    // Samples are interleaved L, R; an unpaired last sample is dropped.
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        recording.left.push_back(samples[i] / 32768.0f);
        recording.right.push_back(samples[i + 1] / 32768.0f);
    }
    return true;
}

std::size_t Recording::At(double seconds) const
{
    // For example, 0.5 s at 44100 Hz is frame 22050; negative times give 0 and times past the end
    // give Frames().
    const double frame = seconds * rate;
    if (frame <= 0) return 0;
    return std::min(Frames(), static_cast<std::size_t>(frame));
}

double Recording::Rms(int channel, std::size_t begin, std::size_t end) const
{
    end = std::min(end, Frames());
    if (begin >= end) return 0.0;
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i) {
        const double l = left[i], r = right[i];
        // Channel 2 averages the two squares, so two equal channels give the same RMS as one of
        // them.
        sum += channel == 0 ? l * l : channel == 1 ? r * r : (l * l + r * r) / 2;
    }
    return std::sqrt(sum / static_cast<double>(end - begin));
}

double Recording::Frequency(std::size_t begin, std::size_t end) const
{
    // The median spacing of rising crossings, with hysteresis so that the
    // dither of silence does not count and a gap does not skew it.
    const float h = 0.01f;
    end = std::min(end, Frames());
    std::vector<std::size_t> spacings;
    bool low = false;
    std::size_t previous = 0;
    bool seen = false;
    for (std::size_t i = begin; i < end; ++i) {
        // Summing both channels lets a sound panned to either side still cross zero.
        const float v = left[i] + right[i];
        if (v < -h) low = true;
        if (low && v > h) {
            low = false;
            if (seen) spacings.push_back(i - previous);
            previous = i;
            seen = true;
        }
    }
    // Fewer than two rising crossings leave no spacing, and 0 Hz is returned.
    if (spacings.empty()) return 0.0;
    std::nth_element(spacings.begin(), spacings.begin() + spacings.size() / 2, spacings.end());
    // Spacings are whole samples; average those around the median for the fraction.
    const std::size_t median = spacings[spacings.size() / 2];
    double sum = 0.0;
    int count = 0;
    for (std::size_t d : spacings) {
        // Spacings within one sample of the median are kept. For spacings 49, 50, 50, 51 and 100,
        // the median is 50 and the 100 (a missed crossing) is excluded, so 44100 * 4 / 200 = 882
        // Hz.
        if (d + 1 >= median && d <= median + 1) {
            sum += static_cast<double>(d);
            ++count;
        }
    }
    return static_cast<double>(rate) * count / sum;
}

std::vector<std::pair<std::size_t, std::size_t>> Recording::Regions(double threshold, double minGapSeconds) const
{
    std::vector<std::pair<std::size_t, std::size_t>> regions;
    // The window is 10 ms, e.g. 441 frames at 44100 Hz; it is at least 1 frame so that the loop
    // advances even when the rate is below 100.
    const std::size_t window = std::max<std::size_t>(1, static_cast<std::size_t>(rate / 100));
    const std::size_t gap = static_cast<std::size_t>(minGapSeconds * rate);
    for (std::size_t at = 0; at < Frames(); at += window) {
        if (Rms(2, at, at + window) < threshold) continue;
        const std::size_t end = std::min(Frames(), at + window);
        // The new window joins the last region when the quiet stretch since that region's end is
        // at most gap frames; at is never before that end.
        if (!regions.empty() && at - regions.back().second <= gap)
            regions.back().second = end;
        else
            regions.emplace_back(at, end);
    }
    return regions;
}

double ToDecibels(double ratio)
{
    // A ratio of 0.5 gives about -6.02 dB; a ratio of 0 gives negative infinity.
    return 20.0 * std::log10(ratio);
}

std::vector<std::uint8_t> MakeToneWav(double frequency, double seconds, int rate, int channels, int bits,
                                      double amplitude)
{
    // A frequency of 0 makes every sample 0, which is silence.
    std::vector<double> mono(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate);
    return MakeWav(mono, rate, channels, bits);
}

std::vector<std::uint8_t> MakeStepsWav(const std::vector<double>& frequencies, double segmentSeconds, int rate)
{
    std::vector<double> mono;
    double phase = 0.0;
    for (double f : frequencies) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(segmentSeconds * rate); ++i) {
            mono.push_back(0.5 * std::sin(phase));
            // The phase carries over from one segment to the next, so a change of frequency does
            // not add a jump to the waveform.
            phase += 2.0 * M_PI * f / rate;
        }
    }
    return MakeWav(mono, rate, 1, 16);
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // An existing file is truncated; a write failure is not reported.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteFile(const std::string& path, const std::string& text)
{
    WriteFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}
