#pragma once
#include <memory>
#include <string>

#include "core/CPTask.h"
#include "platform/sound/MusicStream.h"

// Plays one music file of Data\Music at a time and cross-fades between
// tracks: a new track fades the old one out, then opens and fades in.
// Music goes on while the game is paused: the stream plays on its own.
class CPMusic : public CPTask {
public:
    CPMusic();
    ~CPMusic() override;

    std::uint32_t GetObjectSize() override { return 92; }
    std::string GetTypeName() override { return "CPMusic"; }
    // Start and Stop run and stop the track; they leave the task's flags be.
    bool Start() override;
    void Update() override;
    void Stop() override;
    int GetKind() override { return 3; }

    bool PlayMusic(const std::string& name, bool loop);
    bool Open(const std::string& name, bool loop);
    void Close();
    void SetVolume(float volume);

    const std::string& GetCurrentTrack() const { return m_currentTrack; }
    bool IsOpen() const { return m_open; }
    bool IsFadingIn() const { return m_fadingIn; }
    bool IsFadingOut() const { return m_fadingOut; }
    float GetFadeLevel() const { return m_fadeLevel; }
    const std::string& GetPendingTrack() const { return m_pendingTrack; }
    // The open stream, null when none is.
    plat::MusicStream* GetStream() const { return m_stream.get(); }

private:
    void ApplyVolume(float volume);

    // The stream stands for the graph and its control, event, position and
    // audio interfaces alike.
    std::unique_ptr<plat::MusicStream> m_stream;
    bool m_loop = false;
    std::string m_currentTrack;
    bool m_open = false;
    float m_volume;
    bool m_fadingOut = false;
    bool m_fadingIn = false;
    float m_fadeLevel = 0.0f;
    std::string m_pendingTrack;
};

extern CPMusic* g_music;
