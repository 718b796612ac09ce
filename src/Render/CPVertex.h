#pragma once
#include <cstdint>

#include "platform/math/MathTypes.h"

// The one vertex layout of the engine, 48 bytes; indices are 16-bit everywhere.
struct CPVertex {
    plat::Vec3 position;
    plat::Vec3 normal;
    std::uint32_t diffuse;   // 0xAARRGGBB
    std::uint32_t specular;  // 0xAARRGGBB
    float tu, tv;            // first texture coordinates
    float tu2, tv2;          // second texture coordinates
};
static_assert(sizeof(CPVertex) == 48);

// position, normal, diffuse, specular, two coordinate pairs
inline constexpr std::uint32_t kCPVertexFvf = 0x2d2;
