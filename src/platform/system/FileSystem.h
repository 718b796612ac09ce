#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The one mapping from the program's paths to the disk, for reading and
// writing alike: "\" and "/" both separate, and each component matches an
// existing file or folder without regard to ASCII letter case (an exact
// match first, else the first match in byte order). A component that
// matches nothing keeps the case the program gives, as do all after it.
std::string ResolvePath(std::string_view path);

// Opens a resolved path with the stdio mode. Reading modes open regular
// files only (a folder or a device is not a file). Null on failure.
std::FILE* OpenFile(std::string_view path, const char* mode);

// Replaces the file with the bytes, whole or not at all: they go to a
// temporary file beside it, every write and the close are checked, then it
// is renamed over the old one. False on any failure; the old file is then
// untouched.
bool WriteFileReplacing(std::string_view path, const void* data, std::size_t size);

// Makes the folder (the last component of the path) when it is missing.
// True when a folder stands there afterwards.
bool MakeFolder(std::string_view path);

// Removes the temporary files that WriteFileReplacing left in the folder
// when a write was cut short (".<name>.tmp-<pid>-<n>" of a process that is
// gone). Answers how many were removed.
int RemoveStaleTemporaryFiles(std::string_view folder);

// The folder that holds the running program, without a closing "/";
// empty when it cannot be told.
std::string ExecutableFolder();

// A folder of exactly this name (no case matching): the program's own
// folders are named as the build makes them.
bool IsFolderExactly(const std::string& path);
// Makes the folder the working folder; false when it cannot.
bool SetWorkingFolder(const std::string& path);

struct FindData {
    std::string name;
    bool isFolder = false;
};

// The entries of a folder whose names match a pattern such as "Data\*" or
// "Data\Meshes\*.rdf" ("*" any run, "?" any one character, letter case
// ignored, "*.*" everything), sorted by name so that every machine sees
// them in the same order. "." and ".." are left out. False when the folder
// cannot be read or nothing matches.
bool FindFiles(std::string_view pattern, std::vector<FindData>& out);

}  // namespace plat
