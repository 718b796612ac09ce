#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/graphics/GraphicsTypes.h"

namespace plat {

// What the engine knows of a pixel format, said once: the image readers,
// the DXT code, the texture loader and textures all read this table.
struct PixelFormatInfo {
    Format format;
    std::uint32_t bytes;  // per pixel, or per 4×4 block when compressed
    bool compressed;      // stored in 4×4 blocks
    bool opaque;          // alpha reads as 1
    bool argb32;          // 8 bits a channel in one 32-bit word
};

// The entry of a format; a format the table does not hold answers the
// 32-bit ARGB layout under FmtUnknown.
const PixelFormatInfo& PixelFormatOf(Format format);
// Bytes of one row of blocks or pixels, the rows of a level, and a level.
std::uint32_t LevelPitch(Format format, std::uint32_t width);
std::uint32_t LevelRows(Format format, std::uint32_t height);
std::size_t LevelBytes(Format format, std::uint32_t width, std::uint32_t height);

}  // namespace plat
