// enemies.dat on arbitrary bytes.
#include <cstdint>
#include <string_view>

#include "game/CPEnemyTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CPEnemyTable table;
    // Read takes the bytes directly as text, so no scratch folder or file is needed.
    table.Read(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
