#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Sound tests record what the program plays: the sound library's wave
// output writes the mix to a file that is read back and analysed.
//
// UseWaveOutput() must run before the first sound call of the process
// (a static initialiser in the test file does it); ReadWaveOutput() reads
// the file once the last sound object and the output are gone.
bool UseWaveOutput();
std::string WaveOutputPath();

// The sound plays on in real time: a test lets it play for a while.
inline void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Stereo samples from -1 to 1.
struct Recording {
    int rate = 0;
    std::vector<float> left;
    std::vector<float> right;

    std::size_t Frames() const { return left.size(); }
    std::size_t At(double seconds) const;
    // RMS of one channel (0 left, 1 right) or of both (2) over [begin, end).
    double Rms(int channel, std::size_t begin, std::size_t end) const;
    // The frequency by rising zero crossings of both channels over [begin, end).
    double Frequency(std::size_t begin, std::size_t end) const;
    // The stretches louder than threshold (RMS over 10 ms windows), closer
    // gaps than minGapSeconds joined.
    std::vector<std::pair<std::size_t, std::size_t>> Regions(double threshold = 0.01,
                                                             double minGapSeconds = 0.05) const;
};

// False when the file is missing or not the expected 16-bit stereo form.
bool ReadWaveOutput(Recording& recording);

double ToDecibels(double ratio);

// A PCM WAV file in memory: a sine of frequency Hz, or silence at 0.
std::vector<std::uint8_t> MakeToneWav(double frequency, double seconds, int rate = 22050, int channels = 1,
                                      int bits = 16, double amplitude = 0.5);
// Consecutive tones, each lasting segmentSeconds.
std::vector<std::uint8_t> MakeStepsWav(const std::vector<double>& frequencies, double segmentSeconds,
                                       int rate = 22050);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteFile(const std::string& path, const std::string& text);
