#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/GraphicsTypes.h"

namespace plat {

// The three block-compressed formats: 4×4 texels per block, 8 bytes for
// DXT1, 16 for DXT3 and DXT5 (explicit or interpolated alpha first).
bool IsDxtFormat(Format format);
std::uint32_t DxtBlockBytes(Format format);
// Bytes of one level of width × height texels.
std::size_t DxtLevelBytes(Format format, std::uint32_t width, std::uint32_t height);

// One block to its 16 texels (0xAARRGGBB, row by row).
void DecodeDxtBlock(Format format, const std::uint8_t* block, Color out[16]);
// A whole level to width × height texels, top row first.
std::vector<Color> DecompressDxt(Format format, const std::uint8_t* blocks, std::uint32_t width,
                                 std::uint32_t height);
// Texels to blocks of the format; edge blocks repeat the last row and column.
std::vector<std::uint8_t> CompressDxt(Format format, const Color* texels, std::uint32_t width,
                                      std::uint32_t height);

}  // namespace plat
