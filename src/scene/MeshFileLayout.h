#pragma once
#include <cstddef>
#include <cstdint>

#include "files/CPFileReader.h"

// Record sizes that the mesh and animation files share, and the bound on
// the counts read from them.
constexpr std::size_t kNameSize = 260;
constexpr std::size_t kVertexSize = 48;
constexpr std::size_t kShapeSize = 52;
// 16-bit indices reach no further.
constexpr std::int32_t kMaxVertices = 65535;

// A count of items of itemSize bytes each that the rest of the file can hold.
inline bool CountFits(const CPFileReader& reader, std::int32_t count, std::size_t itemSize)
{
    return !reader.IsOverrun() && count >= 0 && static_cast<std::size_t>(count) <= reader.GetRemaining() / itemSize;
}
