/*
 * Grabs a test X server's root window by running xwd and parsing its dump into a Screen of ARGB
 * pixels. The counting helpers work on half-open regions clipped to the screen, and
 * CountChangedPixels also to the smaller of two shots. WaitForRegion grabs repeatedly by a count
 * of tries until enough pixels pass a test. SaveShot encodes a shot as PNG, and SaveShotIfAsked
 * does so only when an environment variable names a path.
 */
#include "support/ScreenShot.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/codec/ImageWriter.h"
#include "support/Process.h"
#include "support/Xvfb.h"

namespace {

std::uint32_t BigEndian(const std::string& b, std::size_t at)
{
    // Each char goes through unsigned char first, so bytes of 0x80 and above do not sign-extend.
    auto u = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])); };
    // Bytes 00 00 01 40 give 320.
    return (u(0) << 24) | (u(1) << 16) | (u(2) << 8) | u(3);
}

}  // namespace

Screen GrabScreen(const XvfbServer& x)
{
    Screen s;
    int rc = 0;
    // env sets the server's DISPLAY for xwd alone; -root dumps the whole screen, captured as raw
    // bytes.
    const std::string b = RunAndCapture({"env", x.DisplayEnv(), "xwd", "-root", "-silent"}, &rc);
    // A dump this short cannot hold the header fields read below, the last of them at 76 to 80.
    if (rc != 0 || b.size() < 100) return s;
    const std::uint32_t headerSize = BigEndian(b, 0), width = BigEndian(b, 16), height = BigEndian(b, 20);
    const std::uint32_t bitsPerPixel = BigEndian(b, 44), bytesPerLine = BigEndian(b, 48), colours = BigEndian(b, 76);
    // Pixels begin after the header and the colour table, 12 bytes an entry.
    const std::size_t start = std::size_t(headerSize) + std::size_t(colours) * 12;
    // Only 24 and 32 bits a pixel, and the whole pixel area must be there: 480 lines of 2560 bytes
    // for 640 × 480 at 32 bits.
    if ((bitsPerPixel != 32 && bitsPerPixel != 24) || b.size() < start + std::size_t(bytesPerLine) * height) return s;
    s.width = width;
    s.height = height;
    s.pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t px = 0; px < width; ++px) {
            // Little-endian dumps: blue, green, red.
            const auto* p = reinterpret_cast<const unsigned char*>(&b[start + std::size_t(y) * bytesPerLine + px * (bitsPerPixel / 8)]);
            // Alpha is 255 for every pixel.
            s.pixels[static_cast<std::size_t>(y) * width + px] = plat::ColorArgb(255, p[2], p[1], p[0]);
        }
    return s;
}

int CountPixels(const Screen& s, int x0, int y0, int x1, int y1, bool (*test)(plat::Color))
{
    int hits = 0;
    // Clipping is per pixel, so parts of the region off the screen count nothing.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (x >= 0 && y >= 0 && x < static_cast<int>(s.width) && y < static_cast<int>(s.height))
                hits += test(s.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
    return hits;
}

double SharePixels(const Screen& s, int x0, int y0, int x1, int y1, bool (*test)(plat::Color))
{
    const int w = static_cast<int>(s.width), h = static_cast<int>(s.height);
    // Clipped on each axis: x0 = -10, x1 = 10 on a 640 wide screen gives 10 columns.
    const int area = std::max(0, std::min(x1, w) - std::max(x0, 0)) * std::max(0, std::min(y1, h) - std::max(y0, 0));
    // A region wholly off the screen gives 0 instead of a division by zero.
    return area > 0 ? static_cast<double>(CountPixels(s, x0, y0, x1, y1, test)) / area : 0.0;
}

int CountChangedPixels(const Screen& a, const Screen& b, int x0, int y0, int x1, int y1)
{
    int changed = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Only the part inside both shots is compared.
            if (x < 0 || y < 0 || x >= static_cast<int>(std::min(a.width, b.width)) ||
                y >= static_cast<int>(std::min(a.height, b.height)))
                continue;
            const auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
            changed += a.At(ux, uy) != b.At(ux, uy);
        }
    return changed;
}

Screen WaitForRegion(const XvfbServer& x, int x0, int y0, int x1, int y1, bool (*test)(plat::Color), int atLeast,
                     int tries)
{
    Screen shot;
    for (int i = 0; i < tries; ++i) {
        shot = GrabScreen(x);
        // A failed grab is empty and never counts; after the last try the shot returned may still
        // fail the test, or be empty.
        if (!shot.Empty() && CountPixels(shot, x0, y0, x1, y1, test) >= atLeast) break;
        usleep(250000);
    }
    return shot;
}

void SaveShotIfAsked(const Screen& s, const char* variable)
{
    // An unset variable writes nothing.
    if (const char* path = std::getenv(variable)) SaveShot(s, path);
}

void SaveShot(const Screen& s, const std::string& path)
{
    if (s.Empty()) return;
    const std::vector<std::uint8_t> png = plat::EncodePng(s.width, s.height, s.pixels.data());
    // A file that cannot be opened is skipped without a word.
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
    }
}
