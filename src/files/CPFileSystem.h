#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/CPResult.h"
#include "files/ByteBuffer.h"

// The pack archives: every file of the folder Data whose name begins with
// "game" and ends with "dat", mounted once at start-up. Among archives
// holding the same path, the one with the greatest number in its name wins.
class CPFileSystem {
public:
    static constexpr std::uint32_t kMagic = 0xAF1627C4u;

    // Mounts every archive of Data (after dropping what was mounted).
    // E_FAIL when any archive was damaged; the others still serve.
    static HRESULT Mount();
    static void Unmount();

    // The file's bytes from the first archive in search order that holds
    // the path (either separator, any case) and opens. E_FAIL when none
    // does, or on a short read (out then holds the bytes that were read).
    static HRESULT ReadFromArchives(std::string_view path, ByteBuffer& out);

    // Archive key of a path: lower case, "\" as the separator.
    static std::string MakeKey(std::string_view path);

    // Every mounted archive's path and number, in search order, and each
    // entry's key; for the tools and the tests.
    static void ForEachArchive(const std::function<void(const std::string& path, int number)>& visit);
    static void ForEachEntry(const std::function<void(const std::string& key)>& visit);

    // Whether a file name is an archive's ("game" first, case-sensitive,
    // "dat" last) and its number: the digits between "game" and the last
    // four characters ("game12.dat" → 12; "game.dat" and "gamedat" → 0).
    static bool ArchiveNumber(std::string_view fileName, int& number);
};
