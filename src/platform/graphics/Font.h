#pragma once
#include <cstdint>

#include "platform/graphics/GraphicsTypes.h"

namespace plat {

class GraphicsDevice;

enum TextFormat : std::uint32_t { TextLeft = 0, TextTop = 0, TextNoClip = 0x100 };

// A small built-in bitmap font for diagnostics text. It draws through the
// device with its own states and puts back the ones it changed.
class Font {
public:
    // height: pixel height of a line; weight 700 and above draws bold.
    static Result Create(GraphicsDevice* device, int height, int weight, Font** font);
    void Release() { delete this; }

    // Draws the text (count −1: up to its end) from the rectangle's top
    // left, clipped to the rectangle; answers the height drawn.
    int DrawText(const char* text, int count, const Rect& rect, std::uint32_t format, Color color);
    void OnLostDevice() {}
    void OnResetDevice() {}

private:
    Font(GraphicsDevice* device, int scale, bool bold) : m_device(device), m_scale(scale), m_bold(bold) {}

    GraphicsDevice* m_device;
    int m_scale;
    bool m_bold;
};

}  // namespace plat
