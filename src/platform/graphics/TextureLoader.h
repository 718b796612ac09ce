#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/graphics/GraphicsTypes.h"
#include "platform/codec/ImageReader.h"

namespace plat {

class GraphicsDevice;
class Texture;

// What the file held.
struct ImageInfo {
    std::uint32_t width = 0, height = 0;
    std::uint32_t mipLevels = 0;  // levels stored in the file
    Format format = FmtUnknown;
    ImageFileFormat fileFormat = ImageFileFormat::Unknown;
};

// A texture from an image file's bytes (any kind ReadImage knows), at the
// file's own size, with `levels` mip levels (0: the full chain down to 1×1)
// in `format` (FmtUnknown keeps the file's: DXT stays DXT, anything else
// becomes A8R8G8B8 or X8R8G8B8; a DXT format compresses). Levels the file
// does not store are filtered down from the level above. Rows top first,
// so v = 0 is the top of the picture. The caller holds the first reference.
Result CreateTextureFromFileInMemory(GraphicsDevice* device, const void* data, std::size_t size,
                                     std::uint32_t levels, Format format, Pool pool, Texture** texture,
                                     ImageInfo* info = nullptr, std::string* error = nullptr);

}  // namespace plat
