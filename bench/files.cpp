// Reading a 16 MiB file through CPFileReader from an archive against the
// same bytes loose, and cutting a large text data file into fields. The
// archive read reports its speed against the loose one: the median of the
// ratios of repetitions that alternate the two, with what its unscrambling
// costs on its own.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "files/CPFileReader.h"
#include "files/CPFileSystem.h"
#include "files/CPLineReader.h"
#include "files/CPPackBuilder.h"
#include "files/CPScramble.h"
#include "files/CPTokenizer.h"

namespace {

using bench::Median;
using bench::ThreadSeconds;

constexpr std::size_t kFileSize = 16u << 20;
constexpr int kRepetitions = 9;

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

// Processor seconds one read took.
double ReadOnce(const char* name, bool& ok)
{
    const double start = ThreadSeconds();
    CPFileReader reader(name, false);
    ok = SUCCEEDED(reader.Load()) && reader.GetDataSize() == kFileSize;
    benchmark::DoNotOptimize(reader.GetData());
    return ThreadSeconds() - start;
}

void Read(benchmark::State& state, const char* name)
{
    Prepare();
    for (auto _ : state) {
        bool ok = false;
        ReadOnce(name, ok);
        if (!ok) state.SkipWithError("read failed");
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

// The unscrambling of one archive read on its own: the file's bytes
// unscrambled into kept memory from a kept piece of the size the archive
// reads at a time, as the read does, without the reading. Processor
// seconds.
// With plain set true, the same pieces are copied as they are: what moving
// the bytes costs without the unscrambling's arithmetic.
double UnscrambleOnce(bool plain)
{
    constexpr std::size_t kPiece = 256u << 10;
    static std::vector<std::uint8_t> piece(kPiece, 0x5a);
    static std::vector<std::uint8_t> out(kFileSize, 0);
    const double start = ThreadSeconds();
    for (std::size_t got = 0; got < kFileSize; got += kPiece) {
        const std::size_t n = std::min(kPiece, kFileSize - got);
        if (plain)
            std::memcpy(out.data() + got, piece.data(), n);
        else
            UnscrambleCopy(out.data() + got, piece.data(), n, got);
    }
    benchmark::DoNotOptimize(out.data());
    return ThreadSeconds() - start;
}

// The two reads in turn, so that both meet the same machine, with the
// unscrambling alone beside them: each repetition's ratio is of its summed
// times, and the last repetition reports the median of all, with the
// median times of one read and of its unscrambling. Above 1: the archive
// read is that many times as fast as the loose one.
std::vector<double> g_ratios, g_looseMs, g_archiveMs, g_unscrambleMs, g_copyMs;

void BM_ArchiveAgainstLoose(benchmark::State& state)
{
    Prepare();
    // The first reads of a run fault in the memory that the later ones
    // reuse, the loose read, first, paying for most of it: they are left
    // out, as they made the first repetitions' ratios meaningless.
    static const bool warm = [] {
        for (int i = 0; i < 10; ++i) {
            bool ok = false;
            ReadOnce("Data\\loose.bin", ok);
            ReadOnce("Data\\packed.bin", ok);
        }
        return true;
    }();
    (void)warm;
    double loose = 0, archive = 0, unscramble = 0, copy = 0;
    for (auto _ : state) {
        bool ok1 = false, ok2 = false;
        loose += ReadOnce("Data\\loose.bin", ok1);
        archive += ReadOnce("Data\\packed.bin", ok2);
        unscramble += UnscrambleOnce(false);
        copy += UnscrambleOnce(true);
        if (!ok1 || !ok2) state.SkipWithError("read failed");
    }
    if (archive > 0) g_ratios.push_back(loose / archive);
    const double reads = static_cast<double>(state.iterations());
    g_looseMs.push_back(loose * 1000 / reads);
    g_archiveMs.push_back(archive * 1000 / reads);
    g_unscrambleMs.push_back(unscramble * 1000 / reads);
    g_copyMs.push_back(copy * 1000 / reads);
    const double median = Median(g_ratios);
    state.counters["archive/loose speed"] = median;
    state.counters["unscramble ms"] = Median(g_unscrambleMs);
    if (g_ratios.size() == kRepetitions) {
        const double archiveMs = Median(g_archiveMs), unscrambleMs = Median(g_unscrambleMs);
        std::printf("archive/loose speed, median of %zu runs: %.3f (a read: loose %.2f ms, archive %.2f ms). "
                    "Unscrambling a read's bytes on its own, piece by piece into kept memory: %.2f ms, %.0f%% of "
                    "the archive read's time (a plain copy of the same pieces: %.2f ms)\n",
                    g_ratios.size(), median, Median(g_looseMs), archiveMs, unscrambleMs,
                    archiveMs > 0 ? unscrambleMs / archiveMs * 100 : 0.0, Median(g_copyMs));
    }
}
// A fixed count, so that every run is a whole repetition.
BENCHMARK(BM_ArchiveAgainstLoose)->Unit(benchmark::kMillisecond)->Iterations(60)->Repetitions(kRepetitions);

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
