#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsTypes.h"

namespace plat {

enum class ImageFileFormat { Unknown, Dds, Tga, Jpg, Png, Bmp };

// A decoded image file: level 0 and, when the file stores them, smaller
// levels, each top row first. The format is A8R8G8B8 (X8R8G8B8 when the
// file has no alpha), one texel a 0xAARRGGBB word, or one of the DXT
// formats as the file's blocks.
struct Image {
    ImageFileFormat fileFormat = ImageFileFormat::Unknown;
    Format format = FmtUnknown;
    std::uint32_t width = 0, height = 0;
    std::vector<std::vector<std::uint8_t>> levels;
};

// Sides beyond this are refused before anything is decoded.
inline constexpr std::uint32_t kMaxImageSide = 8192;

// Decodes the bytes, whose kind is told by the bytes themselves: DDS by our
// own reader (uncompressed or DXT1/3/5), JPG by libjpeg, TGA, PNG and BMP by
// stb_image. Truncated, garbled or oversized data fails with a reason.
bool ReadImage(const void* data, std::size_t size, Image& image, std::string* error = nullptr);
bool ReadDds(const void* data, std::size_t size, Image& image, std::string* error = nullptr);
bool ReadJpeg(const void* data, std::size_t size, Image& image, std::string* error = nullptr);
bool ReadStbImage(const void* data, std::size_t size, Image& image, std::string* error = nullptr);

// The kind of image file the bytes begin like (TGA, which has no mark, is
// what is left).
ImageFileFormat SniffImageFormat(const void* data, std::size_t size);

}  // namespace plat
