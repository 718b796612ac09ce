/*
 * Builds the intro video: DrawFrame paints each frame from its number alone, Sound synthesises the
 * whole track up front, and WriteIntroVideo passes both to plat::WriteVideo, which writes
 * Video/intro.avi. Frame count and track length both come from kFps and kFrames, so 100 frames at
 * 25 per second match 4 seconds of sound.
 */
#include "IntroVideo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>

#include "platform/video/VideoWriter.h"

namespace {

constexpr int kFps = 25;
constexpr int kFrames = 4 * kFps;
constexpr int kAudioRate = 22050;

std::uint32_t RgbPixel(double r, double g, double b)
{
    auto c = [](double v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0, 255.0)); };
    return 0xff000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}

// A dusk sky, a bright sun rising over dark hills, and a bar under the band
// that fills as the intro runs.
void DrawFrame(int n, std::uint32_t* pixels)
{
    // t runs from 0 on the first frame to 1 on frame 99, so the sun moves from (60, 190) to (260,
    // 100) and the bar grows to 300 pixels.
    const double t = static_cast<double>(n) / (kFrames - 1);
    const double sunX = 60.0 + 200.0 * t, sunY = 190.0 - 90.0 * t, sunR = 26.0;
    for (int y = 0; y < kIntroHeight; ++y) {
        for (int x = 0; x < kIntroWidth; ++x) {
            std::uint32_t& p = pixels[y * kIntroWidth + x];
            if (y < kIntroBandHeight) {
                // Outside the bar's rows 30 to 35 the band keeps exactly kIntroBandColour, which
                // the tests look for.
                const bool bar = y >= 30 && y < 36 && x >= 10 && x < 10 + static_cast<int>(300 * t);
                p = bar ? 0xffffffffu : kIntroBandColour;
                continue;
            }
            const double sky = static_cast<double>(y - kIntroBandHeight) / (kIntroHeight - kIntroBandHeight);
            const double hill = 180.0 + 18.0 * std::sin(x * 0.035 + 1.0) + 10.0 * std::sin(x * 0.11);
            const double dx = x - sunX, dy = y - sunY;
            const double d = std::sqrt(dx * dx + dy * dy);
            // The hill test comes before the sun's, so the hills hide a low sun.
            if (y > hill) {
                p = RgbPixel(25, 35 + 10 * sky, 30);
            } else if (d < sunR) {
                p = RgbPixel(255, 240, 200);
            } else {
                // The glow falls linearly from the sun's rim to nothing 60 pixels out.
                const double glow = std::max(0.0, 1.0 - (d - sunR) / 60.0);
                p = RgbPixel(60 + 150 * sky + 80 * glow, 40 + 60 * sky + 60 * glow, 110 - 40 * sky + 20 * glow);
            }
        }
    }
}

// A rising chord under a low drone, fading in and out.
std::vector<std::int16_t> Sound()
{
    // 100 × 22050 / 25 = 88200 samples.
    const int count = kFrames * kAudioRate / kFps;
    std::vector<std::int16_t> s(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kAudioRate, u = static_cast<double>(i) / count;
        // The envelope rises over the first 0.3 s and falls over the last quarter.
        const double envelope = std::min({1.0, t / 0.3, (1.0 - u) * 4.0});
        // The chord climbs from 110 to 165 Hz.
        const double base = 110.0 * (1.0 + 0.5 * u);
        double v = 0.35 * std::sin(2 * std::numbers::pi * 55.0 * t);
        for (double ratio : {1.0, 1.25, 1.5}) v += 0.2 * std::sin(2 * std::numbers::pi * base * ratio * t);
        // The peak sum is 0.35 + 3 × 0.2 = 0.95, so scaling by 20000 stays below the int16 limit.
        s[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::clamp(v * envelope, -1.0, 1.0) * 20000.0);
    }
    return s;
}

}  // namespace

bool WriteIntroVideo(const std::string& dataFolder)
{
    const std::filesystem::path folder = std::filesystem::path(dataFolder) / "Video";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    plat::VideoSource source;
    source.width = kIntroWidth;
    source.height = kIntroHeight;
    source.framesPerSecond = kFps;
    source.frameCount = kFrames;
    source.drawFrame = DrawFrame;
    source.sound = Sound();
    source.sampleRate = kAudioRate;
    std::string detail;
    if (!plat::WriteVideo((folder / "intro.avi").string(), source, detail)) {
        std::fprintf(stderr, "vexgen: %s\n", detail.c_str());
        return false;
    }
    return true;
}
