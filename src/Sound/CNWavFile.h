#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CPResult.h"
#include "platform/codec/RiffFile.h"
#include "platform/sound/SoundTypes.h"

// Reads a RIFF WAVE file: its format, then its data chunk in pieces.
class CNWavFile {
public:
    static constexpr std::uint32_t kModeRead = 1;

    CNWavFile() = default;
    ~CNWavFile();
    CNWavFile(const CNWavFile&) = delete;
    CNWavFile& operator=(const CNWavFile&) = delete;

    // Opens a WAV file from disk (never from the pack archives). Only
    // reading is supported; format is unused for reading.
    HRESULT Open(const char* name, const plat::WaveFormat* format, std::uint32_t mode);
    // The same over bytes in memory.
    HRESULT OpenMemory(std::vector<std::uint8_t> bytes);
    // The bytes of sound the file holds: what its data chunk claims, cut to
    // what is there, so that a header's claim never decides the memory a
    // sound takes.
    std::uint32_t GetDataSize() const { return m_dataSize; }
    // What the data chunk's header claims.
    std::uint32_t GetStatedDataSize() const { return m_statedSize; }
    // Null unless a file is open.
    const plat::WaveFormat* GetFormat() const { return m_format.get(); }
    HRESULT Rewind();
    HRESULT Read(std::uint8_t* destination, std::uint32_t count, std::uint32_t* read);
    HRESULT Close();

private:
    HRESULT ReadHeader();
    HRESULT FinishOpen();

    std::unique_ptr<plat::WaveFormat> m_format;
    std::unique_ptr<plat::RiffFile> m_file;
    // Its size counts down as data is read.
    plat::RiffChunk m_dataChunk;
    plat::RiffChunk m_riffChunk;
    std::uint32_t m_dataSize = 0;
    std::uint32_t m_statedSize = 0;
};
