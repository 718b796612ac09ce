// The stb_image path (TGA, PNG, BMP) on arbitrary bytes.
#include <cstdint>

#include "platform/codec/ImageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    plat::Image image;
    plat::ReadStbImage(data, size, image);
    return 0;
}
