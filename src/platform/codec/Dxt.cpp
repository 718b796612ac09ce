/*
 * Decodes DXT1, DXT3 and DXT5 blocks by hand into 0xAARRGGBB texels, and encodes by gathering each
 * 4×4 block into RGBA bytes for stb_dxt. Block and level sizes come from the pixel-format table.
 * Both whole-level functions walk the blocks left to right, top row first, at a stride of one
 * block size.
 */
#include "platform/codec/Dxt.h"

#include <algorithm>

#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb_dxt.h>

#include "platform/codec/PixelFormat.h"

namespace plat {

namespace {

std::uint32_t Read16(const std::uint8_t* p)
{
    // Little-endian: the low byte comes first.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}

void Expand565(std::uint32_t c, unsigned rgb[3])
{
    const unsigned r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // The top bits are repeated into the low ones so the full range maps onto 0 to 255: red 31
    // gives 255, and red 16 gives 128 | 4 = 132.
    rgb[0] = (r << 3) | (r >> 2);
    rgb[1] = (g << 2) | (g >> 4);
    rgb[2] = (b << 3) | (b >> 2);
}

// The colour half: four colours, or three and transparent black when DXT1
// orders its end points low first.
void DecodeColors(const std::uint8_t* block, bool allowTransparent, Color out[16])
{
    const std::uint32_t c0 = Read16(block), c1 = Read16(block + 2);
    unsigned a[3], b[3];
    Expand565(c0, a);
    Expand565(c1, b);
    Color palette[4];
    palette[0] = ColorArgb(255, a[0], a[1], a[2]);
    palette[1] = ColorArgb(255, b[0], b[1], b[2]);
    // The colour half of DXT3 and DXT5 always uses four opaque colours. Only DXT1 with c0 <= c1,
    // equal end points included, switches to three colours and transparent black.
    if (c0 > c1 || !allowTransparent) {
        palette[2] = ColorArgb(255, (2 * a[0] + b[0]) / 3, (2 * a[1] + b[1]) / 3, (2 * a[2] + b[2]) / 3);
        palette[3] = ColorArgb(255, (a[0] + 2 * b[0]) / 3, (a[1] + 2 * b[1]) / 3, (a[2] + 2 * b[2]) / 3);
    } else {
        palette[2] = ColorArgb(255, (a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2);
        // Index 3 becomes transparent black, with alpha, red, green and blue all 0.
        palette[3] = 0;
    }
    const std::uint32_t bits = static_cast<std::uint32_t>(block[4]) | static_cast<std::uint32_t>(block[5]) << 8 |
                               static_cast<std::uint32_t>(block[6]) << 16 | static_cast<std::uint32_t>(block[7]) << 24;
    // Two bits per texel, with texel 0 in the lowest bits and rows of four in order.
    for (int i = 0; i < 16; ++i) out[i] = palette[(bits >> (2 * i)) & 3];
}

void SetAlpha(Color& c, unsigned alpha)
{
    // Only the top byte changes; the colour bits are kept.
    c = (c & 0x00ffffffu) | (static_cast<Color>(alpha & 0xff) << 24);
}

}  // namespace

bool IsDxtFormat(Format format)
{
    return PixelFormatOf(format).compressed;
}

std::uint32_t DxtBlockBytes(Format format)
{
    return PixelFormatOf(format).bytes;
}

std::size_t DxtLevelBytes(Format format, std::uint32_t width, std::uint32_t height)
{
    return LevelBytes(format, width, height);
}

void DecodeDxtBlock(Format format, const std::uint8_t* block, Color out[16])
{
    if (format == FmtDxt1) {
        DecodeColors(block, true, out);
        return;
    }
    // DXT3 and DXT5 hold 8 bytes of alpha first, with the colour half after them.
    DecodeColors(block + 8, false, out);
    if (format == FmtDxt3) {
        for (int i = 0; i < 16; ++i) {
            // Each byte holds two texels, the even one in the low nibble. Multiplying by 17
            // stretches 0–15 to 0–255, so 15 gives 255.
            const unsigned nibble = (block[i / 2] >> (4 * (i & 1))) & 15;
            SetAlpha(out[i], nibble * 17);
        }
        return;
    }
    const unsigned a0 = block[0], a1 = block[1];
    unsigned alpha[8] = {a0, a1};
    // With a0 > a1, six levels are interpolated between the ends. Otherwise four are, and the last
    // two indices mean 0 and 255. For a0 = 70 and a1 = 0, level 2 is 6 × 70 / 7 = 60.
    if (a0 > a1) {
        for (unsigned i = 1; i < 7; ++i) alpha[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (unsigned i = 1; i < 5; ++i) alpha[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        alpha[6] = 0;
        alpha[7] = 255;
    }
    std::uint64_t bits = 0;
    // Six bytes give 48 bits: a 3-bit index for each of the 16 texels, texel 0 lowest.
    for (int i = 0; i < 6; ++i) bits |= static_cast<std::uint64_t>(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) SetAlpha(out[i], alpha[(bits >> (3 * i)) & 7]);
}

std::vector<Color> DecompressDxt(Format format, const std::uint8_t* blocks, std::uint32_t width, std::uint32_t height)
{
    std::vector<Color> texels(static_cast<std::size_t>(width) * height);
    // Partial blocks round up, and a zero size still reads one block: a width of 5 gives 2 blocks
    // across.
    const std::uint32_t bw = std::max(1u, (width + 3) / 4), bh = std::max(1u, (height + 3) / 4);
    const std::uint32_t step = DxtBlockBytes(format);
    Color block[16];
    for (std::uint32_t by = 0; by < bh; ++by) {
        for (std::uint32_t bx = 0; bx < bw; ++bx) {
            DecodeDxtBlock(format, blocks + (static_cast<std::size_t>(by) * bw + bx) * step, block);
            // Texels of an edge block that fall past the width or height are dropped.
            for (std::uint32_t y = 0; y < 4 && by * 4 + y < height; ++y)
                for (std::uint32_t x = 0; x < 4 && bx * 4 + x < width; ++x)
                    texels[static_cast<std::size_t>(by * 4 + y) * width + bx * 4 + x] = block[y * 4 + x];
        }
    }
    return texels;
}

std::vector<std::uint8_t> CompressDxt(Format format, const Color* texels, std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> out(DxtLevelBytes(format, width, height));
    const std::uint32_t bw = std::max(1u, (width + 3) / 4), bh = std::max(1u, (height + 3) / 4);
    const std::uint32_t step = DxtBlockBytes(format);
    std::uint8_t rgba[64];
    for (std::uint32_t by = 0; by < bh; ++by) {
        for (std::uint32_t bx = 0; bx < bw; ++bx) {
            for (std::uint32_t y = 0; y < 4; ++y) {
                for (std::uint32_t x = 0; x < 4; ++x) {
                    // Positions past the edge take the last column and row, so a partial block is
                    // filled with copies of the edge texels.
                    const std::uint32_t sx = std::min(bx * 4 + x, width - 1), sy = std::min(by * 4 + y, height - 1);
                    const Color c = texels[static_cast<std::size_t>(sy) * width + sx];
                    std::uint8_t* p = rgba + (y * 4 + x) * 4;
                    // Converts 0xAARRGGBB to the byte order red, green, blue, alpha that stb_dxt
                    // reads.
                    p[0] = static_cast<std::uint8_t>(c >> 16);
                    p[1] = static_cast<std::uint8_t>(c >> 8);
                    p[2] = static_cast<std::uint8_t>(c);
                    p[3] = static_cast<std::uint8_t>(c >> 24);
                }
            }
            std::uint8_t* dest = out.data() + (static_cast<std::size_t>(by) * bw + bx) * step;
            if (format == FmtDxt3) {
                // Explicit alpha: four bits a texel, rounded.
                for (int i = 0; i < 8; ++i) {
                    // Rounds to the nearest of 16 steps: alpha 128 gives (1920 + 127) / 255 = 8.
                    const unsigned lo = (rgba[(2 * i) * 4 + 3] * 15u + 127) / 255;
                    const unsigned hi = (rgba[(2 * i + 1) * 4 + 3] * 15u + 127) / 255;
                    dest[i] = static_cast<std::uint8_t>(lo | hi << 4);
                }
                // The colour half goes after the 8 alpha bytes and is compressed without alpha.
                stb_compress_dxt_block(dest + 8, rgba, 0, STB_DXT_HIGHQUAL);
            } else {
                // With its alpha flag set, stb_dxt writes the DXT5 interpolated alpha block ahead
                // of the colour block in the same 16 bytes.
                stb_compress_dxt_block(dest, rgba, format == FmtDxt5 ? 1 : 0, STB_DXT_HIGHQUAL);
            }
        }
    }
    return out;
}

}  // namespace plat
