/*
 * Plays one music stream at a time and fades between tracks. PlayMusic opens a track at once when
 * none has been opened, fading it in from 0; otherwise it starts fading the current track out.
 * Each Update moves the fade level by the frame time, capped at 0.1 per call, so a full fade needs
 * at least ten updates. When a fade-out ends, the pending track opens looping and fades in. The
 * stream's volume is the fade level times m_volume, and a looping track is restarted whenever its
 * stream is not running.
 */
#include "Sound/CPMusic.h"

#include <algorithm>

#include "core/CPGlobalTimer.h"
#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "Sound/CNSound.h"

CPMusic* g_music = nullptr;

namespace {

void LogMusicError(int line, int result, const std::string& detail = {})
{
    LogPlatformError("Sound\\PMusic", line, plat::SoundResultName(result),
                     detail.empty() ? plat::SoundResultDescription(result) : detail.c_str());
}

}  // namespace

// The starting volume is the musicVolume setting.
CPMusic::CPMusic() : m_volume(musicVolume)
{
    g_music = this;
}

CPMusic::~CPMusic()
{
    Close();
    if (g_music == this) g_music = nullptr;
}

bool CPMusic::PlayMusic(const std::string& name, bool loop)
{
    // The pending track is recorded in both branches, but only the fade-out path reads it, when it
    // ends in Update.
    m_pendingTrack = name;
    // m_currentTrack is set by Open even when the stream fails to open, so after any earlier
    // attempt a new track goes through the fade-out path.
    if (m_currentTrack.empty()) {
        Open(name, loop);
        m_fadingIn = true;
        m_fadeLevel = 0.0f;
    } else {
        // The pending track opens looping when the fade-out ends.
        m_fadingOut = true;
        m_fadeLevel = 1.0f;
    }
    return true;
}

bool CPMusic::Open(const std::string& name, bool loop)
{
    Close();
    m_currentTrack = name;
    // m_open stays false unless a stream exists, and Start, Stop and Update check it before they
    // touch the stream.
    m_open = false;
    const std::string path = "Data\\Music\\" + name;
    m_loop = loop;
    int result = plat::SoundOk;
    std::string detail;
    m_stream = plat::MusicStream::Open(path, result, detail);
    if (!m_stream) {
        LogMusicError(__LINE__, result, detail);
        return false;
    }
    m_open = true;
    // This applies the unscaled volume; while a fade is running, the next Update replaces it with
    // the faded level.
    SetVolume(m_volume);
    return true;
}

void CPMusic::Close()
{
    m_stream.reset();
}

void CPMusic::ApplyVolume(float volume)
{
    const int result = m_stream->SetVolume(VolumeToAttenuation(volume));
    if (result != plat::SoundOk) LogMusicError(__LINE__, result);
}

void CPMusic::SetVolume(float volume)
{
    m_volume = volume;
    if (m_stream) ApplyVolume(volume);
}

bool CPMusic::Start()
{
    int result = plat::SoundOk;
    // With no open stream, Start only stores the volume and reports success.
    if (m_open) {
        result = m_stream->Run();
        if (result != plat::SoundOk) LogMusicError(__LINE__, result);
    }
    SetVolume(m_volume);
    return !m_open || result == plat::SoundOk;
}

void CPMusic::Stop()
{
    if (!m_open) return;
    int result = m_stream->Stop();
    // The stream is rewound only after a successful stop, so the next run starts from the
    // beginning.
    if (result == plat::SoundOk) result = m_stream->SetPosition(0);
    if (result != plat::SoundOk) LogMusicError(__LINE__, result);
}

void CPMusic::Update()
{
    // Example: a frame time of 0.25 moves the fade by only 0.1.
    const float step = std::min(g_frameTime, 0.1f);
    bool faded = false;
    if (m_fadingIn) {
        faded = true;
        m_fadeLevel += step;
        if (m_fadeLevel >= 1.0f) {
            m_fadeLevel = 1.0f;
            m_fadingIn = false;
        }
    } else if (m_fadingOut) {
        faded = true;
        m_fadeLevel -= step;
        if (m_fadeLevel <= 0.0f) {
            m_fadeLevel = 0.0f;
            m_fadingOut = false;
            m_fadingIn = true;
            // The pending track always opens looping, whatever loop flag PlayMusic was given.
            Open(m_pendingTrack, true);
        }
    }
    if (faded && m_stream) ApplyVolume(m_fadeLevel * m_volume);

    if (!m_open) return;
    plat::MusicStream::Event event;
    // On completion, Stop rewinds the stream to 0. A looping track is then started again just
    // below; a track that does not loop stays stopped at its start.
    if (m_stream->GetEvent(event) && event == plat::MusicStream::MusicComplete) Stop();
    plat::MusicStream::State state;
    m_stream->GetState(state);
    if (state != plat::MusicStream::MusicRunning && m_loop) {
        int result = m_stream->SetPosition(0);
        if (result == plat::SoundOk) result = m_stream->Run();
        if (result != plat::SoundOk) LogMusicError(__LINE__, result);
    }
}
