/*
 * Walks the chunk structure of a RIFF file held either as an open stdio file or as an owned byte
 * vector, keeping the position and size itself so both behave alike. Descend scans headers from
 * the current position and skips non-matching chunks by their size plus pad byte, and Ascend moves
 * past a found chunk. The usual order is a FindRiff descent, child descents with that chunk as
 * parent, reads, then Ascend. MakeWaveFile builds WAVE bytes.
 */
#include "platform/codec/RiffFile.h"

#include <algorithm>
#include <cstring>

#include "platform/codec/LittleEndian.h"
#include "platform/system/FileSystem.h"

namespace plat {

namespace {
const std::uint32_t kRiff = MakeFourCC('R', 'I', 'F', 'F');
const std::uint32_t kList = MakeFourCC('L', 'I', 'S', 'T');

// Little-endian 32-bit value from four bytes, whatever the host order.
std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
}  // namespace

RiffFile::~RiffFile()
{
    Close();
}

bool RiffFile::Open(const std::string& path)
{
    // Close comes first, so reopening releases what was open; each failure path below closes the
    // new file and leaves the object closed.
    Close();
    std::FILE* file = OpenFile(ResolvePath(path), "rb");
    if (!file) return false;
    if (std::fseek(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return false;
    }
    const long size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    m_file = file;
    m_size = static_cast<std::uint64_t>(size);
    m_position = 0;
    return true;
}

bool RiffFile::OpenMemory(std::vector<std::uint8_t> bytes)
{
    Close();
    m_memory = std::move(bytes);
    m_inMemory = true;
    m_size = m_memory.size();
    m_position = 0;
    return true;
}

void RiffFile::Close()
{
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    m_inMemory = false;
    m_memory.clear();
    m_size = 0;
    m_position = 0;
}

bool RiffFile::Seek(std::uint64_t offset)
{
    if (!IsOpen() || offset > m_size) return false;
    m_position = offset;
    return true;
}

std::uint32_t RiffFile::Read(void* destination, std::uint32_t bytes)
{
    // The count is clamped to the bytes left; for a file the stream is re-seeked on every call
    // because m_position is kept here, and the position advances only by what fread returned.
    if (!IsOpen() || !destination || m_position >= m_size) return 0;
    const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, m_size - m_position));
    std::size_t done = 0;
    if (m_inMemory) {
        std::memcpy(destination, m_memory.data() + m_position, count);
        done = count;
    } else if (std::fseek(m_file, static_cast<long>(m_position), SEEK_SET) == 0) {
        done = std::fread(destination, 1, count, m_file);
    }
    m_position += done;
    return static_cast<std::uint32_t>(done);
}

bool RiffFile::ReadHeader(std::uint32_t& id, std::uint32_t& size)
{
    std::uint8_t header[8];
    if (Read(header, 8) != 8) return false;
    id = Le32(header);
    size = Le32(header + 4);
    return true;
}

bool RiffFile::Descend(RiffChunk& chunk, const RiffChunk* parent, FindMode mode)
{
    if (!IsOpen()) return false;
    // The search ends at the parent's data end, clamped to the file size, so an oversized parent
    // cannot push the scan past the file.
    const std::uint64_t end =
        parent ? std::min<std::uint64_t>(m_size, std::uint64_t(parent->dataOffset) + parent->size) : m_size;
    std::uint64_t at = m_position;
    // Each step moves on by at least the 8 header bytes, so the walk ends.
    while (at + 8 <= end) {
        m_position = at;
        std::uint32_t id = 0, size = 0;
        if (!ReadHeader(id, size)) return false;
        const std::uint64_t dataOffset = at + 8;
        bool found = false;
        std::uint32_t formType = 0;
        if (mode == FindRiff) {
            if (id == kRiff) {
                std::uint8_t form[4];
                // A RIFF chunk of another form type is skipped whole; on a match, reading the form
                // leaves the position past it.
                found = Read(form, 4) == 4 && Le32(form) == chunk.formType;
                formType = chunk.formType;
            }
        } else {
            found = id == chunk.id;
        }
        if (found) {
            chunk.id = id;
            chunk.size = size;
            chunk.formType = formType;
            chunk.dataOffset = static_cast<std::uint32_t>(dataOffset);
            if (mode == FindChunk && (id == kRiff || id == kList)) {
                std::uint8_t form[4];
                if (Read(form, 4) != 4) return false;
                chunk.formType = Le32(form);
            }
            return true;
        }
        // The next header is at data start plus size plus one pad byte when size is odd: a chunk
        // at 12 with size 5 has data at 20 and the next at 26.
        at = dataOffset + size + (size & 1);
    }
    m_position = std::min(at, m_size);
    return false;
}

bool RiffFile::Ascend(const RiffChunk& chunk)
{
    // Clamped to the file size, so a chunk claiming more than the file holds leaves the position
    // at the end instead of failing.
    const std::uint64_t end = std::uint64_t(chunk.dataOffset) + chunk.size + (chunk.size & 1);
    return Seek(std::min(end, m_size));
}

std::vector<std::uint8_t> MakeWaveFile(const WaveFormat& format, const std::vector<std::uint8_t>& data)
{
    const bool pcm = format.formatTag == WaveFormatPcm;
    // Non-PCM formats carry a 2-byte count and then the extra bytes, hence 18 plus their length.
    const std::uint32_t fmtSize = pcm ? 16 : 18 + static_cast<std::uint32_t>(format.extra.size());
    std::vector<std::uint8_t> out;
    out.reserve(28 + fmtSize + 1 + data.size() + 1);
    Put32(out, MakeFourCC('R', 'I', 'F', 'F'));
    Put32(out, 0);
    Put32(out, MakeFourCC('W', 'A', 'V', 'E'));
    Put32(out, MakeFourCC('f', 'm', 't', ' '));
    Put32(out, fmtSize);
    Put16(out, format.formatTag);
    Put16(out, format.channels);
    Put32(out, format.samplesPerSec);
    Put32(out, format.avgBytesPerSec);
    Put16(out, format.blockAlign);
    Put16(out, format.bitsPerSample);
    if (!pcm) {
        Put16(out, static_cast<unsigned>(format.extra.size()));
        out.insert(out.end(), format.extra.begin(), format.extra.end());
    }
    if (fmtSize & 1) out.push_back(0);
    Put32(out, MakeFourCC('d', 'a', 't', 'a'));
    Put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
    // The RIFF size, written as 0 above, is patched in once the length is known: everything after
    // the first 8 bytes, pads included. PCM with 3 data bytes gives 48 bytes and a size of 40.
    const auto riffSize = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
    return out;
}

}  // namespace plat
