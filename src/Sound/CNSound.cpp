/*
 * Loads a whole WAV file into one device buffer per sound and keeps every sound that got a buffer
 * in a static list, so a change of the global volume reaches all of them. The constructor opens a
 * CNWavFile and builds a buffer description. It then checks the device, the file, the size limits
 * and the channel count, and only after that creates, fills and registers the buffer. Play
 * restores and refills a buffer the device lost, then sets its frequency scaled by the shared
 * playback rate. The destructor takes the sound back off the live list.
 */
#include "Sound/CNSound.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "files/StringUtils.h"
#include "Sound/CNWavFile.h"
#include "platform/sound/SoundDevice.h"
#include "platform/system/FileSystem.h"

// Shared by all sounds: the volume ApplyVolume turns into an attenuation, the rate Play multiplies
// each sound's own frequency by, and the sounds that have a buffer.
float CNSound::s_volume = 1.0f;
float CNSound::s_playbackRate = 1.0f;
std::list<CNSound*> CNSound::s_liveSounds;

std::string CNSound::Describe() const
{
    std::string text = NameForMessage(m_path);
    // The sound's name is added only when one was given, so a sound asked for by its file is named
    // by its path alone.
    if (!m_soundName.empty()) text += " (the sound \"" + NameForMessage(m_soundName) + "\")";
    return text;
}

// In the log's error form, the sound's file and name in the description:
// the failures of two files are two lines.
void CNSound::LogSoundError(int line, int result) const
{
    const std::string description = std::string(plat::SoundResultDescription(result)) + ": " + Describe();
    LogPlatformError("Sound\\NSound", line, plat::SoundResultName(result), description.c_str());
}

// Example: a volume of 0.5 gives quiet 0.5, 0.5⁴ = 0.0625, and 0.0625 × −7000 = −437.5, which
// truncates to −437. A volume of 1 gives 0, and a volume of 0 gives −7000.
int VolumeToAttenuation(float volume)
{
    const double quiet = 1.0 - static_cast<double>(volume);
    return static_cast<int>(quiet * quiet * quiet * quiet * -7000.0);
}

CNSound::CNSound(plat::SoundDevice* device, const std::string& path, bool is3D, const std::string& soundName)
    : m_path(path), m_soundName(soundName), m_waveFile(std::make_unique<CNWavFile>()), m_is3D(is3D)
{
    // The open result is kept but only checked after the device check. A failed open leaves the
    // data size at 0 and the format null, which the description below then carries.
    const HRESULT opened = m_waveFile->Open(path.c_str(), nullptr, CNWavFile::kModeRead);
    m_dataSize = m_waveFile->GetDataSize();

    plat::SoundBufferDesc desc;
    desc.flags = plat::BufferCtrlFrequency | plat::BufferCtrlVolume;
    if (is3D) desc.flags |= plat::BufferCtrl3D;
    desc.bufferBytes = m_dataSize;
    desc.format = m_waveFile->GetFormat();
    if (is3D)
        desc.algorithm = bitrate == 16 ? plat::Sound3DAlgorithm::HrtfFull : plat::Sound3DAlgorithm::HrtfLight;
    else
        desc.algorithm = plat::Sound3DAlgorithm::Default;

    // Without a device (already reported by the audio manager) the sound
    // simply has no buffer.
    if (!device) return;
    // A file missing, damaged or cut short before its sound: nothing to play.
    if (FAILED(opened)) {
        // The file is opened a second time only to choose the message: a file that opens but does
        // not parse is called damaged, and one that does not open at all is called unreadable.
        std::FILE* file = plat::OpenFile(path, "rb");
        if (file) std::fclose(file);
        GetLog()->Write(kLogWarning, "%s %s; the sound plays nothing\n", Describe().c_str(),
                        file ? "is not a WAV file the game can play (damaged or cut short)" : "could not be read");
        return;
    }
    if (m_dataSize < plat::BufferBytesMin) {
        GetLog()->Write(kLogWarning, "%s holds no sound (%u bytes); the sound plays nothing\n", Describe().c_str(),
                        m_dataSize);
        return;
    }
    // The held size is shown in MiB by dividing by 1048576, and the limit by shifting it right 20
    // bits.
    if (m_dataSize > plat::BufferBytesMax) {
        GetLog()->Write(kLogWarning,
                        "%s is too large: it holds %.1f MiB of sound, more than the %u MiB a sound may have; the "
                        "sound plays nothing\n",
                        Describe().c_str(), m_dataSize / 1048576.0, plat::BufferBytesMax >> 20);
        return;
    }
    // Reached only after a successful open, so the format is set here.
    if (is3D && desc.format->channels != 1) {
        GetLog()->Write(kLogWarning,
                        "%s is in stereo, and a sound placed in 3D must be mono; the sound plays nothing\n",
                        Describe().c_str());
        return;
    }
    // The buffer holds what the file has: a header that claims more (up to
    // 4 GiB) takes no memory for it.
    if (m_waveFile->GetStatedDataSize() > m_dataSize)
        GetLog()->Write(kLogWarning,
                        "%s is cut short: it holds %u of the %u bytes of sound its header gives, and plays those\n",
                        Describe().c_str(), m_dataSize, m_waveFile->GetStatedDataSize());
    // CreateSoundBuffer fills m_buffer; every failure below resets it, so Play, Stop and the other
    // methods see no buffer and do nothing.
    const int result = device->CreateSoundBuffer(desc, m_buffer);
    if (result == plat::SoundBadFormat) {
        GetLog()->Write(kLogWarning,
                        "%s is in a format the game cannot play (it plays 8- or 16-bit PCM, mono or stereo); the "
                        "sound plays nothing\n",
                        Describe().c_str());
        m_buffer.reset();
        return;
    }
    if (result != plat::SoundOk) {
        LogSoundError(__LINE__, result);
        m_buffer.reset();
        return;
    }

    // FillBuffer copies the samples and also records the buffer's frequency, which Play scales
    // later.
    FillBuffer(m_buffer.get());
    m_buffer->SetCurrentPosition(0);
    // Query3D gives the 3D view of the same buffer; m_buffer owns it, so it is only borrowed here.
    m_buffer3D = m_buffer->Query3D();

    if (m_buffer3D) {
        // The current parameters are read first, so setting the mode to Normal keeps every other
        // 3D setting as the device made it.
        m_buffer3D->GetAllParameters(m_3DParams);
        m_3DParams.mode = plat::Sound3DMode::Normal;
        m_buffer3D->SetAllParameters(m_3DParams);
    }

    // The list position is kept so the destructor can erase this sound directly. m_live is set
    // only here, so a sound without a buffer never enters the list.
    m_liveNode = s_liveSounds.insert(s_liveSounds.end(), this);
    m_live = true;
    // A new sound starts at the current global volume, not at the buffer's default.
    ApplyVolume();
}

CNSound::~CNSound()
{
    // The borrowed 3D view is dropped before the buffer that owns it is released.
    m_buffer3D = nullptr;
    m_buffer.reset();
    if (m_waveFile) m_waveFile->Close();
    m_waveFile.reset();
    if (m_live) s_liveSounds.erase(m_liveNode);
}

HRESULT CNSound::RestoreBuffer(plat::SoundBuffer* buffer, bool* lost)
{
    if (lost) *lost = false;
    std::uint32_t status = 0;
    // If the status cannot be read, the result is E_FAIL and *lost stays false.
    if (buffer->GetStatus(status) != plat::SoundOk) return E_FAIL;
    // A lost buffer is retried every 10 ms until Restore succeeds, so this call blocks until the
    // device gives the buffer back.
    if (status & plat::StatusBufferLost) {
        while (buffer->Restore() != plat::SoundOk) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (lost) *lost = true;
    }
    return S_OK;
}

HRESULT CNSound::FillBuffer(plat::SoundBuffer* buffer)
{
    // The restore result is ignored; if the buffer is not usable, Lock fails below and logs.
    RestoreBuffer(buffer, nullptr);
    void* locked = nullptr;
    std::uint32_t lockedBytes = 0;
    // The whole buffer is locked; lockedBytes tells how much the device actually handed out, and
    // that amount is what gets filled.
    int result = buffer->Lock(0, m_dataSize, &locked, &lockedBytes);
    if (result != plat::SoundOk) {
        LogSoundError(__LINE__, result);
        return E_FAIL;
    }
    std::uint32_t read = 0;
    // The wave file is rewound so that a refill after a lost buffer reads from the first sample
    // again and not from where the last read ended.
    m_waveFile->Rewind();
    m_waveFile->Read(static_cast<std::uint8_t*>(locked), lockedBytes, &read);
    const plat::WaveFormat* format = m_waveFile->GetFormat();
    // 8-bit PCM samples are unsigned with their midpoint at 0x80, while 16-bit samples are signed
    // around 0, so the silence byte depends on the sample size.
    const int silence = format && format->bitsPerSample == 8 ? 0x80 : 0;
    // A file cut shorter since it was opened: the rest is silence.
    if (read < lockedBytes) std::memset(static_cast<std::uint8_t*>(locked) + read, silence, lockedBytes - read);
    buffer->Unlock();
    // The frequency is read back from the buffer, not from the file, and becomes the base that
    // Play multiplies by the playback rate.
    result = buffer->GetFrequency(m_frequency);
    if (result != plat::SoundOk) LogSoundError(__LINE__, result);
    return S_OK;
}

HRESULT CNSound::Play(std::uint32_t priority, std::uint32_t flags)
{
    // A sound without a buffer answers S_OK, so playing it is silent rather than an error.
    if (!m_buffer) return S_OK;
    bool lost = false;
    RestoreBuffer(m_buffer.get(), &lost);
    // A restored buffer has lost its contents, so it is refilled and moved back to the start
    // before playing.
    if (lost) {
        FillBuffer(m_buffer.get());
        Rewind();
    }
    // Example: a 22050 Hz sound at a playback rate of 2 is set to 44100 Hz. The rate is applied at
    // each Play, so a new rate reaches a sound on its next play.
    const int result = m_buffer->SetFrequency(static_cast<std::uint32_t>(m_frequency * s_playbackRate));
    if (result != plat::SoundOk) {
        LogSoundError(__LINE__, result);
        // If the frequency cannot be set, the sound is not played, but the call still answers
        // S_OK.
        return S_OK;
    }
    return m_buffer->Play(priority, flags) == plat::SoundOk ? S_OK : E_FAIL;
}

void CNSound::Stop()
{
    if (m_buffer) m_buffer->Stop();
}

void CNSound::Rewind()
{
    if (m_buffer) m_buffer->SetCurrentPosition(0);
}

bool CNSound::IsPlaying()
{
    if (!m_buffer) return false;
    std::uint32_t status = 0;
    // The status call's result is ignored; status starts at 0, so a failed query reads as not
    // playing.
    m_buffer->GetStatus(status);
    return (status & plat::StatusPlaying) != 0;
}

void CNSound::ApplyVolume()
{
    if (!m_buffer) return;
    const int result = m_buffer->SetVolume(VolumeToAttenuation(s_volume));
    if (result != plat::SoundOk) LogSoundError(__LINE__, result);
}

void CNSound::SetGlobalVolume(float volume)
{
    s_volume = volume;
    // Only registered sounds, those with a buffer, are updated.
    for (CNSound* sound : s_liveSounds) sound->ApplyVolume();
}

void CNSound::SetPlaybackRate(float rate)
{
    s_playbackRate = rate;
    for (CNSound* sound : s_liveSounds) sound->ApplyVolume();
}
