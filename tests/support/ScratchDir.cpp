/*
 * Makes a unique temporary folder with mkdtemp and moves the process's working folder into it; the
 * destructor goes back and removes everything. Paths given to the methods are relative to the
 * folder. Write replaces links rather than writing through them, and Read answers a marker for a
 * missing file. LinkFolder links another folder's entries in, opening the named subfolders one
 * level deep.
 */
#include "support/ScratchDir.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

ScratchDir::ScratchDir()
{
    std::string pattern = (fs::temp_directory_path() / "vexmoor-test-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so it gets the string's own buffer.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    // Kept so that the destructor can return before removing the folder.
    m_previous = fs::current_path().string();
    fs::current_path(m_path);
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    // Error-code forms, so the destructor never throws; leaving first means the process is not
    // left inside a removed folder.
    fs::current_path(m_previous, ec);
    fs::remove_all(m_path, ec);
}

void ScratchDir::Write(const std::string& path, const std::string& bytes) const
{
    const fs::path full = fs::path(m_path) / path;
    fs::create_directories(full.parent_path());
    // A file linked in (from the built game, say) is replaced, never written
    // through.
    if (fs::is_symlink(full)) fs::remove(full);
    // trunc: a shorter write leaves none of the old bytes behind.
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ScratchDir::Write(const std::string& path, const std::vector<std::uint8_t>& bytes) const
{
    Write(path, std::string(bytes.begin(), bytes.end()));
}

std::string ScratchDir::Read(const std::string& path) const
{
    std::ifstream in(fs::path(m_path) / path, std::ios::binary);
    // "<missing>" rather than empty, so a missing file differs from an empty one.
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ScratchDir::Exists(const std::string& path) const
{
    return fs::exists(fs::path(m_path) / path);
}

std::vector<std::string> ScratchDir::List(const std::string& folder) const
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(m_path) / folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no set order, hence the sort.
    std::sort(names.begin(), names.end());
    return names;
}

void ScratchDir::LinkFolder(const std::string& from, const std::string& to, const std::vector<std::string>& open) const
{
    const fs::path target = fs::path(m_path) / to;
    fs::create_directories(target);
    // Entries not in open become one link each, whole subfolders included; an open folder gets a
    // link per entry, one level deep.
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const fs::path name = entry.path().filename();
        if (std::find(open.begin(), open.end(), name.string()) == open.end()) {
            fs::create_symlink(entry.path(), target / name);
            continue;
        }
        fs::create_directories(target / name);
        for (const fs::directory_entry& file : fs::directory_iterator(entry.path()))
            fs::create_symlink(file.path(), target / name / file.path().filename());
    }
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, since the stream's iterator starts at
    // its end.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
