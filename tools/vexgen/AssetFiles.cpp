#include "AssetFiles.h"

#include <cstdio>

#include "platform/system/FileSystem.h"

bool WriteAsset(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    if (plat::WriteFileReplacing(path, bytes.data(), bytes.size())) return true;
    std::fprintf(stderr, "vexgen: cannot write %s\n", path.c_str());
    return false;
}

unsigned NoiseByte(unsigned x, unsigned y)
{
    unsigned h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return (h ^ (h >> 16)) & 0xffu;
}
