#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/CPResult.h"

// How the program writes its files: bytes are collected in memory, then
// Save writes them whole or not at all.
class CPFileWriter {
public:
    CPFileWriter(std::string fileName, bool scramble);
    virtual ~CPFileWriter() = default;

    HRESULT Write(const void* bytes, std::size_t n);
    void WriteInt(std::int32_t value);
    // A u32 length and the bytes, without a closing zero.
    void WriteString(std::string_view text);

    // Replaces the file through a temporary one beside it (scrambled first
    // when asked). E_FAIL when anything fails; the old file then stays whole.
    HRESULT Save();

    const std::vector<std::uint8_t>& GetBytes() const { return m_bytes; }

    // Makes the folder that files are to be saved into when it is missing
    // (its parent must exist); false when no folder stands there after.
    static bool MakeFolder(std::string_view folder);

private:
    std::vector<std::uint8_t> m_bytes;
    std::string m_fileName;
    bool m_scramble;
};
