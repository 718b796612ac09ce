#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

// What a video file is made of: frames drawn one at a time as 0xXXRRGGBB
// pixels, top row first, and an optional mono 16-bit sound track.
struct VideoSource {
    int width = 0;
    int height = 0;
    int framesPerSecond = 25;
    int frameCount = 0;
    // Fills width × height pixels of frame n.
    std::function<void(int n, std::uint32_t* pixels)> drawFrame;
    std::vector<std::int16_t> sound;
    int sampleRate = 22050;  // one the sound encoder takes: 16000, 22050, 24000, 32000, 44100, 48000
};

// Encodes the source into an AVI file with the media library's own MPEG-4
// part 2 video and MPEG audio layer II encoders, written whole (through a
// temporary file beside it) or not at all. False with the reason in detail.
bool WriteVideo(const std::string& path, const VideoSource& source, std::string& detail);

}  // namespace plat
