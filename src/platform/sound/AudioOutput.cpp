/*
 * Shares one process-wide sound device and context. Acquire returns the live output while any
 * shared_ptr still holds it; otherwise it opens the default device with stderr muted, creates a
 * context sized for the source counts below, and records the mixing rate and extension support.
 * Registered buffers are called through ApplyGain or Apply3D when focus or roll-off changes, so
 * each must Unregister before it is destroyed.
 */
#include "platform/sound/AudioOutput.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sound/SoundBuffer.h"

namespace plat {

namespace {

// A weak reference, so it never keeps the output open: the device closes with its last shared
// owner, and the next Acquire opens a fresh one.
std::weak_ptr<AudioOutput>& Current()
{
    static std::weak_ptr<AudioOutput> current;
    return current;
}

// Enough sources for every named and cached sound plus the music.
constexpr ALCint kMonoSources = 1024;
constexpr ALCint kStereoSources = 64;

// The sound library and the system's sound layer below it report every
// absent device they probe on stderr; a player can do nothing about that,
// so it is kept out unless the log is verbose.
class QuietProbing {
public:
    // Points descriptor 2 at /dev/null until destruction; with VEXMOOR_LOG set to verbose, nothing
    // changes and the destructor does nothing.
    QuietProbing()
    {
        const char* log = std::getenv("VEXMOOR_LOG");
        if (log && std::strcmp(log, "verbose") == 0) return;
        // Flushed first so text already buffered for stderr reaches the real stream, not the null
        // device.
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        // Redirects only when a saved copy exists, so the destructor can always put stderr back;
        // if dup fails, m_saved stays negative.
        if (m_saved >= 0 && null >= 0) ::dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~QuietProbing()
    {
        if (m_saved < 0) return;
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }
    QuietProbing(const QuietProbing&) = delete;
    QuietProbing& operator=(const QuietProbing&) = delete;

private:
    int m_saved = -1;
};

}  // namespace

std::shared_ptr<AudioOutput> AudioOutput::Acquire(int& result)
{
    if (std::shared_ptr<AudioOutput> open = Current().lock()) {
        result = SoundOk;
        return open;
    }
    ALCdevice* device = nullptr;
    {
        // The muting ends with this block, before the context is created.
        QuietProbing quiet;
        device = alcOpenDevice(nullptr);
    }
    if (!device) {
        result = SoundNoDriver;
        return nullptr;
    }
    const ALCint attributes[] = {ALC_MONO_SOURCES, kMonoSources, ALC_STEREO_SOURCES,
                                 kStereoSources, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    // The context is destroyed before its device is closed, and either failure reports
    // SoundNoDriver.
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        result = SoundNoDriver;
        return nullptr;
    }
    std::shared_ptr<AudioOutput> output(new AudioOutput());
    output->m_device = device;
    output->m_context = context;
    ALCint frequency = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
    output->m_frequency = static_cast<std::uint32_t>(frequency);
    output->m_directChannels = alIsExtensionPresent("AL_SOFT_direct_channels");
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    Current() = output;
    result = SoundOk;
    return output;
}

AudioOutput::~AudioOutput()
{
    // Released from being current first, so the context is not current when destroyed.
    if (alcGetCurrentContext() == m_context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(m_context);
    alcCloseDevice(m_device);
}

bool AudioOutput::Reset(std::uint32_t frequency, bool headRelated)
{
    // Only the wish is stored here, so WantsHeadRelated reflects it while IsHeadRelated reports
    // false.
    if (!alcIsExtensionPresent(m_device, "ALC_SOFT_HRTF")) {
        // Without the reset call the output keeps the rate it opened with.
        m_headRelated = headRelated;
        return true;
    }
    // The reset entry point is looked up at run time; if it is missing, the call counts as a
    // refusal.
    auto reset = reinterpret_cast<LPALCRESETDEVICESOFT>(alcGetProcAddress(m_device, "alcResetDeviceSOFT"));
    if (!reset) return false;
    const ALCint attributes[] = {ALC_FREQUENCY,      static_cast<ALCint>(frequency),
                                 ALC_HRTF_SOFT,      headRelated ? ALC_TRUE : ALC_FALSE,
                                 ALC_MONO_SOURCES,   kMonoSources,
                                 ALC_STEREO_SOURCES, kStereoSources,
                                 0};
    if (!reset(m_device, attributes)) return false;
    ALCint actual = 0;
    // The rate is read back from the device instead of assuming the one passed in, and
    // m_headRelated changes only after a successful reset.
    alcGetIntegerv(m_device, ALC_FREQUENCY, 1, &actual);
    m_frequency = static_cast<std::uint32_t>(actual);
    m_headRelated = headRelated;
    return true;
}

bool AudioOutput::IsHeadRelated() const
{
    if (!alcIsExtensionPresent(m_device, "ALC_SOFT_HRTF")) return false;
    // Starts at the disabled status so a failed query reads as off; enabled, required and
    // headphones-detected all count as on.
    ALCint status = ALC_HRTF_DISABLED_SOFT;
    alcGetIntegerv(m_device, ALC_HRTF_STATUS_SOFT, 1, &status);
    return status == ALC_HRTF_ENABLED_SOFT || status == ALC_HRTF_REQUIRED_SOFT ||
           status == ALC_HRTF_HEADPHONES_DETECTED_SOFT;
}

void AudioOutput::SetFocused(bool focused)
{
    // An unchanged focus returns early and spares a gain update on every buffer.
    if (m_focused == focused) return;
    m_focused = focused;
    for (SoundBuffer* buffer : m_buffers) buffer->ApplyGain();
}

void AudioOutput::SetRolloff(float rolloff)
{
    m_rolloff = rolloff;
    for (SoundBuffer* buffer : m_buffers) buffer->Apply3D();
}

void AudioOutput::Register(SoundBuffer* buffer)
{
    m_buffers.push_back(buffer);
}

void AudioOutput::Unregister(SoundBuffer* buffer)
{
    // Erases every copy of the pointer; a pointer that is not registered leaves the list
    // unchanged.
    m_buffers.erase(std::remove(m_buffers.begin(), m_buffers.end(), buffer), m_buffers.end());
}

}  // namespace plat
