#pragma once
#include <memory>
#include <vector>

#include "platform/sound/SoundTypes.h"

#include <AL/alc.h>

namespace plat {

class SoundBuffer;

// The one sound output of the process: the sound library's device and
// context, shared by the effect buffers and the music stream and closed when
// the last of them lets go. Used inside the platform layer only.
class AudioOutput {
public:
    // The open output, or a newly opened one on the default device; null
    // (with the reason in result) when there is no usable device.
    static std::shared_ptr<AudioOutput> Acquire(int& result);

    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Reopens the output at the sample rate; head-related rendering is
    // switched on when asked and offered. False when the device refused.
    bool Reset(std::uint32_t frequency, bool headRelated);
    std::uint32_t GetFrequency() const { return m_frequency; }
    bool WantsHeadRelated() const { return m_headRelated; }
    bool IsHeadRelated() const;
    bool HasDirectChannels() const { return m_directChannels; }

    // Effect buffers are silent while the window has no focus.
    bool IsFocused() const { return m_focused; }
    void SetFocused(bool focused);

    // The listener's roll-off factor reaches every 3D buffer.
    float GetRolloff() const { return m_rolloff; }
    void SetRolloff(float rolloff);

    void Register(SoundBuffer* buffer);
    void Unregister(SoundBuffer* buffer);

private:
    AudioOutput() = default;

    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    std::uint32_t m_frequency = 0;
    bool m_headRelated = false;
    bool m_directChannels = false;
    bool m_focused = true;
    float m_rolloff = 1.0f;
    std::vector<SoundBuffer*> m_buffers;
};

// Converts between the engine's left-handed space and the sound library's
// right-handed one: the depth axis flips, so left stays left.
inline Vec3 ToOutputSpace(const Vec3& v)
{
    return {v.x, v.y, -v.z};
}

}  // namespace plat
