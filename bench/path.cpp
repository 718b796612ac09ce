// The AI's A* search against a plain A* written here, side by side in one
// run: 200 fixed pairs of free cells on a 256 × 256 grid with seeded walls
// and blocks. The plain search takes the same step costs (10 straight, 14
// diagonal), the same estimate (10 × the Manhattan distance), the same rule
// against cutting corners and the same stop (when the target is first
// reached), but keeps its open list in a std::priority_queue with stale
// entries and clears its arrays before every search. The run prints the
// AI's time as a ratio of the plain one (goal at most 1.0x) and every pair
// whose path cost differs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <queue>
#include <random>
#include <tuple>
#include <vector>

#include "AI/AI_Task.h"
#include "core/CPManagedObject.h"

namespace {

constexpr std::int32_t kSize = 256;
constexpr int kPairs = 200;

struct Pair {
    std::int32_t x0, y0, x1, y1;
};

// The grid, [x][y], 1 blocked: walls with gaps and scattered blocks.
std::vector<std::uint8_t> MakeGrid()
{
    std::vector<std::uint8_t> grid(static_cast<std::size_t>(kSize * kSize), 0);
    auto set = [&](std::int32_t x, std::int32_t y) {
        if (x >= 0 && y >= 0 && x < kSize && y < kSize) grid[static_cast<std::size_t>(x * kSize + y)] = 1;
    };
    std::mt19937 random(2028);
    std::uniform_int_distribution<std::int32_t> at(0, kSize - 1), length(10, 80), side(1, 6);
    for (int wall = 0; wall < 60; ++wall) {
        const std::int32_t x = at(random), y = at(random), n = length(random);
        const bool across = random() % 2;
        for (std::int32_t i = 0; i < n; ++i)
            if (i % 23 != 11) across ? set(x + i, y) : set(x, y + i);
    }
    for (int block = 0; block < 400; ++block) {
        const std::int32_t x = at(random), y = at(random), w = side(random), h = side(random);
        for (std::int32_t i = 0; i < w; ++i)
            for (std::int32_t j = 0; j < h; ++j) set(x + i, y + j);
    }
    return grid;
}

std::vector<Pair> MakePairs(const std::vector<std::uint8_t>& grid)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> at(0, kSize - 1);
    std::vector<Pair> pairs;
    while (static_cast<int>(pairs.size()) < kPairs) {
        const Pair p{at(random), at(random), at(random), at(random)};
        if (grid[static_cast<std::size_t>(p.x0 * kSize + p.y0)] || grid[static_cast<std::size_t>(p.x1 * kSize + p.y1)])
            continue;
        if (p.x0 == p.x1 && p.y0 == p.y1) continue;
        pairs.push_back(p);
    }
    return pairs;
}

// The plain A*: the G of the target when it is reached, −1 when it is not.
class PlainAStar {
public:
    explicit PlainAStar(const std::vector<std::uint8_t>& grid) : m_grid(grid) {}

    std::int32_t Search(const Pair& p)
    {
        const std::size_t cells = m_grid.size();
        m_g.assign(cells, 0);
        m_state.assign(cells, 0);  // 0 new, 1 open, 2 closed
        m_parent.assign(cells, -1);
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
        std::int32_t sequence = 0;
        const std::int32_t start = p.x0 * kSize + p.y0, target = p.x1 * kSize + p.y1;
        open.push({0, 0, start});
        m_state[static_cast<std::size_t>(start)] = 1;
        while (!open.empty()) {
            const auto [f, order, cell] = open.top();
            open.pop();
            if (m_state[static_cast<std::size_t>(cell)] == 2) continue;
            m_state[static_cast<std::size_t>(cell)] = 2;
            const std::int32_t px = cell / kSize, py = cell % kSize;
            const std::int32_t g = m_g[static_cast<std::size_t>(cell)];
            for (std::int32_t b = py - 1; b <= py + 1; ++b)
                for (std::int32_t a = px - 1; a <= px + 1; ++a) {
                    if (a < 0 || b < 0 || a >= kSize || b >= kSize) continue;
                    const std::int32_t next = a * kSize + b;
                    if (m_state[static_cast<std::size_t>(next)] == 2 || Blocked(a, b)) continue;
                    const bool diagonal = a != px && b != py;
                    if (diagonal && (Blocked(a, py) || Blocked(px, b))) continue;
                    const std::int32_t cost = g + (diagonal ? 14 : 10);
                    std::uint8_t& state = m_state[static_cast<std::size_t>(next)];
                    if (state == 1 && cost >= m_g[static_cast<std::size_t>(next)]) continue;
                    state = 1;
                    m_g[static_cast<std::size_t>(next)] = cost;
                    m_parent[static_cast<std::size_t>(next)] = cell;
                    const std::int32_t h = 10 * (std::abs(a - p.x1) + std::abs(b - p.y1));
                    // Newest first among equal costs.
                    open.push({cost + h, -++sequence, next});
                }
            if (m_state[static_cast<std::size_t>(target)] == 1) return m_g[static_cast<std::size_t>(target)];
        }
        return -1;
    }

private:
    using Entry = std::tuple<std::int32_t, std::int32_t, std::int32_t>;
    bool Blocked(std::int32_t x, std::int32_t y) const { return m_grid[static_cast<std::size_t>(x * kSize + y)] != 0; }

    const std::vector<std::uint8_t>& m_grid;
    std::vector<std::int32_t> m_g;
    std::vector<std::uint8_t> m_state;
    std::vector<std::int32_t> m_parent;
};

// The G of the path the entity was given, −1 for none.
std::int32_t PathCost(const AI_Entity& e, std::int32_t result, const Pair& p)
{
    if (result != 1) return -1;
    std::int32_t cost = 0, x = p.x0, y = p.y0;
    for (const AI_PathStep& s : e.path) {
        cost += (s.x != x && s.y != y) ? 14 : 10;
        x = s.x;
        y = s.y;
    }
    return cost;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_FindPathAgainstPlainAStar(benchmark::State& state)
{
    const std::vector<std::uint8_t> grid = MakeGrid();
    const std::vector<Pair> pairs = MakePairs(grid);
    CPPtr<AI_Task> task = new AI_Task();
    task->InitGrid(kSize, kSize, 2.0f);
    for (std::int32_t x = 0; x < kSize; ++x)
        for (std::int32_t y = 0; y < kSize; ++y) task->SetGridCell(x, y, grid[static_cast<std::size_t>(x * kSize + y)]);
    CPPtr<AI_Entity> entity = new AI_Entity("bench", {0, 0, 0}, {0, 1, 0});
    PlainAStar plain(grid);

    std::vector<std::int32_t> ours(pairs.size()), theirs(pairs.size());
    double bestOurs = 1e30, bestPlain = 1e30;
    for (auto _ : state) {
        // The two alternate, so that a busy machine slows both alike.
        auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const Pair& p = pairs[i];
            entity->pathState = 0;
            const std::int32_t result = task->FindPath(*entity, 2 * p.x0, 2 * p.y0, 2 * p.x1, 2 * p.y1);
            ours[i] = PathCost(*entity, result, p);
        }
        bestOurs = std::min(bestOurs, Seconds(start));
        start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < pairs.size(); ++i) theirs[i] = plain.Search(pairs[i]);
        bestPlain = std::min(bestPlain, Seconds(start));
    }

    int differing = 0, unreachable = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (ours[i] < 0) ++unreachable;
        if (ours[i] == theirs[i]) continue;
        ++differing;
        const Pair& p = pairs[i];
        std::printf("pair %zu (%d, %d) -> (%d, %d): cost %d, plain A* %d\n", i, p.x0, p.y0, p.x1, p.y1, ours[i],
                    theirs[i]);
    }
    state.counters["us_per_search"] = bestOurs / kPairs * 1e6;
    state.counters["plain_us_per_search"] = bestPlain / kPairs * 1e6;
    state.counters["of_plain"] = bestOurs / bestPlain;
    std::printf("A* on %d x %d, %d pairs (%d without a path): %.1f us a search, plain A* %.1f us: %.2fx (goal at "
                "most 1.0x); %d pairs differ in cost\n",
                kSize, kSize, kPairs, unreachable, bestOurs / kPairs * 1e6, bestPlain / kPairs * 1e6,
                bestOurs / bestPlain, differing);
    entity = nullptr;
    task = nullptr;
    CPManagedObject::CollectGarbage();
}

}  // namespace

BENCHMARK(BM_FindPathAgainstPlainAStar)->Unit(benchmark::kMillisecond)->Iterations(15);
