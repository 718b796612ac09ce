#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A fresh temporary folder that the test works in: the working folder
// while it lives, removed with everything in it afterwards.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return m_path; }

    // Writes a file (folders created as needed), path relative to the folder;
    // a linked file there is replaced by the new one.
    void Write(const std::string& path, const std::string& bytes) const;
    void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) const;
    // The file's bytes, or "<missing>".
    std::string Read(const std::string& path) const;
    bool Exists(const std::string& path) const;
    // Names in the folder, sorted.
    std::vector<std::string> List(const std::string& folder = ".") const;
    // Links every entry of the folder `from` into `to` (relative to this
    // one); the subfolders named in `open` are made afresh, with a link to
    // each of their files, so that the test may replace single files there.
    void LinkFolder(const std::string& from, const std::string& to, const std::vector<std::string>& open = {}) const;

private:
    std::string m_path;
    std::string m_previous;
};

// A whole file's bytes from any path (the built game's files, say); empty
// when it cannot be read.
std::string ReadWholeFile(const std::string& path);
