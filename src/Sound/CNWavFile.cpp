/*
 * Parses RIFF WAVE data from a file or from memory. FinishOpen reads the format chunk, then Rewind
 * finds the data chunk, and the readable size is cut to the bytes that follow the data chunk's
 * start. Read hands out the data in pieces and counts the data chunk's size down, so reading the
 * sound again needs a Rewind first. Any failure while opening drops the format and closes the RIFF
 * reader.
 */
#include "Sound/CNWavFile.h"

#include <algorithm>

namespace {
const std::uint32_t kWave = plat::MakeFourCC('W', 'A', 'V', 'E');
const std::uint32_t kFmt = plat::MakeFourCC('f', 'm', 't', ' ');
const std::uint32_t kData = plat::MakeFourCC('d', 'a', 't', 'a');

// Little-endian: the bytes 0x34 0x12 give 0x1234.
std::uint16_t Le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t Le32(const std::uint8_t* p)
{
    // Two little-endian halves, with the low half first: the bytes 78 56 34 12 give 0x12345678.
    return static_cast<std::uint32_t>(Le16(p)) | static_cast<std::uint32_t>(Le16(p + 2)) << 16;
}
}  // namespace

CNWavFile::~CNWavFile()
{
    Close();
    m_format.reset();
}

HRESULT CNWavFile::Open(const char* name, const plat::WaveFormat* /*format*/, std::uint32_t mode)
{
    if (!name || mode != kModeRead) return E_INVALIDARG;
    m_format.reset();
    m_file = std::make_unique<plat::RiffFile>();
    // Executable resources, the other place such files may live, do not
    // exist here: a file that cannot be opened is simply not there.
    if (!m_file->Open(name)) {
        m_file.reset();
        return E_FAIL;
    }
    return FinishOpen();
}

HRESULT CNWavFile::OpenMemory(std::vector<std::uint8_t> bytes)
{
    m_format.reset();
    m_file = std::make_unique<plat::RiffFile>();
    m_file->OpenMemory(std::move(bytes));
    return FinishOpen();
}

HRESULT CNWavFile::FinishOpen()
{
    // The sizes are cleared first, so a failed open leaves both at 0.
    m_dataSize = m_statedSize = 0;
    // A file without a data chunk is as malformed as one without a format.
    if (FAILED(ReadHeader()) || FAILED(Rewind())) {
        m_format.reset();
        Close();
        return E_FAIL;
    }
    m_statedSize = m_dataChunk.size;
    const std::uint64_t fileSize = m_file->GetFileSize();
    // Example: in a 1000-byte file whose data starts at offset 44 and whose header claims 2000
    // bytes, 956 bytes are there, so the data size becomes 956. An offset at or past the end gives
    // 0.
    const std::uint64_t there = fileSize > m_dataChunk.dataOffset ? fileSize - m_dataChunk.dataOffset : 0;
    m_dataSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_statedSize, there));
    return S_OK;
}

HRESULT CNWavFile::ReadHeader()
{
    m_riffChunk = plat::RiffChunk{};
    m_riffChunk.formType = kWave;
    if (!m_file->Descend(m_riffChunk, nullptr, plat::RiffFile::FindRiff)) return E_FAIL;
    plat::RiffChunk fmt;
    fmt.id = kFmt;
    // A format chunk shorter than the 16 bytes of PCM fields is rejected.
    if (!m_file->Descend(fmt, &m_riffChunk, plat::RiffFile::FindChunk) || fmt.size < 16) return E_FAIL;
    std::uint8_t pcm[16];
    if (m_file->Read(pcm, 16) != 16) return E_FAIL;
    auto format = std::make_unique<plat::WaveFormat>();
    format->formatTag = Le16(pcm);
    format->channels = Le16(pcm + 2);
    format->samplesPerSec = Le32(pcm + 4);
    format->avgBytesPerSec = Le32(pcm + 8);
    format->blockAlign = Le16(pcm + 12);
    format->bitsPerSample = Le16(pcm + 14);
    // Any format other than plain PCM carries a 2-byte length, then that many extra bytes, and all
    // of them must be read in full.
    if (format->formatTag != plat::WaveFormatPcm) {
        std::uint8_t extraSize[2];
        if (m_file->Read(extraSize, 2) != 2) return E_FAIL;
        format->extra.resize(Le16(extraSize));
        const auto count = static_cast<std::uint32_t>(format->extra.size());
        if (count && m_file->Read(format->extra.data(), count) != count) return E_FAIL;
    }
    // Ascend leaves the reader past the format chunk; the format is kept only once every step has
    // succeeded.
    if (!m_file->Ascend(fmt)) return E_FAIL;
    m_format = std::move(format);
    return S_OK;
}

HRESULT CNWavFile::Rewind()
{
    if (!m_file) return CO_E_NOTINITIALIZED;
    // The search starts 4 bytes into the RIFF chunk's data, which skips the form type, so the
    // descent begins at the first subchunk.
    if (!m_file->Seek(std::uint64_t(m_riffChunk.dataOffset) + 4)) return E_FAIL;
    m_dataChunk = plat::RiffChunk{};
    m_dataChunk.id = kData;
    // Descending again resets m_dataChunk.size to the full claimed size, which Read then counts
    // down.
    if (!m_file->Descend(m_dataChunk, &m_riffChunk, plat::RiffFile::FindChunk)) return E_FAIL;
    return S_OK;
}

HRESULT CNWavFile::Read(std::uint8_t* destination, std::uint32_t count, std::uint32_t* read)
{
    if (!destination || !read) return E_INVALIDARG;
    *read = 0;
    if (!m_file) return CO_E_NOTINITIALIZED;
    // A read never goes past what remains of the data chunk; once the remainder is 0, every read
    // gives 0 bytes.
    const std::uint32_t wanted = count < m_dataChunk.size ? count : m_dataChunk.size;
    // A data chunk that claims more than the file holds reads short.
    const std::uint32_t got = m_file->Read(destination, wanted);
    // Only the bytes actually read are taken off, so a short read leaves the rest counted.
    m_dataChunk.size -= got;
    *read = got;
    return S_OK;
}

HRESULT CNWavFile::Close()
{
    m_file.reset();
    return S_OK;
}
