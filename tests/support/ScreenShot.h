#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsTypes.h"

class XvfbServer;

// The whole screen of a test X server, read through xwd.
struct Screen {
    std::uint32_t width = 0, height = 0;
    std::vector<plat::Color> pixels;  // 0xAARRGGBB
    plat::Color At(std::uint32_t x, std::uint32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool Empty() const { return pixels.empty(); }
};

// The root window; an empty screen when the dump could not be read.
Screen GrabScreen(const XvfbServer& x);

inline int Red(plat::Color c) { return (c >> 16) & 0xff; }
inline int Green(plat::Color c) { return (c >> 8) & 0xff; }
inline int Blue(plat::Color c) { return c & 0xff; }

// Pixels passing test in [x0, x1) × [y0, y1), clipped to the screen.
int CountPixels(const Screen& s, int x0, int y0, int x1, int y1, bool (*test)(plat::Color));

// Share of the pixels in [x0, x1) × [y0, y1) (clipped to the screen) that
// pass test; 0 for a region off the screen.
double SharePixels(const Screen& s, int x0, int y0, int x1, int y1, bool (*test)(plat::Color));

// Pixels that differ between two shots of one screen in [x0, x1) × [y0, y1).
int CountChangedPixels(const Screen& a, const Screen& b, int x0, int y0, int x1, int y1);

// Takes shots a quarter second apart until one holds at least atLeast
// pixels passing test in [x0, x1) × [y0, y1), at most tries of them; the
// last shot. The default leaves a loaded machine a minute and more.
Screen WaitForRegion(const XvfbServer& x, int x0, int y0, int x1, int y1, bool (*test)(plat::Color), int atLeast,
                     int tries = 240);

// Writes the shot as a PNG to the path the environment variable names, when
// it is set: a way to look at what a test saw.
void SaveShotIfAsked(const Screen& s, const char* variable);
// Writes the shot as a PNG to the path; nothing for an empty shot.
void SaveShot(const Screen& s, const std::string& path);
