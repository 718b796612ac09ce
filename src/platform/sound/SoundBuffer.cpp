/*
 * Backs each buffer with one OpenAL source and one OpenAL buffer, while the PCM bytes live in
 * m_data. Lock hands out a window into those bytes, and Unlock uploads the whole vector again and
 * reattaches it to the source, restoring the state and byte offset the source had. Create checks
 * the format, fills the data with silence, makes the AL objects and registers the buffer with the
 * shared output; SoundDevice only hands out buffers whose Create succeeded. Volume and 3D settings
 * are kept in members and pushed to the source by ApplyGain and Apply3D.
 */
#include "platform/sound/SoundBuffer.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <cmath>
#include <cstring>

#include "platform/sound/AudioOutput.h"

namespace plat {

namespace {

// Accepts only the formats AlFormat can map: PCM, mono or stereo, 8 or 16 bits, and a rate within
// FrequencyMin to FrequencyMax. Block align must equal one frame, so 16-bit stereo needs 4.
// avgBytesPerSec is not checked here, unlike in SoundDevice::SetPrimaryFormat.
bool IsSupportedPcm(const WaveFormat& f)
{
    return f.formatTag == WaveFormatPcm && (f.channels == 1 || f.channels == 2) &&
           (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
           f.blockAlign == f.channels * f.bitsPerSample / 8 && f.samplesPerSec >= FrequencyMin &&
           f.samplesPerSec <= FrequencyMax;
}

// Relies on IsSupportedPcm having passed: any channel count other than 1 falls to stereo, and any
// depth other than 8 falls to 16-bit.
ALenum AlFormat(const WaveFormat& f)
{
    if (f.channels == 1) return f.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return f.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

// Converts from the engine's left-handed coordinates before the vector reaches the source.
void SetVector(ALuint source, ALenum param, const Vec3& v)
{
    const Vec3 out = ToOutputSpace(v);
    alSource3f(source, param, out.x, out.y, out.z);
}

}  // namespace

SoundBuffer::SoundBuffer(std::shared_ptr<AudioOutput> output, const SoundBufferDesc& desc)
    : m_output(std::move(output)), m_flags(desc.flags), m_format(*desc.format),
      m_frequency(desc.format->samplesPerSec)
{
}

int SoundBuffer::Create(std::uint32_t bufferBytes)
{
    // A 3D buffer places one voice: it must be mono, as classic 3D buffers are.
    if (!IsSupportedPcm(m_format)) return SoundBadFormat;
    if ((m_flags & BufferCtrl3D) && m_format.channels != 1) return SoundInvalidParam;
    if (bufferBytes < BufferBytesMin || bufferBytes > BufferBytesMax) return SoundInvalidParam;
    // Silence: 8-bit PCM is unsigned with its midpoint at 0x80, and 16-bit is signed with its zero
    // at 0.
    m_data.assign(bufferBytes, m_format.bitsPerSample == 8 ? 0x80 : 0);
    // Clears any pending error, so the check after alGenSources sees only that call's error.
    alGetError();
    alGenSources(1, &m_source);
    if (alGetError() != AL_NO_ERROR) {
        // Zeroed so the destructor skips a source that was never made. If alGenBuffers fails
        // instead, m_source stays set and is deleted there.
        m_source = 0;
        return SoundOutOfMemory;
    }
    alGenBuffers(1, &m_alBuffer);
    if (alGetError() != AL_NO_ERROR) {
        m_alBuffer = 0;
        return SoundOutOfMemory;
    }
    m_alFormat = AlFormat(m_format);
    // From here on the output holds this buffer; the destructor unregisters it.
    m_output->Register(this);
    // Only non-3D stereo gets direct channels, which send left and right straight to the matching
    // outputs without virtualisation. The output must support the extension.
    if (!(m_flags & BufferCtrl3D) && m_format.channels == 2 && m_output->HasDirectChannels())
        alSourcei(m_source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    // Pushes the initial 3D setup (or the flat, non-positional one) and the volume to the new
    // source.
    Apply3D();
    ApplyGain();
    return SoundOk;
}

SoundBuffer::~SoundBuffer()
{
    // The buffer is detached before deletion because OpenAL refuses to delete a buffer still
    // attached to a source.
    if (m_source) {
        alSourceStop(m_source);
        alSourcei(m_source, AL_BUFFER, 0);
        alDeleteSources(1, &m_source);
    }
    if (m_alBuffer) alDeleteBuffers(1, &m_alBuffer);
    if (m_output) m_output->Unregister(this);
}

// Only AL_PLAYING reports as playing, with the looping bit added when it is set. A paused buffer
// (the result of Stop), a stopped one or a never-played one reports 0.
int SoundBuffer::GetStatus(std::uint32_t& status)
{
    ALint state = AL_INITIAL;
    ALint looping = AL_FALSE;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    alGetSourcei(m_source, AL_LOOPING, &looping);
    status = 0;
    if (state == AL_PLAYING) status = looping ? StatusPlaying | StatusLooping : StatusPlaying;
    return SoundOk;
}

int SoundBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, void** data, std::uint32_t* lockedBytes)
{
    // Rejects a second lock while one is open, and any range past the end. Comparing bytes with
    // size - offset cannot overflow: on a 16-byte buffer, offset 8 accepts at most 8 bytes.
    if (!data || !lockedBytes || m_locked || offset > m_data.size() || bytes > m_data.size() - offset)
        return SoundInvalidParam;
    // The pointer goes straight into m_data; the output hears the writes only after Unlock uploads
    // them.
    m_locked = true;
    *data = m_data.data() + offset;
    *lockedBytes = bytes;
    return SoundOk;
}

int SoundBuffer::Unlock()
{
    if (!m_locked) return SoundInvalidParam;
    m_locked = false;
    // The output takes whole sample frames only.
    const std::size_t bytes = m_data.size() - m_data.size() % m_format.blockAlign;
    // State and offset are read before the rewind, which resets both, so a playing or paused
    // buffer can be put back where it was.
    ALint state = AL_INITIAL;
    ALint offset = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    alGetSourcei(m_source, AL_BYTE_OFFSET, &offset);
    alSourceRewind(m_source);
    // OpenAL will not refill a buffer attached to a source, so the buffer is detached first.
    alSourcei(m_source, AL_BUFFER, 0);
    // With no whole frame to upload, the source is left empty and rewound.
    if (bytes == 0) return SoundOk;
    alGetError();
    // Uploads the whole buffer, not only the locked range, at the format's own rate; any frequency
    // change is carried by the pitch.
    alBufferData(m_alBuffer, m_alFormat, m_data.data(), static_cast<ALsizei>(bytes),
                 static_cast<ALsizei>(m_format.samplesPerSec));
    alSourcei(m_source, AL_BUFFER, static_cast<ALint>(m_alBuffer));
    if (alGetError() != AL_NO_ERROR) return SoundOutOfMemory;
    // alSourcePlay starts from the beginning, so the saved offset is set after it, and a paused
    // source is paused again at that offset. A source that was stopped stays rewound at 0.
    if (state == AL_PLAYING || state == AL_PAUSED) {
        alSourcePlay(m_source);
        alSourcei(m_source, AL_BYTE_OFFSET, offset);
        if (state == AL_PAUSED) alSourcePause(m_source);
    }
    return SoundOk;
}

// Priority is ignored. Looping is set on every call, so Play on a playing buffer changes only the
// looping. A paused source resumes at its offset, and one that played to its end starts again from
// 0.
int SoundBuffer::Play(std::uint32_t /*priority*/, std::uint32_t flags)
{
    alSourcei(m_source, AL_LOOPING, (flags & PlayLooping) ? AL_TRUE : AL_FALSE);
    ALint state = AL_INITIAL;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) alSourcePlay(m_source);
    return SoundOk;
}

// Pauses rather than stops, so the offset survives for the next Play; a buffer that is not playing
// is left as it is.
int SoundBuffer::Stop()
{
    ALint state = AL_INITIAL;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourcePause(m_source);
    return SoundOk;
}

int SoundBuffer::SetCurrentPosition(std::uint32_t position)
{
    // Takes any position inside the data, plus 0: a 16-byte buffer takes 0 to 15.
    if (position >= m_data.size() && position != 0) return SoundInvalidParam;
    // Rounds down to a whole frame: 7 in a 16-bit stereo buffer (block align 4) becomes 4.
    position -= position % m_format.blockAlign;
    ALint buffer = 0;
    alGetSourcei(m_source, AL_BUFFER, &buffer);
    // Only a source with data attached takes an offset, so a position set before the first Unlock
    // is dropped.
    if (buffer) alSourcei(m_source, AL_BYTE_OFFSET, static_cast<ALint>(position));
    return SoundOk;
}

int SoundBuffer::GetCurrentPosition(std::uint32_t& position)
{
    ALint offset = 0;
    alGetSourcei(m_source, AL_BYTE_OFFSET, &offset);
    // A negative offset reads as 0.
    position = offset > 0 ? static_cast<std::uint32_t>(offset) : 0;
    return SoundOk;
}

int SoundBuffer::GetFrequency(std::uint32_t& frequency)
{
    if (!(m_flags & BufferCtrlFrequency)) return SoundControlUnavailable;
    frequency = m_frequency;
    return SoundOk;
}

int SoundBuffer::SetFrequency(std::uint32_t frequency)
{
    if (!(m_flags & BufferCtrlFrequency)) return SoundControlUnavailable;
    // 0 means the format's own rate.
    if (frequency == 0) frequency = m_format.samplesPerSec;
    if (frequency < FrequencyMin || frequency > FrequencyMax) return SoundInvalidParam;
    m_frequency = frequency;
    // Pitch is the ratio to the recorded rate: asking 44100 of a 22050 Hz buffer plays at pitch
    // 2.0.
    alSourcef(m_source, AL_PITCH, static_cast<float>(frequency) / static_cast<float>(m_format.samplesPerSec));
    return SoundOk;
}

int SoundBuffer::GetVolume(int& volume)
{
    if (!(m_flags & BufferCtrlVolume)) return SoundControlUnavailable;
    volume = m_volume;
    return SoundOk;
}

int SoundBuffer::SetVolume(int volume)
{
    if (!(m_flags & BufferCtrlVolume)) return SoundControlUnavailable;
    if (volume < VolumeMin || volume > VolumeMax) return SoundInvalidParam;
    m_volume = volume;
    ApplyGain();
    return SoundOk;
}

int SoundBuffer::GetAllParameters(Sound3DParams& params)
{
    if (!Query3D()) return SoundControlUnavailable;
    params = m_3d;
    return SoundOk;
}

int SoundBuffer::SetAllParameters(const Sound3DParams& params)
{
    if (!Query3D()) return SoundControlUnavailable;
    // The negated comparisons also reject NaN distances.
    if (!(params.minDistance > 0.0f) || !(params.maxDistance > 0.0f)) return SoundInvalidParam;
    m_3d = params;
    Apply3D();
    return SoundOk;
}

void SoundBuffer::ApplyGain()
{
    // Hundredths of a decibel: gain = 10^(volume / 2000).
    const float gain = m_output->IsFocused() ? std::pow(10.0f, static_cast<float>(m_volume) / 2000.0f) : 0.0f;
    // Without focus the gain is 0, but m_volume is kept, so -2000 gives its gain of 0.1 again once
    // focus returns.
    alSourcef(m_source, AL_GAIN, gain);
}

void SoundBuffer::Apply3D()
{
    // Non-3D buffers and the disabled mode play at the listener: relative to it at the origin,
    // with no velocity and no roll-off, so there is no panning, attenuation or Doppler shift.
    if (!Query3D() || m_3d.mode == Sound3DMode::Disabled) {
        alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(m_source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.0f);
        return;
    }
    // HeadRelative places the source relative to the listener; Normal uses world coordinates.
    alSourcei(m_source, AL_SOURCE_RELATIVE, m_3d.mode == Sound3DMode::HeadRelative ? AL_TRUE : AL_FALSE);
    SetVector(m_source, AL_POSITION, m_3d.position);
    SetVector(m_source, AL_VELOCITY, m_3d.velocity);
    alSourcef(m_source, AL_REFERENCE_DISTANCE, m_3d.minDistance);
    alSourcef(m_source, AL_MAX_DISTANCE, m_3d.maxDistance);
    // The roll-off comes from the output, which SoundListener::SetAllParameters sets, so every 3D
    // buffer uses the listener's factor.
    alSourcef(m_source, AL_ROLLOFF_FACTOR, m_output->GetRolloff());
}

}  // namespace plat
