// The level's per-frame update without drawing, the player crossing the
// field corner to corner at one driving speed: on 1,000 × 1,000 with 5,000
// static and 1,000 dynamic objects against 250 × 250 at the same density.
// The update follows what is near the player, so the large field should
// cost at most 1.5 times the small one per update. The speed is the same on
// both fields: crossing the large one in as many frames as the small one
// would move the player four times as far each frame and wake four times
// as many objects, which measures the speed, not the field. The two fields
// are crossed by turns, which one goes first changing each pair, so that a
// change in the machine's load falls on both; the run prints the median of
// the pairs' ratios against the goal.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchClock.h"
#include "LevelWriter.h"
#include "core/CPGlobalTimer.h"
#include "core/CPManagedObject.h"
#include "game/CPLevel.h"

namespace {

namespace fs = std::filesystem;

// Units along each axis per 60 Hz frame: about 150 km/h along the diagonal.
constexpr float kStep = 0.5f;

// A scratch game folder: the shipped models and a level of each size.
struct Folder {
    std::string path;
    std::string previous;
    Folder()
    {
        char buffer[] = "/tmp/vexmoor-bench-XXXXXX";
        path = mkdtemp(buffer) ? buffer : "";
        previous = fs::current_path().string();
        const std::string game = std::string(VEXMOOR_GAME_DIR) + "/Data";
        fs::create_directories(path + "/Data/Levels");
        for (const char* folder : {"Meshes", "Textures", "Effects", "Animations"})
            if (fs::exists(game + "/" + folder)) fs::create_directory_symlink(game + "/" + folder, path + "/Data/" + folder);
        Write("large", 500, 5000, 1000);
        Write("small", 125, 5000 / 16, 1000 / 16);
        fs::current_path(path);
    }
    ~Folder()
    {
        std::error_code ec;
        fs::current_path(previous, ec);
        fs::remove_all(path, ec);
    }
    void Write(const std::string& name, float half, int statics, int dynamics) const
    {
        LevelFile level;
        level.halfWidth = level.halfHeight = half;
        std::mt19937 random(7);
        std::uniform_real_distribution<float> field(-half + 6, half - 6);
        auto add = [&](const char* model) {
            LevelRecord r;
            r.name = model;
            r.x = field(random);
            r.y = field(random);
            r.qw = 1;
            level.records.push_back(r);
        };
        LevelRecord player;
        player.name = "player";
        player.x = player.y = -half + 10;
        player.qw = 1;
        level.records.push_back(player);
        for (int i = 0; i < statics; ++i) add("tower");
        for (int i = 0; i < dynamics; ++i) add("box");
        const std::vector<std::uint8_t> bytes = levelgen::EncodeLevel(level);
        std::ofstream(path + "/Data/Levels/" + name + ".lvl", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

constexpr int kPairs = 9;
constexpr double kGoal = 1.5;

// One crossing of the named field, in a level loaded for it: the processor
// seconds of one update; 0 when the level did not load.
double Cross(const char* name)
{
    CPLevel* level = new CPLevel();
    if (!level->Load(name) || !level->player) {
        delete level;
        return 0;
    }
    g_frameTime = 1.0f / 60.0f;
    const float half = level->mapWidth / 2 - 10;
    const int steps = static_cast<int>(2 * half / kStep);
    const double start = bench::ThreadSeconds();
    for (int i = 0; i < steps; ++i) {
        const float t = -half + kStep * static_cast<float>(i);
        level->player->SetPosition({t, t, 2.5f});
        level->player->UpdateTransform();
        level->Update();
    }
    const double seconds = (bench::ThreadSeconds() - start) / steps;
    delete level;
    CPManagedObject::CollectGarbage();
    g_frameTime = 0;
    return seconds;
}

void BM_LargeAgainstSmall(benchmark::State& state)
{
    static Folder folder;
    std::vector<double> small, large, ratios;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            double s = 0, l = 0;
            if (pair % 2 == 0) {
                s = Cross("small");
                l = Cross("large");
            } else {
                l = Cross("large");
                s = Cross("small");
            }
            if (s <= 0 || l <= 0) {
                state.SkipWithError("a level did not load");
                return;
            }
            small.push_back(s);
            large.push_back(l);
            ratios.push_back(l / s);
        }
    }
    const double ratio = bench::Median(ratios);
    state.counters["us_small"] = bench::Median(small) * 1e6;
    state.counters["us_large"] = bench::Median(large) * 1e6;
    state.counters["of_small"] = ratio;
    std::printf("level update, median of %d pairs that alternate the fields: %.1f us on 1000 x 1000, %.1f us on "
                "250 x 250: %.2fx (goal at most %.1fx: %s); the pairs ranged %.2fx to %.2fx\n",
                kPairs, bench::Median(large) * 1e6, bench::Median(small) * 1e6, ratio, kGoal,
                ratio <= kGoal ? "met" : "missed", *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
}

}  // namespace

BENCHMARK(BM_LargeAgainstSmall)->Unit(benchmark::kMillisecond)->Iterations(1);
