// Reading a 16 MiB file through CPFileReader from an archive against the
// same bytes loose, and cutting a large text data file into fields.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/CPFileReader.h"
#include "files/CPFileSystem.h"
#include "files/CPLineReader.h"
#include "files/CPPackBuilder.h"
#include "files/CPTokenizer.h"

namespace {

constexpr std::size_t kFileSize = 16u << 20;

// A working folder with Data/loose.bin and Data/game1.dat holding
// packed.bin, both the same bytes; removed at exit.
class Folder {
public:
    Folder()
    {
        char pattern[] = "/tmp/vexmoor-bench-XXXXXX";
        if (!mkdtemp(pattern) || chdir(pattern) != 0) abort();
        s_path = pattern;
        atexit([] { std::filesystem::remove_all(s_path); });
        std::filesystem::create_directory("Data");
        std::vector<std::uint8_t> bytes(kFileSize);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 2654435761u >> 24);
        std::FILE* f = std::fopen("Data/loose.bin", "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        CPPackBuilder builder;
        builder.AddFile("packed.bin", std::move(bytes));
        if (FAILED(builder.Save("Data/game1.dat")) || FAILED(CPFileSystem::Mount())) abort();
    }

private:
    static inline std::string s_path;
};

void Prepare()
{
    static Folder folder;
}

void Read(benchmark::State& state, const char* name)
{
    Prepare();
    for (auto _ : state) {
        CPFileReader reader(name, false);
        if (FAILED(reader.Load()) || reader.GetDataSize() != kFileSize) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(reader.GetData());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_ReadLoose(benchmark::State& state)
{
    Read(state, "Data\\loose.bin");
}
BENCHMARK(BM_ReadLoose)->Unit(benchmark::kMillisecond);

void BM_ReadFromArchive(benchmark::State& state)
{
    Read(state, "Data\\packed.bin");
}
BENCHMARK(BM_ReadFromArchive)->Unit(benchmark::kMillisecond);

// A table like the catalogues and particle files: comments, sections,
// quoted names, numbers.
std::string MakeTextFile()
{
    std::string text;
    for (int i = 0; text.size() < (8u << 20); ++i) {
        if (i % 50 == 0) text += "[Section" + std::to_string(i) + "]\r\n// a comment line; ignored\r\n";
        text += "item" + std::to_string(i) + "; \"A quoted; name\"; 12.5; " + std::to_string(i * 7) +
                "; none; 0.25; texture_" + std::to_string(i % 13) + ".tga\r\n";
    }
    return text;
}

void BM_TokenizeTextFile(benchmark::State& state)
{
    static const std::string text = MakeTextFile();
    std::size_t fields = 0;
    for (auto _ : state) {
        CPLineReader lines(text.data(), text.size());
        std::string line, field;
        while (lines.ReadLine(line)) {
            CPTokenizer tokenizer(line, ";", true);
            while (tokenizer.NextToken(field)) ++fields;
        }
    }
    benchmark::DoNotOptimize(fields);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TokenizeTextFile)->Unit(benchmark::kMillisecond);

}  // namespace
