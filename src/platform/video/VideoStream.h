#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

// The layout frames are converted to, matching the texture they are copied
// into: 32-bit 0xXXRRGGBB or 16-bit 5-6-5, both little-endian words.
enum class VideoPixels { X8R8G8B8, R5G6B5 };

// A video file read from disk and shown frame by frame, the way a media
// stream with a picture surface is read: Run and Stop (which keeps the
// position), Rewind, and Update, which brings the newest frame whose time
// has come into the frame surface. Time runs on the high-resolution clock
// while the stream runs. The sound track, when the file has one and there
// is a sound device, plays alongside through the music output.
class VideoStream {
public:
    enum class Frame {
        New,     // the frame surface holds a newer frame
        NotYet,  // the next frame's time has not come
        End,     // the last frame has had its time
    };

    // Widths and heights above this are refused: no texture would hold them.
    static constexpr int kMaxSize = 4096;

    // Opens the file (the path goes through the path resolver); the sound
    // track only when asked. Null on failure, with the reason in detail.
    static std::unique_ptr<VideoStream> Open(const std::string& path, VideoPixels pixels, std::string& detail,
                                             bool withSound = true);

    ~VideoStream();
    VideoStream(const VideoStream&) = delete;
    VideoStream& operator=(const VideoStream&) = delete;

    int GetWidth() const;
    int GetHeight() const;
    // Seconds of stream time shown so far.
    double GetPosition() const;

    void Run();
    void Stop();
    bool IsRunning() const;
    // Back to the first frame; false when the file cannot seek.
    bool Rewind();

    Frame Update();
    // The frame surface: GetHeight() rows of GetPitch() bytes, top row first.
    const std::uint8_t* GetPixels() const;
    int GetPitch() const;

    bool HasSound() const;
    // Attenuation of the sound track in hundredths of a decibel, -10000 to 0.
    void SetVolume(int volume);

    struct Impl;

private:
    explicit VideoStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace plat
