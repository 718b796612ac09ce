#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/CPResult.h"
#include "files/ByteBuffer.h"

// How every data file is read: Load takes the whole file into memory, the
// loose file on disk first, else the same path from the pack archives; the
// typed reads then walk it from a cursor. A read past the end of the data
// yields 0 or the empty text, leaves the cursor at the end and sets
// IsOverrun, so a truncated or garbled file takes its caller's failure path.
class CPFileReader {
public:
    // The name is lower-cased; the path resolver finds any case on disk.
    CPFileReader(std::string fileName, bool scrambled);
    virtual ~CPFileReader() = default;

    // Reads the file again at every call; the cursor stays where it was.
    HRESULT Load();
    // The memory the next Load reads into, kept from an earlier reader
    // (ReleaseData): a reader of files one after the other reads each into
    // memory already in use, where fresh memory costs the system a fault
    // for every page on its first touch.
    void ReuseBuffer(ByteBuffer&& buffer)
    {
        m_data = std::move(buffer);
        m_data.clear();
        m_position = 0;
    }
    // Hands over the data's memory; the reader is left empty.
    ByteBuffer ReleaseData()
    {
        m_position = 0;
        return std::move(m_data);
    }

    const std::uint8_t* GetData() const { return m_data.data(); }
    std::size_t GetDataSize() const { return m_data.size(); }
    std::string_view GetText() const
    {
        return {reinterpret_cast<const char*>(m_data.data()), m_data.size()};
    }

    // Copies n bytes at the cursor; E_FAIL (destination zeroed) past the end.
    HRESULT Read(void* destination, std::size_t n);
    std::int32_t ReadInt();
    float ReadFloat();
    // A u32 length, then that many bytes; the text ends at the first zero.
    std::string ReadString();

    std::size_t GetPosition() const { return m_position; }
    std::size_t GetRemaining() const;
    bool IsOverrun() const { return m_overrun; }
    const std::string& GetFileName() const { return m_fileName; }

    // Loose files larger than this are refused rather than loaded.
    static constexpr std::size_t kMaxFileSize = std::size_t{1} << 30;

private:
    std::string m_fileName;
    bool m_scrambled;
    ByteBuffer m_data;
    std::size_t m_position = 0;
    bool m_overrun = false;
};
