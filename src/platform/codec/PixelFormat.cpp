/*
 * A fixed table of per-format sizes and flags, searched linearly, from which the level helpers
 * derive row pitch, row count and level size.
 */
#include "platform/codec/PixelFormat.h"

#include <algorithm>

namespace plat {

namespace {

constexpr PixelFormatInfo kFormats[] = {
    {FmtA8R8G8B8, 4, false, false, true},
    {FmtX8R8G8B8, 4, false, true, true},
    {FmtR5G6B5, 2, false, true, false},
    {FmtX1R5G5B5, 2, false, true, false},
    {FmtA1R5G5B5, 2, false, false, false},
    {FmtDxt1, 8, true, false, false},
    {FmtDxt3, 16, true, false, false},
    {FmtDxt5, 16, true, false, false},
};

constexpr PixelFormatInfo kUnknown = {FmtUnknown, 4, false, false, false};

}  // namespace

const PixelFormatInfo& PixelFormatOf(Format format)
{
    for (const PixelFormatInfo& info : kFormats)
        if (info.format == format) return info;
    return kUnknown;
}

std::uint32_t LevelPitch(Format format, std::uint32_t width)
{
    const PixelFormatInfo& f = PixelFormatOf(format);
    // Compressed widths round up to whole 4-texel blocks, never fewer than one: DXT1 at width 5
    // gives 2 * 8 = 16 bytes, and at width 1 or 0 gives 8.
    return f.compressed ? std::max(1u, (width + 3) / 4) * f.bytes : width * f.bytes;
}

std::uint32_t LevelRows(Format format, std::uint32_t height)
{
    return PixelFormatOf(format).compressed ? std::max(1u, (height + 3) / 4) : height;
}

std::size_t LevelBytes(Format format, std::uint32_t width, std::uint32_t height)
{
    // Multiplied in size_t, so the product is not cut to 32 bits.
    return static_cast<std::size_t>(LevelPitch(format, width)) * LevelRows(format, height);
}

}  // namespace plat
