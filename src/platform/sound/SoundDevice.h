#pragma once
#include <cstdint>
#include <memory>

#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundListener.h"
#include "platform/sound/SoundTypes.h"

union SDL_Event;

namespace plat {

class AudioOutput;
class Window;

// The sound device: opens the default output, sets its format, makes the
// sound buffers and holds the listener.
class SoundDevice {
public:
    // The default device; null with result SoundNoDriver when there is none.
    static std::unique_ptr<SoundDevice> Create(int& result);

    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // The window whose focus the effect buffers follow: they are silent
    // while it is inactive. Null: always audible.
    int SetCooperativeLevel(Window* window);
    // The output's format: the sample rate is taken, the channel layout is
    // the system's.
    int SetPrimaryFormat(const WaveFormat& format);
    // Moves a PCM format to the nearest one SetPrimaryFormat takes: 1 or 2
    // channels, 8 or 16 bits, FrequencyMin to FrequencyMax samples a second.
    static void NearestSupported(int& channels, int& frequency, int& bitsPerSample);
    // The listener, owned by the device.
    int GetListener(SoundListener*& listener);
    int CreateSoundBuffer(const SoundBufferDesc& desc, std::unique_ptr<SoundBuffer>& buffer);

    std::uint32_t GetOutputFrequency() const;
    bool IsHeadRelated() const;

private:
    explicit SoundDevice(std::shared_ptr<AudioOutput> output);
    static int FocusWatch(void* device, SDL_Event* event);

    std::shared_ptr<AudioOutput> m_output;
    std::unique_ptr<SoundListener> m_listener;
    std::uint32_t m_windowId = 0;
    bool m_watching = false;
};

}  // namespace plat
