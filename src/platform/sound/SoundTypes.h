#pragma once
#include <cstdint>
#include <vector>

#include "platform/math/MathTypes.h"

// The value types and result codes of the sound stand-ins. Coordinates are
// the engine's left-handed ones; the sound library's right-handed space is
// reached inside the platform layer only.
namespace plat {

// Results of the sound calls: 0 success, negative failure.
enum SoundResult : int {
    SoundOk = 0,
    SoundFailed = -1,
    SoundInvalidParam = -2,
    SoundNoDriver = -3,
    SoundOutOfMemory = -4,
    SoundBadFormat = -5,
    SoundControlUnavailable = -6,
    SoundNotInitialized = -7,
};

// The result's name and a sentence on it, for the log.
const char* SoundResultName(int result);
const char* SoundResultDescription(int result);

constexpr std::uint16_t WaveFormatPcm = 1;

// A wave format as a RIFF "fmt " chunk stores it; extra holds the bytes
// that formats other than PCM carry behind the sixteen standard ones.
struct WaveFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::vector<std::uint8_t> extra;
};

// A PCM format: block align (bits / 8) × channels, and the byte rate that
// follows.
inline WaveFormat MakePcmFormat(int channels, int samplesPerSec, int bitsPerSample)
{
    WaveFormat f;
    f.formatTag = WaveFormatPcm;
    f.channels = static_cast<std::uint16_t>(channels);
    f.samplesPerSec = static_cast<std::uint32_t>(samplesPerSec);
    f.bitsPerSample = static_cast<std::uint16_t>(bitsPerSample);
    f.blockAlign = static_cast<std::uint16_t>(bitsPerSample / 8 * channels);
    f.avgBytesPerSec = f.blockAlign * f.samplesPerSec;
    return f;
}

// Buffer capabilities.
enum SoundBufferFlags : std::uint32_t {
    BufferCtrl3D = 0x10,
    BufferCtrlFrequency = 0x20,
    BufferCtrlVolume = 0x80,
};

// How a 3D buffer is rendered: the full head-related rendering where the
// device offers it, or plain panning (light and default).
enum class Sound3DAlgorithm { Default, HrtfFull, HrtfLight };

struct SoundBufferDesc {
    std::uint32_t flags = 0;
    std::uint32_t bufferBytes = 0;
    const WaveFormat* format = nullptr;
    Sound3DAlgorithm algorithm = Sound3DAlgorithm::Default;
};

// Buffer status bits.
enum SoundStatus : std::uint32_t {
    StatusPlaying = 0x1,
    StatusBufferLost = 0x2,
    StatusLooping = 0x4,
};

// Play flags.
constexpr std::uint32_t PlayLooping = 0x1;

// Volumes are attenuations in hundredths of a decibel.
constexpr int VolumeMin = -10000;
constexpr int VolumeMax = 0;

// Playback frequencies a buffer accepts, in Hz.
constexpr std::uint32_t FrequencyMin = 100;
constexpr std::uint32_t FrequencyMax = 200000;

// The sizes a buffer may have: a sound is held whole in memory.
constexpr std::uint32_t BufferBytesMin = 4;
constexpr std::uint32_t BufferBytesMax = 64u << 20;

enum class Sound3DMode { Normal, HeadRelative, Disabled };

// The 3D parameters of one buffer; the inverse-distance law applies from the
// minimum distance on and stops at the maximum.
struct Sound3DParams {
    Vec3 position;
    Vec3 velocity;
    float minDistance = 1.0f;
    float maxDistance = 1.0e9f;
    Sound3DMode mode = Sound3DMode::Normal;
};

// The listener: position, velocity and orientation (front and top), the
// length of one unit in metres (for the Doppler shift), the roll-off and
// Doppler factors.
struct ListenerParams {
    Vec3 position;
    Vec3 velocity;
    Vec3 front{0.0f, 0.0f, 1.0f};
    Vec3 top{0.0f, 1.0f, 0.0f};
    float distanceFactor = 1.0f;
    float rolloffFactor = 1.0f;
    float dopplerFactor = 1.0f;
};

}  // namespace plat
