/*
 * Gives the program case-insensitive file access that also accepts backslashes, on a
 * case-sensitive POSIX file system. ResolvePath walks a path component by component. Where a name
 * does not exist as written, it looks the name up without regard to case in a mutex-guarded cache
 * of folder listings keyed by device and inode. The other file calls resolve their paths through
 * it. WriteFileReplacing writes through a hidden temporary file and a rename, and
 * RemoveStaleTemporaryFiles deletes such files left by processes no longer running.
 */
#include "platform/system/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/system/AsciiText.h"

namespace plat {

namespace {

// Folder listings by lower-case name, so that resolving many names in one
// mixed-case folder does not list it again for each. A hit is checked on
// disk before use and a miss lists the folder afresh, so the index is
// never trusted beyond what the disk says.
struct FolderIndex {
    // Maps each lower-case name to the name as it is stored on disk.
    std::unordered_map<std::string, std::string> byLowerName;
};

// Keyed by the folder's device and inode, so a relative name stays right
// when the working folder changes.
struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId&) const = default;
};
struct FolderIdHash {
    std::size_t operator()(const FolderId& id) const
    {
        // Mixes inode and device into one 64-bit value for the standard hash.
        return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.inode) * 31u + id.device);
    }
};

// Guards g_indexes; FindInFolder holds it from the lookup through any relisting.
std::mutex g_indexMutex;
std::unordered_map<FolderId, FolderIndex, FolderIdHash> g_indexes;
// At this many folders the whole cache is dropped, not just one entry.
constexpr std::size_t kMaxIndexedFolders = 256;

// Uses lstat, so a dangling symlink still counts as existing.
bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// A folder that cannot be opened gives an empty index, so lookups in it simply miss.
FolderIndex ListFolder(const std::string& folder)
{
    FolderIndex index;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return index;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // With Readme and README both present, README wins, since 'E' sorts before 'e'.
        auto [it, inserted] = index.byLowerName.emplace(ToLowerCopy(name), name);
        // Names differing only in case: the first in byte order wins.
        if (!inserted && name < it->second) it->second = name;
    }
    ::closedir(dir);
    return index;
}

// The entry of folder whose name equals name without regard to case.
bool FindInFolder(const std::string& folder, std::string_view name, std::string& match)
{
    const std::string lower = ToLowerCopy(name);
    // Callers pass folders ending in '/', so prefix + name is a usable path; "." contributes
    // nothing.
    const std::string prefix = folder == "." ? std::string() : folder;
    struct stat st;
    // A missing path or one that is not a folder finds nothing, so the caller treats the component
    // as new.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    const FolderId id{st.st_dev, st.st_ino};
    std::lock_guard<std::mutex> lock(g_indexMutex);
    auto cached = g_indexes.find(id);
    if (cached != g_indexes.end()) {
        auto hit = cached->second.byLowerName.find(lower);
        // A cached name is used only if it still exists. A stale hit or a miss falls through to a
        // fresh listing, which finds files created since the last one.
        if (hit != cached->second.byLowerName.end() && Exists(prefix + hit->second)) {
            match = hit->second;
            return true;
        }
    }
    if (g_indexes.size() >= kMaxIndexedFolders) g_indexes.clear();
    // Replaces this folder's entry with the fresh listing.
    FolderIndex& index = g_indexes[id] = ListFolder(folder);
    auto hit = index.byLowerName.find(lower);
    if (hit == index.byLowerName.end()) return false;
    match = hit->second;
    return true;
}

std::string WithSlashes(std::string_view path)
{
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// "*" any run, "?" any one character, ASCII case ignored.
bool WildcardMatch(std::string_view pattern, std::string_view name)
{
    // "*.*" is taken as "*", so it also matches names without a dot.
    if (pattern == "*.*") pattern = "*";
    // Greedy matching with one backtrack point: on a mismatch after a '*', the star takes one more
    // name character and matching resumes. "a*c" against "abbc" fails twice on 'b', moves past
    // both, then matches 'c'.
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool IsReadingMode(const char* mode)
{
    // Only 'r' without '+' counts as a pure read; OpenFile applies its existence and type checks
    // to those modes only.
    return mode[0] == 'r' && !std::strchr(mode, '+');
}

}  // namespace

std::string ResolvePath(std::string_view path)
{
    const std::string p = WithSlashes(path);
    std::string out;
    std::size_t i = 0;
    // A leading slash keeps the path absolute; otherwise it resolves from the working folder.
    if (!p.empty() && p[0] == '/') {
        out = "/";
        i = 1;
    }
    bool missing = false;
    while (i < p.size()) {
        std::size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        const std::string_view component(p.data() + i, j - i);
        if (!component.empty()) {
            // "." and ".." are kept as written. Once one component is missing, every later one is
            // taken as written too, without listing any folder. "Data/NEW/x.txt" where only "data"
            // exists gives "data/NEW/x.txt".
            if (missing || component == "." || component == ".." || Exists(out + std::string(component))) {
                out += component;
            } else {
                std::string match;
                if (FindInFolder(out.empty() ? "." : out, component, match)) {
                    out += match;
                } else {
                    // A new file or folder takes the case the program gives.
                    missing = true;
                    out += component;
                }
            }
            // Empty components from "//" vanish, while a trailing slash survives: "a//b/" gives
            // "a/b/".
            if (j < p.size()) out += '/';
        }
        i = j + 1;
    }
    return out;
}

std::FILE* OpenFile(std::string_view path, const char* mode)
{
    const std::string resolved = ResolvePath(path);
    // A read is refused on a missing path or on anything but a regular file; a folder reports
    // EISDIR.
    if (IsReadingMode(mode)) {
        struct stat st;
        if (::stat(resolved.c_str(), &st) != 0) return nullptr;
        if (!S_ISREG(st.st_mode)) {
            errno = EISDIR;
            return nullptr;
        }
    }
    // The glibc 'e' mode flag opens the file with close-on-exec.
    const std::string closeOnExec = std::string(mode) + "e";
    return std::fopen(resolved.c_str(), closeOnExec.c_str());
}

bool WriteFileReplacing(std::string_view path, const void* data, std::size_t size)
{
    const std::string target = ResolvePath(path);
    // A path naming a folder cannot be replaced.
    if (target.empty() || target.back() == '/') return false;
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    static std::atomic<unsigned> serial{0};
    // The temporary file is hidden in the target's own folder, so the rename stays on one file
    // system. The pid and a per-process counter keep concurrent writers apart, as in
    // ".save.dat.tmp-1234-0".
    const std::string temp = folder + "." + base + ".tmp-" + std::to_string(::getpid()) + "-" +
                             std::to_string(serial++);
    // O_EXCL refuses an existing name rather than writing into it.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;

    bool ok = true;
    // The replacement keeps the old file's permissions.
    struct stat old;
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);

    const char* bytes = static_cast<const char*>(data);
    std::size_t left = size;
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, bytes, left);
        // An interrupted write is retried. A write of 0 bytes counts as failure, so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        bytes += n;
        left -= static_cast<std::size_t>(n);
    }
    // Syncs the data before the rename, so a crash leaves either the old file or the complete new
    // one.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
    // Any failure removes the temporary file and leaves the old target as it was.
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The new name is on disk only once the folder is.
    const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The folder sync is best effort: its failure does not change the result.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool MakeFolder(std::string_view path)
{
    // Trailing slashes are trimmed, though a lone "/" is kept.
    std::string resolved = ResolvePath(path);
    while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
    if (resolved.empty()) return false;
    // An existing entry passes only if the stat below finds a folder; a file of that name fails.
    if (::mkdir(resolved.c_str(), 0777) != 0 && errno != EEXIST) return false;
    struct stat st;
    return ::stat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int RemoveStaleTemporaryFiles(std::string_view folder)
{
    // An empty folder argument means the working folder.
    const std::string path = folder.empty() ? std::string(".") : ResolvePath(folder);
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        // ".<name>.tmp-<pid>-<n>", as WriteFileReplacing names them.
        const std::string name = entry->d_name;
        const std::size_t tag = name.rfind(".tmp-");
        // ".a.tmp-12-3" passes these checks. ".a.tmp-12", ".a.tmp-1-2-3" and ".tmp-1-2" (no name)
        // are skipped.
        if (name.size() < 2 || name[0] != '.' || tag == std::string::npos || tag < 2) continue;
        const std::string rest = name.substr(tag + 5);
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || dash + 1 >= rest.size()) continue;
        if (rest.find_first_not_of("0123456789-") != std::string::npos || rest.find('-', dash + 1) != std::string::npos)
            continue;
        const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        // Another running copy's write in progress is left alone.
        if (pid == ::getpid() || (pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM))) continue;
        const std::string full = path + "/" + name;
        struct stat st;
        // Uses lstat, so only regular files are deleted, never symlinks or folders.
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(full.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

// No case folding: the path is used exactly as given.
bool IsFolderExactly(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The listing cache stays valid across this call, because it is keyed by device and inode.
bool SetWorkingFolder(const std::string& path)
{
    return ::chdir(path.c_str()) == 0;
}

std::string ExecutableFolder()
{
    char buffer[4096];
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    const std::string path(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    // An executable in the root folder gives "/"; other folders lose their trailing slash.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool FindFiles(std::string_view pattern, std::vector<FindData>& out)
{
    out.clear();
    const std::string p = WithSlashes(pattern);
    const std::size_t slash = p.rfind('/');
    // Only the folder part is resolved without regard to case; the name part is matched by the
    // wildcard. "Saves\*.SAV" lists "saves/" for names such as "slot1.sav".
    const std::string folderPart = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    const std::string namePattern = slash == std::string::npos ? p : p.substr(slash + 1);
    if (namePattern.empty()) return false;

    std::string folder = folderPart.empty() ? std::string() : ResolvePath(folderPart);
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || !WildcardMatch(namePattern, name)) continue;
        struct stat st;
        // stat follows links, so a link to a folder counts as a folder.
        const bool isFolder = ::stat((folder + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        out.push_back({name, isFolder});
    }
    ::closedir(dir);
    // Sorts without regard to case, with byte order breaking ties, so the result does not depend
    // on readdir's order.
    std::sort(out.begin(), out.end(), [](const FindData& a, const FindData& b) {
        const std::string la = ToLowerCopy(a.name), lb = ToLowerCopy(b.name);
        return la != lb ? la < lb : a.name < b.name;
    });
    // False both when nothing matches and when the folder cannot be opened.
    return !out.empty();
}

}  // namespace plat
