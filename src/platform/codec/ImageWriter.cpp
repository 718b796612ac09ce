/*
 * Turns 0xAARRGGBB texels, or ready-made DDS levels, into whole image files held in byte vectors.
 * TGA and DDS bytes are laid down here with the little-endian append helpers, so each 32-bit texel
 * lands as B, G, R, A. PNG, JPG and BMP go to stb_image_write after ToRgba reorders them into R,
 * G, B, A bytes, and Append collects stb's output in memory.
 */
#include "platform/codec/ImageWriter.h"

#include <cstring>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include "platform/codec/LittleEndian.h"

namespace plat {

namespace {

// Bytes i*4 onwards receive red, green, blue, then alpha, each shifted out of the texel word; e.g.
// 0x80FF2010 becomes FF 20 10 80.
std::vector<std::uint8_t> ToRgba(std::uint32_t width, std::uint32_t height, const Color* texels)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        rgba[i * 4] = static_cast<std::uint8_t>(texels[i] >> 16);
        rgba[i * 4 + 1] = static_cast<std::uint8_t>(texels[i] >> 8);
        rgba[i * 4 + 2] = static_cast<std::uint8_t>(texels[i]);
        rgba[i * 4 + 3] = static_cast<std::uint8_t>(texels[i] >> 24);
    }
    return rgba;
}

// Write callback for stb: context is the output vector given to the stb call, and each chunk is
// appended in the order stb emits it.
void Append(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* p = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

std::vector<std::uint8_t> EncodeTga(std::uint32_t width, std::uint32_t height, const Color* texels, bool topFirst,
                                    bool rle)
{
    // The first 12 header bytes are all zero but the image type, 10 with run-length packets and 2
    // without; width, height, depth and descriptor follow to make 18.
    std::vector<std::uint8_t> out = {0, 0, static_cast<std::uint8_t>(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(out, width);
    Put16(out, height);
    out.push_back(32);
    out.push_back(static_cast<std::uint8_t>(8 | (topFirst ? 0x20 : 0)));  // 8 alpha bits; origin
    for (std::uint32_t row = 0; row < height; ++row) {
        // Without topFirst the rows are emitted from the last one up, so the file is bottom row
        // first as its descriptor says.
        const Color* line = texels + static_cast<std::size_t>(topFirst ? row : height - 1 - row) * width;
        for (std::uint32_t x = 0; x < width;) {
            std::uint32_t run = 1;
            if (rle)
                while (x + run < width && run < 128 && line[x + run] == line[x]) ++run;
            if (rle) out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
            Put32(out, line[x]);  // B, G, R, A
            x += rle ? run : 1;
        }
    }
    return out;
}

std::vector<std::uint8_t> EncodeDds(std::uint32_t width, std::uint32_t height, Format format,
                                    const std::vector<std::vector<std::uint8_t>>& levels)
{
    const bool compressed = format != FmtA8R8G8B8;
    std::vector<std::uint8_t> out;
    out.reserve(128);
    Put32(out, 0x20534444);  // "DDS "
    Put32(out, 124);
    Put32(out, 0x1 | 0x2 | 0x4 | 0x1000 | (levels.size() > 1 ? 0x20000 : 0) | (compressed ? 0x80000 : 0x8));
    Put32(out, height);
    Put32(out, width);
    // For DXT this holds the byte count of level 0, for A8R8G8B8 one row's bytes (width * 4); with
    // no levels it is 0.
    Put32(out, levels.empty() ? 0 : static_cast<std::uint32_t>(compressed ? levels[0].size() : width * 4));
    Put32(out, 0);  // depth
    Put32(out, static_cast<std::uint32_t>(levels.size()));
    for (int i = 0; i < 11; ++i) Put32(out, 0);
    Put32(out, 32);  // pixel format
    if (compressed) {
        Put32(out, 0x4);
        Put32(out, format);
        for (int i = 0; i < 5; ++i) Put32(out, 0);
    } else {
        Put32(out, 0x40 | 0x1);
        Put32(out, 0);
        Put32(out, 32);
        Put32(out, 0x00ff0000);
        Put32(out, 0x0000ff00);
        Put32(out, 0x000000ff);
        Put32(out, 0xff000000);
    }
    Put32(out, 0x1000 | (levels.size() > 1 ? 0x400008 : 0));  // caps
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    for (const auto& level : levels) out.insert(out.end(), level.begin(), level.end());
    return out;
}

std::vector<std::uint8_t> EncodePng(std::uint32_t width, std::uint32_t height, const Color* texels)
{
    std::vector<std::uint8_t> out;
    const auto rgba = ToRgba(width, height, texels);
    stbi_write_png_to_func(Append, &out, static_cast<int>(width), static_cast<int>(height), 4, rgba.data(),
                           static_cast<int>(width * 4));
    return out;
}

std::vector<std::uint8_t> EncodeJpg(std::uint32_t width, std::uint32_t height, const Color* texels, int quality)
{
    std::vector<std::uint8_t> out;
    const auto rgba = ToRgba(width, height, texels);
    stbi_write_jpg_to_func(Append, &out, static_cast<int>(width), static_cast<int>(height), 4, rgba.data(), quality);
    return out;
}

std::vector<std::uint8_t> EncodeBmp(std::uint32_t width, std::uint32_t height, const Color* texels)
{
    std::vector<std::uint8_t> out;
    const auto rgba = ToRgba(width, height, texels);
    stbi_write_bmp_to_func(Append, &out, static_cast<int>(width), static_cast<int>(height), 4, rgba.data());
    return out;
}

}  // namespace plat
