#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sound/SoundTypes.h"

namespace plat {

constexpr std::uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}

// One chunk of a RIFF file as a descent finds it. dataOffset is where its
// data begins (for "RIFF" and "LIST" chunks the form type comes first).
struct RiffChunk {
    std::uint32_t id = 0;
    std::uint32_t size = 0;
    std::uint32_t formType = 0;
    std::uint32_t dataOffset = 0;
};

// Reads RIFF files chunk by chunk, from disk or from memory, in the manner
// of the classic multimedia file calls. Every read is bounded by the bytes
// that are there: a chunk that claims more than the file holds reads short.
class RiffFile {
public:
    enum FindMode {
        FindRiff,   // a "RIFF" chunk of chunk.formType
        FindChunk,  // a chunk of identifier chunk.id
    };

    RiffFile() = default;
    ~RiffFile();
    RiffFile(const RiffFile&) = delete;
    RiffFile& operator=(const RiffFile&) = delete;

    // Opens a file for reading; the path goes through the path resolver.
    bool Open(const std::string& path);
    bool OpenMemory(std::vector<std::uint8_t> bytes);
    void Close();
    bool IsOpen() const { return m_file != nullptr || m_inMemory; }

    // Looks, from the current position on and within the parent (or the
    // file), for the chunk that the mode asks for, skipping the others, and
    // stands at its data (past the form type of a "RIFF" chunk).
    bool Descend(RiffChunk& chunk, const RiffChunk* parent, FindMode mode);
    // Stands at the end of the chunk, past its pad byte.
    bool Ascend(const RiffChunk& chunk);
    bool Seek(std::uint64_t offset);
    std::uint64_t Tell() const { return m_position; }
    std::uint64_t GetFileSize() const { return m_size; }
    // Reads up to bytes bytes; answers how many were read.
    std::uint32_t Read(void* destination, std::uint32_t bytes);

private:
    bool ReadHeader(std::uint32_t& id, std::uint32_t& size);

    std::FILE* m_file = nullptr;
    bool m_inMemory = false;
    std::vector<std::uint8_t> m_memory;
    std::uint64_t m_size = 0;
    std::uint64_t m_position = 0;
};

// A whole RIFF WAVE file: the format as a "fmt " chunk (with its extra
// bytes unless it is PCM), then the data as the "data" chunk.
std::vector<std::uint8_t> MakeWaveFile(const WaveFormat& format, const std::vector<std::uint8_t>& data);

}  // namespace plat
