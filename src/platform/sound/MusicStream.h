#pragma once
#include <memory>
#include <string>

#include "platform/sound/SoundTypes.h"

namespace plat {

// A music file decoded while it plays, the way a media graph plays it: Run
// and Stop (which keeps the position), SetPosition, the state and the events
// of the stream. The end of the file posts MusicComplete and leaves the
// stream in the running state until it is stopped. Decoding and feeding the
// output run on one thread of the stream's own, which touches nothing else.
class MusicStream {
public:
    enum State { MusicStopped, MusicRunning };
    enum Event { MusicNoEvent, MusicComplete };

    // Opens the file (the path goes through the path resolver) and prepares
    // it stopped at its start. Null on failure: result and detail say why.
    static std::unique_ptr<MusicStream> Open(const std::string& path, int& result, std::string& detail);

    ~MusicStream();
    MusicStream(const MusicStream&) = delete;
    MusicStream& operator=(const MusicStream&) = delete;

    int Run();
    int Stop();
    int SetPosition(double seconds);
    int GetState(State& state);
    // Takes the oldest waiting event; false when none waits.
    bool GetEvent(Event& event);
    // Attenuation in hundredths of a decibel, VolumeMin to VolumeMax.
    int SetVolume(int volume);
    int GetVolume(int& volume);

    struct Impl;

private:
    explicit MusicStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace plat
