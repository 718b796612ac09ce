/*
 * Collects bytes in memory and writes nothing to disk until Save. WriteInt stores values low byte
 * first, and WriteString stores a length followed by the text, matching what CPFileReader reads
 * back. Save writes the whole buffer through plat::WriteFileReplacing, first scrambling a copy
 * when the writer was built to scramble.
 */
#include "files/CPFileWriter.h"

#include <utility>

#include "files/CPScramble.h"
#include "platform/system/FileSystem.h"

CPFileWriter::CPFileWriter(std::string fileName, bool scramble) : m_fileName(std::move(fileName)), m_scramble(scramble) {}

HRESULT CPFileWriter::Write(const void* bytes, std::size_t n)
{
    if (n < 1) return S_OK;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    // Never fails; the buffer only grows, so each Save writes everything written so far.
    m_bytes.insert(m_bytes.end(), p, p + n);
    return S_OK;
}

void CPFileWriter::WriteInt(std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    // 258 becomes 02 01 00 00.
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    Write(b, 4);
}

void CPFileWriter::WriteString(std::string_view text)
{
    // The size is stored as an int32 and read back as a u32.
    WriteInt(static_cast<std::int32_t>(text.size()));
    Write(text.data(), text.size());
}

HRESULT CPFileWriter::Save()
{
    if (!m_scramble) return plat::WriteFileReplacing(m_fileName, m_bytes.data(), m_bytes.size()) ? S_OK : E_FAIL;
    // Scrambled in a copy, so that saving twice writes the same file.
    std::vector<std::uint8_t> scrambled = m_bytes;
    Scramble(scrambled.data(), scrambled.size());
    return plat::WriteFileReplacing(m_fileName, scrambled.data(), scrambled.size()) ? S_OK : E_FAIL;
}

bool CPFileWriter::MakeFolder(std::string_view folder)
{
    return plat::MakeFolder(folder);
}
