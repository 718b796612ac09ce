// Our DDS reader on arbitrary bytes, and the block decoder on what it keeps.
#include <cstdint>

#include "platform/codec/Dxt.h"
#include "platform/codec/ImageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    plat::Image image;
    if (!plat::ReadDds(data, size, image)) return 0;
    if (plat::IsDxtFormat(image.format) && image.width * image.height <= 1024 * 1024)
        plat::DecompressDxt(image.format, image.levels[0].data(), image.width, image.height);
    return 0;
}
