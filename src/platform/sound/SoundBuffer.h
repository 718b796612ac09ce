#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/SoundTypes.h"

namespace plat {

class AudioOutput;

// One sound buffer holding a whole sound, with the play semantics of a
// classic secondary buffer: Stop keeps the play position, Play resumes from
// it (and does not restart a buffer that plays), a buffer that played to its
// end starts from the beginning again, and SetCurrentPosition moves a
// playing buffer without stopping it. Made by SoundDevice::CreateSoundBuffer.
class SoundBuffer {
public:
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    int GetStatus(std::uint32_t& status);
    // Buffers of this output are never lost; a no-op kept for the callers'
    // restore loops.
    int Restore() { return SoundOk; }

    // Write access to bytes [offset, offset + bytes); Unlock hands them to
    // the output.
    int Lock(std::uint32_t offset, std::uint32_t bytes, void** data, std::uint32_t* lockedBytes);
    int Unlock();

    int Play(std::uint32_t priority, std::uint32_t flags);
    int Stop();
    // The play position in bytes.
    int SetCurrentPosition(std::uint32_t position);
    int GetCurrentPosition(std::uint32_t& position);

    int GetFrequency(std::uint32_t& frequency);
    int SetFrequency(std::uint32_t frequency);
    // Attenuation in hundredths of a decibel, VolumeMin to VolumeMax.
    int GetVolume(int& volume);
    int SetVolume(int volume);

    // The buffer itself when it was made with BufferCtrl3D, else null.
    SoundBuffer* Query3D() { return (m_flags & BufferCtrl3D) ? this : nullptr; }
    int GetAllParameters(Sound3DParams& params);
    int SetAllParameters(const Sound3DParams& params);

    std::uint32_t GetSize() const { return static_cast<std::uint32_t>(m_data.size()); }
    const WaveFormat& GetFormat() const { return m_format; }

    // Called by the output when the focus or the listener's roll-off changes.
    void ApplyGain();
    void Apply3D();

private:
    friend class SoundDevice;
    SoundBuffer(std::shared_ptr<AudioOutput> output, const SoundBufferDesc& desc);
    int Create(std::uint32_t bufferBytes);

    std::shared_ptr<AudioOutput> m_output;
    std::uint32_t m_flags;
    WaveFormat m_format;
    std::vector<std::uint8_t> m_data;
    bool m_locked = false;
    unsigned m_source = 0;
    unsigned m_alBuffer = 0;
    int m_alFormat = 0;
    std::uint32_t m_frequency;
    int m_volume = VolumeMax;
    Sound3DParams m_3d;
};

}  // namespace plat
