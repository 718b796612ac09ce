/*
 * Loads a data file whole into memory and walks it with one cursor. Load first opens the loose
 * file on disk and unscrambles it only when the reader was built for scrambled files. If the file
 * cannot be opened, it asks CPFileSystem::ReadFromArchives for the same lower-cased name, which
 * hands back bytes already unscrambled. All typed reads go through Read or GetRemaining and share
 * the position and the overrun flag. Once a read runs past the end, the cursor sits at the end and
 * every later read yields zeros or empty text.
 */
#include "files/CPFileReader.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "files/CPFileSystem.h"
#include "files/CPScramble.h"
#include "files/StringUtils.h"
#include "platform/system/FileSystem.h"

CPFileReader::CPFileReader(std::string fileName, bool scrambled)
    : m_fileName(std::move(fileName)), m_scrambled(scrambled)
{
    ToLower(m_fileName);
}

namespace {

// Measures the file by seeking to its end and reads it with one fread; the size limit and a failed
// allocation both give E_FAIL.
HRESULT ReadLooseFile(std::FILE* file, ByteBuffer& out)
{
    if (std::fseek(file, 0, SEEK_END) != 0) return E_FAIL;
    const long length = std::ftell(file);
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) return E_FAIL;
    // Checked before the resize so that a huge length is never tried as an allocation.
    if (static_cast<unsigned long>(length) > CPFileReader::kMaxFileSize) return E_FAIL;
    try {
        out.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return E_FAIL;
    }
    const std::size_t got = std::fread(out.data(), 1, out.size(), file);
    if (got != out.size()) {
        // Only the bytes actually read are file content.
        out.resize(got);
        return E_FAIL;
    }
    return S_OK;
}

}  // namespace

HRESULT CPFileReader::Load()
{
    // Cleared before either source is tried, so a failed load leaves no bytes from an earlier one;
    // the cursor is not reset.
    m_data.clear();
    m_overrun = false;
    if (std::FILE* file = plat::OpenFile(m_fileName, "rb")) {
        HRESULT result = ReadLooseFile(file, m_data);
        std::fclose(file);
        // Unscrambled only on success, so bytes from a short read stay as they were on disk.
        if (SUCCEEDED(result) && m_scrambled) Unscramble(m_data.data(), m_data.size());
        return result;
    }
    // Reached only when the loose file cannot be opened; a loose file that opens but fails to read
    // does not fall back to the archives.
    return CPFileSystem::ReadFromArchives(m_fileName, m_data);
}

std::size_t CPFileReader::GetRemaining() const
{
    // A reload may leave the cursor beyond shorter data.
    return m_position < m_data.size() ? m_data.size() - m_position : 0;
}

HRESULT CPFileReader::Read(void* destination, std::size_t n)
{
    // With 10 bytes and the cursor at 8, a 4-byte read finds 2 remaining: the destination is
    // zeroed, the cursor moves to 10 and the flag is set.
    if (n > GetRemaining()) {
        std::memset(destination, 0, n);
        m_position = m_data.size();
        m_overrun = true;
        return E_FAIL;
    }
    if (n > 0) std::memcpy(destination, m_data.data() + m_position, n);
    m_position += n;
    return S_OK;
}

std::int32_t CPFileReader::ReadInt()
{
    std::uint8_t b[4];
    Read(b, 4);
    // Low byte first: bytes 01 00 00 00 give 1, and after an overrun the zeroed bytes give 0.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                     static_cast<std::uint32_t>(b[2]) << 16 |
                                     static_cast<std::uint32_t>(b[3]) << 24);
}

float CPFileReader::ReadFloat()
{
    const std::uint32_t bits = static_cast<std::uint32_t>(ReadInt());
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string CPFileReader::ReadString()
{
    const std::uint32_t length = static_cast<std::uint32_t>(ReadInt());
    // The flag stays set until the next Load, so a string read after any earlier overrun also
    // comes back empty.
    if (m_overrun || length > GetRemaining()) {
        m_position = m_data.size();
        m_overrun = true;
        return {};
    }
    const char* text = reinterpret_cast<const char*>(m_data.data() + m_position);
    m_position += length;
    // The cursor moves by the full length even when a zero ends the text early: with length 5 and
    // the bytes "ab", 0, "cd", the result is "ab" and the cursor advances 5.
    return std::string(text, strnlen(text, length));
}
