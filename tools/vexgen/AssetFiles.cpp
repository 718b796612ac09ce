/*
 * Helpers for the vexgen asset generator: a hash noise, packing 0-to-1 channels into ARGB colours,
 * sampling a texel callback into a TGA image, and writing the bytes out with a stderr note on
 * failure.
 */
#include "AssetFiles.h"

#include <algorithm>
#include <cstdio>

#include "platform/codec/ImageWriter.h"
#include "platform/system/FileSystem.h"

bool WriteAsset(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Only a failed write reaches the message, so a caller that ANDs the results learns of the
    // failure and the log names the path.
    if (plat::WriteFileReplacing(path, bytes.data(), bytes.size())) return true;
    std::fprintf(stderr, "vexgen: cannot write %s\n", path.c_str());
    return false;
}

unsigned NoiseByte(unsigned x, unsigned y)
{
    // Unsigned multiplication wraps modulo 2^32, which is well defined, so the hash is the same on
    // every build.
    unsigned h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return (h ^ (h >> 16)) & 0xffu;
}

std::uint32_t Byte(float v)
{
    // Clamping first saturates out-of-range input; the added 0.5 rounds before truncation, so 0.5
    // gives 128.
    return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

plat::Color Argb(float a, float r, float g, float b)
{
    // Alpha takes the top byte, so Argb(1, 1, 0, 0) gives 0xFFFF0000.
    return Byte(a) << 24 | Byte(r) << 16 | Byte(g) << 8 | Byte(b);
}

std::vector<std::uint8_t> Texture(std::uint32_t width, std::uint32_t height,
                                  const std::function<plat::Color(float, float)>& texel)
{
    std::vector<plat::Color> texels(static_cast<std::size_t>(width) * height);
    // Sampling at texel centres keeps u and v off the edges: for a width of 4, x = 0 gives 0.125
    // and x = 3 gives 0.875.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            texels[static_cast<std::size_t>(y) * width + x] =
                texel((static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                      (static_cast<float>(y) + 0.5f) / static_cast<float>(height));
    return plat::EncodeTga(width, height, texels.data());
}

std::vector<std::uint8_t> Texture(std::uint32_t size, const std::function<plat::Color(float, float)>& texel)
{
    return Texture(size, size, texel);
}
