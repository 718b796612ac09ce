#include "files/CPFileSystem.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <mutex>

#include "core/CPLog.h"
#include "core/CPStringMap.h"
#include "files/CPFindFile.h"
#include "files/CPScramble.h"
#include "files/StringUtils.h"
#include "platform/system/FileSystem.h"

namespace {

struct ArchiveEntry {
    std::uint64_t offset = 0;  // absolute, in the archive file
    std::uint32_t size = 0;
};

struct Archive {
    CPStringMap<ArchiveEntry> entries{100};
    int number = 0;
    std::string path;
    // Opened at the first read and kept until the unmount: a read then
    // costs no path lookup or open. The lock keeps each seek with its read.
    std::FILE* file = nullptr;
    std::mutex lock;
    std::vector<std::uint8_t> piece;  // kReadPiece bytes once a file was read

    Archive() = default;
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    ~Archive()
    {
        if (file) std::fclose(file);
    }

    std::FILE* Open()
    {
        if (!file) {
            file = plat::OpenFile(path, "rb");
            // Unbuffered: each piece goes from the system straight into
            // the piece buffer, with no copy through a stdio buffer.
            if (file) std::setvbuf(file, nullptr, _IONBF, 0);
        }
        return file;
    }
};

// Bytes an archive read moves at a time.
constexpr std::size_t kReadPiece = 256u << 10;

// In search order after the mount.
std::vector<std::unique_ptr<Archive>> g_archives;

// No real archive nests anywhere near this deep.
constexpr int kMaxDepth = 64;
// Smallest encoded entry: name length, offset, size, child count.
constexpr std::size_t kMinEntrySize = 16;

// Reads the unscrambled directory; every read is bounded by its bytes, and
// every file entry must lie inside the archive file.
class DirectoryParser {
public:
    DirectoryParser(const std::uint8_t* bytes, std::size_t size, std::uint64_t dataStart,
                    std::uint64_t fileSize, Archive& archive)
        : m_p(bytes), m_left(size), m_dataStart(dataStart), m_fileSize(fileSize), m_archive(archive)
    {
    }

    bool ParseEntry(const std::string& prefix, int depth)
    {
        std::uint32_t nameLength = 0, size = 0, children = 0;
        std::int32_t offset = 0;
        std::string name;
        if (depth > kMaxDepth || !ReadU32(nameLength) || nameLength > m_left) return false;
        name.assign(reinterpret_cast<const char*>(m_p), nameLength);
        m_p += nameLength;
        m_left -= nameLength;
        std::uint32_t rawOffset = 0;
        if (!ReadU32(rawOffset) || !ReadU32(size) || !ReadU32(children)) return false;
        offset = static_cast<std::int32_t>(rawOffset);

        const std::string fullName = prefix + name;
        if (offset < 0) {
            if (children > m_left / kMinEntrySize) return false;
            const std::string folder = fullName + "\\";
            for (std::uint32_t i = 0; i < children; ++i)
                if (!ParseEntry(folder, depth + 1)) return false;
            return true;
        }
        const std::uint64_t start = m_dataStart + static_cast<std::uint64_t>(offset);
        // An entry whose data lies past the end of the file (a truncated
        // archive) is left out; the others still serve.
        if (start + size <= m_fileSize) {
            m_archive.entries[CPFileSystem::MakeKey(fullName)] = {start, size};
        } else {
            ++m_filesPastEnd;
            m_bytesMissing = std::max(m_bytesMissing, start + size - m_fileSize);
        }
        return true;
    }

    // Of an archive cut short: its files that lie past its end, and the
    // bytes it lacks for the last of them.
    std::uint32_t FilesPastEnd() const { return m_filesPastEnd; }
    std::uint64_t BytesMissing() const { return m_bytesMissing; }

private:
    bool ReadU32(std::uint32_t& value)
    {
        if (m_left < 4) return false;
        value = static_cast<std::uint32_t>(m_p[0]) | static_cast<std::uint32_t>(m_p[1]) << 8 |
                static_cast<std::uint32_t>(m_p[2]) << 16 | static_cast<std::uint32_t>(m_p[3]) << 24;
        m_p += 4;
        m_left -= 4;
        return true;
    }

    const std::uint8_t* m_p;
    std::size_t m_left;
    std::uint64_t m_dataStart;
    std::uint64_t m_fileSize;
    Archive& m_archive;
    std::uint32_t m_filesPastEnd = 0;
    std::uint64_t m_bytesMissing = 0;
};

bool ReadU32(std::FILE* file, std::uint32_t& value)
{
    std::uint8_t b[4];
    if (std::fread(b, 1, 4, file) != 4) return false;
    value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return true;
}

bool FileSize(std::FILE* file, std::uint64_t& size)
{
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long end = std::ftell(file);
    if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0) return false;
    size = static_cast<std::uint64_t>(end);
    return true;
}

// Reads one archive's directory into its record; false leaves it empty.
// An archive cut short keeps the files it still holds whole and is named.
bool LoadArchive(Archive& archive)
{
    std::FILE* file = plat::OpenFile(archive.path, "rb");
    if (!file) {
        GetLog()->Write(kLogError, "The archive %s is damaged; its files are not used\n", archive.path.c_str());
        return false;
    }
    std::uint64_t fileSize = 0;
    std::uint32_t magic = 0, directorySize = 0;
    bool ok = FileSize(file, fileSize) && ReadU32(file, magic) && magic == CPFileSystem::kMagic &&
              ReadU32(file, directorySize) && directorySize <= fileSize - 8;
    if (ok) {
        std::vector<std::uint8_t> directory(directorySize);
        ok = std::fread(directory.data(), 1, directory.size(), file) == directory.size();
        if (ok) {
            Unscramble(directory.data(), directory.size());
            DirectoryParser parser(directory.data(), directory.size(), 8u + std::uint64_t{directorySize},
                                   fileSize, archive);
            ok = parser.ParseEntry("", 0);
            if (ok && parser.FilesPastEnd() != 0) {
                GetLog()->Write(kLogError,
                                "The archive %s is damaged: it is cut short by %llu bytes, and %u of its files are "
                                "not used\n",
                                archive.path.c_str(), static_cast<unsigned long long>(parser.BytesMissing()),
                                parser.FilesPastEnd());
                std::fclose(file);
                return false;
            }
        }
    }
    std::fclose(file);
    // A damaged archive contributes no files.
    if (!ok) {
        archive.entries.Clear();
        GetLog()->Write(kLogError, "The archive %s is damaged; its files are not used\n", archive.path.c_str());
    }
    return ok;
}

}  // namespace

bool CPFileSystem::ArchiveNumber(std::string_view fileName, int& number)
{
    if (fileName.size() < 7 || fileName.substr(0, 4) != "game" || fileName.substr(fileName.size() - 3) != "dat")
        return false;
    number = fileName.size() >= 8 ? ParseInt(fileName.substr(4, fileName.size() - 8)) : 0;
    return true;
}

std::string CPFileSystem::MakeKey(std::string_view path)
{
    std::string key = ToLowerCopy(path);
    std::replace(key.begin(), key.end(), '/', '\\');
    return key;
}

HRESULT CPFileSystem::Mount()
{
    Unmount();
    HRESULT result = S_OK;
    CPFindFile find("Data\\*");
    if (SUCCEEDED(find.FindFirst())) {
        do {
            int number = 0;
            if (find.IsFolder() || !ArchiveNumber(find.GetFileName(), number)) continue;
            auto archive = std::make_unique<Archive>();
            archive->number = number;
            archive->path = "Data\\" + find.GetFileName();
            if (!LoadArchive(*archive)) result = E_FAIL;  // named by the load
            g_archives.push_back(std::move(archive));
        } while (find.FindNext());
    }
    // Stable: equal numbers keep the listing's order on every machine.
    std::stable_sort(g_archives.begin(), g_archives.end(),
                     [](const auto& a, const auto& b) { return a->number > b->number; });
    return result;
}

void CPFileSystem::Unmount()
{
    g_archives.clear();
}

HRESULT CPFileSystem::ReadFromArchives(std::string_view path, ByteBuffer& out)
{
    out.clear();
    const std::string key = MakeKey(path);
    for (const auto& archive : g_archives) {
        const ArchiveEntry* entry = archive->entries.Find(key);
        if (!entry) continue;
        std::lock_guard<std::mutex> hold(archive->lock);
        std::FILE* file = archive->Open();
        if (!file) continue;  // the next archive that holds it may open
        HRESULT result = E_FAIL;
        if (entry->offset <= static_cast<std::uint64_t>(LONG_MAX) &&
            std::fseek(file, static_cast<long>(entry->offset), SEEK_SET) == 0) {
            const std::size_t size = static_cast<std::size_t>(entry->size);
            // Sized once and not zeroed: every byte is written by the copy.
            out.resize(size);
            // Piece by piece through a buffer that stays in the processor's
            // cache, each unscrambled on its way into out: out is written
            // once, where reading into it and unscrambling there went over
            // it twice. Large pieces keep the system calls few.
            if (archive->piece.empty()) archive->piece.resize(kReadPiece);
            std::size_t got = 0;
            while (got < size) {
                const std::size_t want = std::min(kReadPiece, size - got);
                const std::size_t n = std::fread(archive->piece.data(), 1, want, file);
                UnscrambleCopy(out.data() + got, archive->piece.data(), n, got);
                got += n;
                if (n != want) break;
            }
            // A short read keeps only the bytes actually read.
            if (got == size) result = S_OK;
            else out.resize(got);
        }
        // A short read leaves an error flag that the next seek would not
        // always clear.
        std::clearerr(file);
        return result;
    }
    return E_FAIL;
}

void CPFileSystem::ForEachArchive(const std::function<void(const std::string& path, int number)>& visit)
{
    for (const auto& archive : g_archives) visit(archive->path, archive->number);
}

void CPFileSystem::ForEachEntry(const std::function<void(const std::string& key)>& visit)
{
    for (const auto& archive : g_archives)
        archive->entries.ForEach([&](const std::string& key, const ArchiveEntry&) { visit(key); });
}
