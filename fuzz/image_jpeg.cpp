// The JPEG reader on arbitrary bytes.
#include <cstdint>

#include "platform/codec/ImageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    plat::Image image;
    plat::ReadJpeg(data, size, image);
    return 0;
}
