/*
 * Wraps the shared AudioOutput. Create acquires the output, SetCooperativeLevel ties the output's
 * focus flag to a window through an SDL event watch, SetPrimaryFormat resets its rate, and
 * CreateSoundBuffer builds buffers that share it. The listener is made on first request and lives
 * as long as the device. The event watch holds a raw this pointer, so it is removed before it is
 * replaced and in the destructor.
 */
#include "platform/sound/SoundDevice.h"

#include <SDL.h>

#include "platform/sound/AudioOutput.h"
#include "platform/system/Window.h"

namespace plat {

std::unique_ptr<SoundDevice> SoundDevice::Create(int& result)
{
    std::shared_ptr<AudioOutput> output = AudioOutput::Acquire(result);
    // On failure Acquire has already set result, which is passed on unchanged.
    if (!output) return nullptr;
    return std::unique_ptr<SoundDevice>(new SoundDevice(std::move(output)));
}

SoundDevice::SoundDevice(std::shared_ptr<AudioOutput> output) : m_output(std::move(output)) {}

SoundDevice::~SoundDevice()
{
    if (m_watching) SDL_DelEventWatch(FocusWatch, this);
    // Leaves the output audible for the buffers that may still share it after this device is gone.
    m_output->SetFocused(true);
}

// Runs inside the event pump, on the main thread.
int SoundDevice::FocusWatch(void* device, SDL_Event* event)
{
    auto* self = static_cast<SoundDevice*>(device);
    // Only window events of the watched window matter. SDL ignores the return value of an event
    // watch.
    if (event->type != SDL_WINDOWEVENT || event->window.windowID != self->m_windowId) return 0;
    if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) self->m_output->SetFocused(true);
    if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST) self->m_output->SetFocused(false);
    return 0;
}

int SoundDevice::SetCooperativeLevel(Window* window)
{
    // Drops any earlier watch first, so repeated calls never register this pointer twice.
    if (m_watching) SDL_DelEventWatch(FocusWatch, this);
    m_watching = false;
    // Audible until the window says it lost the focus, as the application
    // counts itself active until then.
    m_output->SetFocused(true);
    if (!window) return SoundOk;
    m_windowId = SDL_GetWindowID(window->GetNative());
    SDL_AddEventWatch(FocusWatch, this);
    m_watching = true;
    return SoundOk;
}

// Stricter than the buffers' check: avgBytesPerSec must also equal block align × rate, so 44100 Hz
// 16-bit stereo needs 176400. Only the rate is applied, and the head-related setting is kept as it
// is.
int SoundDevice::SetPrimaryFormat(const WaveFormat& f)
{
    if (f.formatTag != WaveFormatPcm || (f.channels != 1 && f.channels != 2) ||
        (f.bitsPerSample != 8 && f.bitsPerSample != 16) || f.blockAlign != f.channels * f.bitsPerSample / 8 ||
        f.samplesPerSec < FrequencyMin || f.samplesPerSec > FrequencyMax ||
        f.avgBytesPerSec != f.blockAlign * f.samplesPerSec)
        return SoundBadFormat;
    return m_output->Reset(f.samplesPerSec, m_output->WantsHeadRelated()) ? SoundOk : SoundFailed;
}

void SoundDevice::NearestSupported(int& channels, int& frequency, int& bitsPerSample)
{
    // Channels above 2 fold to 2, and 0 or fewer to 1. Bit depth splits at 12: 10 becomes 8 and 12
    // becomes 16.
    channels = channels <= 1 ? 1 : 2;
    bitsPerSample = bitsPerSample < 12 ? 8 : 16;
    if (frequency < static_cast<int>(FrequencyMin)) frequency = static_cast<int>(FrequencyMin);
    if (frequency > static_cast<int>(FrequencyMax)) frequency = static_cast<int>(FrequencyMax);
}

int SoundDevice::GetListener(SoundListener*& listener)
{
    // Made on the first call, with the listener defaults pushed to the output; later calls return
    // the same object.
    if (!m_listener) m_listener = std::make_unique<SoundListener>(m_output);
    listener = m_listener.get();
    return SoundOk;
}

int SoundDevice::CreateSoundBuffer(const SoundBufferDesc& desc, std::unique_ptr<SoundBuffer>& buffer)
{
    // Cleared first, so a failure never leaves an earlier buffer in the out parameter.
    buffer.reset();
    if (!desc.format) return SoundInvalidParam;
    // Head-related rendering is a property of the whole output: the first
    // buffer that asks for it switches it on.
    if ((desc.flags & BufferCtrl3D) && desc.algorithm == Sound3DAlgorithm::HrtfFull &&
        !m_output->WantsHeadRelated())
        m_output->Reset(m_output->GetFrequency(), true);
    std::unique_ptr<SoundBuffer> created(new SoundBuffer(m_output, desc));
    // On failure the half-made buffer is destroyed here, releasing whatever AL objects Create had
    // made.
    const int result = created->Create(desc.bufferBytes);
    if (result != SoundOk) return result;
    buffer = std::move(created);
    return SoundOk;
}

std::uint32_t SoundDevice::GetOutputFrequency() const
{
    return m_output->GetFrequency();
}

bool SoundDevice::IsHeadRelated() const
{
    return m_output->IsHeadRelated();
}

}  // namespace plat
