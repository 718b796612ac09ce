#pragma once
// A private working folder for fuzz targets that go through files (made
// once, removed at exit), and a fast way to put the input into a file
// there. The target works in it only while an input runs, so that the
// fuzzer's own relative paths (corpus, crash files) stay where they were.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fuzz {

class InScratchFolder {
public:
    InScratchFolder()
    {
        static const std::string folder = Make();
        if (!getcwd(m_previous, sizeof m_previous) || chdir(folder.c_str()) != 0) abort();
    }
    ~InScratchFolder()
    {
        if (chdir(m_previous) != 0) abort();
    }

private:
    static std::string Make()
    {
        // In memory when the system offers it: many small writes per second.
        char shm[] = "/dev/shm/vexmoor-fuzz-XXXXXX";
        char tmp[] = "/tmp/vexmoor-fuzz-XXXXXX";
        const char* pattern = mkdtemp(shm) ? shm : mkdtemp(tmp);
        if (!pattern) abort();
        static std::string made = pattern;
        std::filesystem::create_directory(made + "/Data");
        atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return made;
    }

    char m_previous[4096];
};

inline void WriteInput(const char* path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f) abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace fuzz
