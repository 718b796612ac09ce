#pragma once
#include <cstdint>
#include <vector>

#include "platform/graphics/GraphicsTypes.h"

namespace plat {

// Image files from texels (0xAARRGGBB, top row first), for the content
// generator and the tests; the game itself only reads images.

// Uncompressed 32-bit TGA, stored top row first or bottom row first as
// asked; with rle, run-length packets.
std::vector<std::uint8_t> EncodeTga(std::uint32_t width, std::uint32_t height, const Color* texels,
                                    bool topFirst = false, bool rle = false);
// DDS holding the given levels as they stand: DXT blocks, or A8R8G8B8
// texels (4 bytes each) for FmtA8R8G8B8.
std::vector<std::uint8_t> EncodeDds(std::uint32_t width, std::uint32_t height, Format format,
                                    const std::vector<std::vector<std::uint8_t>>& levels);
std::vector<std::uint8_t> EncodePng(std::uint32_t width, std::uint32_t height, const Color* texels);
std::vector<std::uint8_t> EncodeJpg(std::uint32_t width, std::uint32_t height, const Color* texels,
                                    int quality = 95);
std::vector<std::uint8_t> EncodeBmp(std::uint32_t width, std::uint32_t height, const Color* texels);

}  // namespace plat
