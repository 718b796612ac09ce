#pragma once
#include <cstdint>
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
