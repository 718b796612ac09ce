// The A* search on the AI grid: three diagonal steps cost 42, the heap's
// ties and the estimate choose among equal paths, corners never cut,
// enclosed and blocked targets, the same cell, the stamp fold, ends off the
// grid, refused sizes, the waypoints, and thousands of seeded grids checked
// against a brute-force search.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "AI/AI_Task.h"
#include "core/CPManagedObject.h"

namespace {

class PathGridTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        entity = nullptr;
        task = nullptr;
        CPManagedObject::CollectGarbage();
    }

    // A grid of the given rows, row 0 first: '#' blocked, anything else free.
    void Grid(const std::vector<std::string>& rows)
    {
        const auto height = static_cast<std::int32_t>(rows.size());
        const auto width = static_cast<std::int32_t>(rows[0].size());
        task->InitGrid(width, height, 2.0f);
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                task->SetGridCell(x, y, rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#');
    }

    // A search between cells, as grid coordinates at the cells' corners.
    std::int32_t Find(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1)
    {
        return task->FindPath(*entity, 2 * x0, 2 * y0, 2 * x1, 2 * y1);
    }

    // The G of the path the entity holds, from a start cell.
    std::int32_t Cost(std::int32_t x0, std::int32_t y0) const
    {
        std::int32_t cost = 0;
        for (const AI_PathStep& s : entity->path) {
            cost += (s.x != x0 && s.y != y0) ? 14 : 10;
            x0 = s.x;
            y0 = s.y;
        }
        return cost;
    }

    CPPtr<AI_Task> task = new AI_Task();
    CPPtr<AI_Entity> entity = new AI_Entity("e", {0, 0, 0}, {0, 1, 0});
};

TEST_F(PathGridTest, ThreeDiagonalStepsOnAnOpenGrid)
{
    Grid({"........", "........", "........", "........", "........"});
    EXPECT_EQ(Find(0, 0, 3, 3), 1);
    EXPECT_EQ(entity->pathLength, 3);
    ASSERT_EQ(entity->path.size(), 3u);
    EXPECT_EQ(entity->path[0].x, 1);
    EXPECT_EQ(entity->path[0].y, 1);
    EXPECT_EQ(entity->path[2].x, 3);
    EXPECT_EQ(entity->path[2].y, 3);
    EXPECT_EQ(Cost(0, 0), 42);
    EXPECT_EQ(task->costG[static_cast<std::size_t>(3 * (5 + 1) + 3)], 42);
    EXPECT_EQ(task->searchStamp, 12);
}

// Where several paths cost about the same, the one found is settled by the
// heap's ties (an item added moves above an equal one on its way up; a
// parent moves below an equal child on its way down) and by the estimate,
// 10 per straight step to the target along x and y. Each grid tells a
// change of any of them by the cells it walks.
TEST_F(PathGridTest, TheHeapsTiesAndTheEstimateChooseAmongEqualPaths)
{
    struct Case {
        std::vector<std::string> rows;
        std::int32_t x0, y0, x1, y1;
        std::vector<AI_PathStep> path;
    };
    const Case cases[] = {
        {{".......#", "##..#...", "..#.#.#.", ".#......"},
         5, 3, 0, 0,
         {{5, 2}, {5, 1}, {5, 0}, {4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}}},
        {{"....#...", "...#..#.", "#......#", "..#..#..", "........"},
         2, 4, 3, 0,
         {{1, 4}, {1, 3}, {1, 2}, {2, 1}, {2, 0}, {3, 0}}},
        {{"...", ".#.", "...", ".#.", "..#", "..."},
         2, 0, 0, 3,
         {{1, 0}, {0, 0}, {0, 1}, {0, 2}, {0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x0 << ", " << c.y0 << ") -> (" << c.x1 << ", " << c.y1 << ")");
        Grid(c.rows);
        entity->pathState = 0;
        ASSERT_EQ(Find(c.x0, c.y0, c.x1, c.y1), 1);
        std::string walked, expected;
        for (const AI_PathStep& s : entity->path) walked += "(" + std::to_string(s.x) + "," + std::to_string(s.y) + ")";
        for (const AI_PathStep& s : c.path) expected += "(" + std::to_string(s.x) + "," + std::to_string(s.y) + ")";
        EXPECT_EQ(walked, expected);
        EXPECT_EQ(entity->pathLength, static_cast<std::int32_t>(c.path.size()));
    }
}

TEST_F(PathGridTest, NoCornerIsCut)
{
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::int32_t length;
        std::int32_t cost;
    };
    const Case cases[] = {
        // Between two blocked cells: around, never through the gap.
        {"between two", {"...", ".#.", "#..", "..."}, 0, 0},
        // Past one blocked corner: two straight steps instead of a diagonal.
        {"past one corner", {"..", "#."}, 2, 20},
        {"past the other corner", {".#", ".."}, 2, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid(c.rows);
        const std::int32_t tx = 1;
        const std::int32_t ty = c.rows.size() == 2 ? 1 : 2;
        if (c.length == 0) {
            // (0, 1) to (1, 2) diagonally would slip between (1, 1) and (0, 2).
            ASSERT_EQ(Find(0, 1, tx, ty), 1);
            std::int32_t x = 0, y = 1;
            for (const AI_PathStep& s : entity->path) {
                if (s.x != x && s.y != y) {
                    EXPECT_NE(c.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(s.x)], '#');
                    EXPECT_NE(c.rows[static_cast<std::size_t>(s.y)][static_cast<std::size_t>(x)], '#');
                }
                x = s.x;
                y = s.y;
            }
            EXPECT_GT(entity->pathLength, 1);
        } else {
            ASSERT_EQ(Find(0, 0, tx, ty), 1);
            EXPECT_EQ(entity->pathLength, c.length);
            EXPECT_EQ(Cost(0, 0), c.cost);
        }
    }
}

TEST_F(PathGridTest, EnclosedAndBlockedTargetsHaveNoPath)
{
    Grid({".....", ".###.", ".#.#.", ".###.", "....."});
    // An entity on its fifth waypoint, the one at which it plans again.
    ASSERT_EQ(Find(0, 0, 4, 4), 1);
    entity->pathIndex = 5;

    // Enclosed: the heap runs empty, and the path held is gone with its
    // index, so nothing calls for a new search.
    EXPECT_EQ(Find(0, 0, 2, 2), 2);
    EXPECT_EQ(entity->pathLength, 0);
    EXPECT_EQ(entity->pathIndex, 0);
    EXPECT_TRUE(entity->path.empty());

    // Blocked: no search, and the entity steers to its own start point; what
    // it held stays as it was.
    ASSERT_EQ(Find(0, 0, 4, 4), 1);
    entity->pathIndex = 5;
    const std::int32_t stamp = task->searchStamp;
    EXPECT_EQ(task->FindPath(*entity, 1, 0, 2 * 2, 2 * 1), 2);
    EXPECT_EQ(entity->pathTargetX, 1);
    EXPECT_EQ(entity->pathTargetY, 0);
    EXPECT_EQ(task->searchStamp, stamp);
    EXPECT_EQ(entity->pathIndex, 5);
    EXPECT_GT(entity->pathLength, 0);
}

TEST_F(PathGridTest, TheSameCellSearchesNothing)
{
    Grid({"....", "....", "...."});
    // Grid coordinates 2 and 3 both lie in cell 1.
    EXPECT_EQ(task->FindPath(*entity, 2, 2, 3, 3), 2);
    entity->pathIndex = 2;
    entity->pathLength = 5;
    EXPECT_EQ(task->FindPath(*entity, 2, 2, 3, 3), 1);
    EXPECT_EQ(entity->pathIndex, 2);
    EXPECT_EQ(entity->pathLength, 5);
    EXPECT_EQ(task->searchStamp, 10);
}

TEST_F(PathGridTest, TheStampFoldsBackWithEveryStampCleared)
{
    Grid({"......", ".####.", "......", "......"});
    ASSERT_EQ(Find(0, 0, 5, 3), 1);
    const std::vector<AI_PathStep> before = entity->path;
    const std::int32_t cost = Cost(0, 0);

    // Stamps that would read as open (11) and closed (12) after the fold.
    task->searchStamp = AI_Task::kMaxSearchStamp + 1;
    for (std::size_t i = 0; i < task->listStamps.size(); ++i) task->listStamps[i] = 11 + static_cast<int>(i % 2);
    ASSERT_EQ(Find(0, 0, 5, 3), 1);
    EXPECT_EQ(task->searchStamp, 12);
    EXPECT_EQ(Cost(0, 0), cost);
    ASSERT_EQ(entity->path.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(entity->path[i].x, before[i].x);
        EXPECT_EQ(entity->path[i].y, before[i].y);
    }
}

TEST_F(PathGridTest, EndsOffTheGridHaveNoPath)
{
    Grid({"....", "....", "...."});
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    const std::int32_t small = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t sx, sy, tx, ty;
    };
    const Case cases[] = {
        {0, 0, 8, 0},       // one column past the right edge
        {0, 0, 0, 6},       // one row past the top
        {0, 0, -2, 0},      // one column left of it
        {0, 0, 0, -3},
        {8, 0, 0, 0},       // the start off the grid
        {-2, -2, 4, 4},
        {big, big, 0, 0},
        {0, 0, small, small},
        {small, 0, big, 0},
        {big, big, big, big},  // the same cell, far off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << " -> " << c.tx << "," << c.ty);
        entity->pathIndex = 0;
        EXPECT_EQ(task->FindPath(*entity, c.sx, c.sy, c.tx, c.ty), 2);
        EXPECT_EQ(entity->pathTargetX, static_cast<float>(c.sx));
        EXPECT_EQ(entity->pathTargetY, static_cast<float>(c.sy));
    }
    // Grid coordinate −1 still truncates into cell 0, as the grid has it.
    EXPECT_EQ(task->FindPath(*entity, -1, -1, 6, 4), 1);
}

TEST_F(PathGridTest, SizesOutOfReasonMakeAGridWithoutCells)
{
    struct Case {
        std::int32_t width, height;
        float cellSize;
        bool made;
    };
    const Case cases[] = {
        {0, 10, 2, false},
        {10, 0, 2, false},
        {-5, 10, 2, false},
        {1025, 1025, 2, false},
        {1 << 20, 2, 2, false},
        {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(), 2, false},
        {10, 10, 0, false},
        {10, 10, -2, false},
        {10, 10, std::numeric_limits<float>::quiet_NaN(), false},
        {10, 10, std::numeric_limits<float>::infinity(), false},
        {1024, 1024, 2, true},
        {1, 1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " of " << c.cellSize);
        task->InitGrid(c.width, c.height, c.cellSize);
        if (!c.made) {
            EXPECT_EQ(task->GetGridWidth(), 0);
            EXPECT_EQ(task->GetGridHeight(), 0);
            EXPECT_TRUE(task->grid.empty());
            EXPECT_TRUE(task->listStamps.empty());
            // Points and coordinates that truncate to cell 0 find no cell 0.
            EXPECT_FALSE(task->IsCellFree(0, 0));
            EXPECT_FALSE(task->IsCellFree(-1, -1));
            EXPECT_EQ(task->FindPath(*entity, 0, 0, 4, 4), 2);
            EXPECT_EQ(task->FindPath(*entity, -1, -1, 0, 0), 2);
            task->SetGridCell(0, 0, 0);
        } else {
            EXPECT_EQ(task->GetGridWidth(), c.width);
            EXPECT_EQ(task->GetGridHeight(), c.height);
            EXPECT_EQ(task->grid.size(), static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
            EXPECT_EQ(task->listStamps.size(),
                      static_cast<std::size_t>(c.width + 1) * static_cast<std::size_t>(c.height + 1));
            EXPECT_EQ(task->openList.size(), static_cast<std::size_t>(c.width) * c.height + 2);
            EXPECT_EQ(task->searchStamp, 10);
        }
    }
}

TEST_F(PathGridTest, AWorldPointIsFreeOnlyOnAFreeCellOfTheGrid)
{
    // 10 × 6 cells: the world's centre is cell (5, 3).
    task->InitGrid(10, 6, 2.0f);
    task->SetGridCell(5, 3, 1);
    struct Case {
        float x, y;
        bool free;
    };
    for (const Case& c : {Case{0, 0, false}, Case{1.9f, 0, false}, Case{2, 0, true}, Case{-0.1f, 0, true},
                          Case{-10, -6, true}, Case{9.9f, 5.9f, true}, Case{10, 0, false}, Case{0, 6, false},
                          Case{-12, 0, false}, Case{1e30f, 0, false}, Case{-1e30f, -1e30f, false},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(task->IsCellFree(c.x, c.y), c.free);
    }
}

TEST_F(PathGridTest, WaypointsAreTakenInTurnUntilTheLastIsReached)
{
    Grid({"......", "......", "......", "......"});

    // Not following: the index stays 0, the target is the start point.
    entity->pathState = 0;
    ASSERT_EQ(task->FindPath(*entity, 1, 1, 2 * 3 + 1, 1), 1);
    EXPECT_EQ(entity->pathLength, 3);
    EXPECT_EQ(entity->pathIndex, 0);
    EXPECT_EQ(entity->pathTargetX, 1);
    EXPECT_EQ(entity->pathTargetY, 1);

    // The caller follows now: the first step's centre, (1 + 0.5) × 2.
    entity->pathState = 1;
    task->AdvanceWaypoint(*entity, 1, 1, 3);
    EXPECT_EQ(entity->pathIndex, 1);
    EXPECT_EQ(entity->pathTargetX, 3);
    EXPECT_EQ(entity->pathTargetY, 1);
    EXPECT_EQ(task->GetWaypointX(*entity), 3);

    // 3 away is not within 3; 2.9 truncates to 2 and is.
    task->AdvanceWaypoint(*entity, 0, 1, 3);
    EXPECT_EQ(entity->pathIndex, 1);
    task->AdvanceWaypoint(*entity, 1, 1, 3);
    EXPECT_EQ(entity->pathIndex, 2);
    EXPECT_EQ(entity->pathTargetX, 5);
    task->AdvanceWaypoint(*entity, 4, 1, 3);
    EXPECT_EQ(entity->pathIndex, 3);
    EXPECT_EQ(entity->pathTargetX, 7);
    EXPECT_EQ(entity->pathState, 1);
    // Within reach of the last waypoint the path is done.
    task->AdvanceWaypoint(*entity, 7, 2, 3);
    EXPECT_EQ(entity->pathIndex, 3);
    EXPECT_EQ(entity->pathState, 0);

    // Already following: the search itself moves to the first waypoint.
    entity->pathState = 1;
    ASSERT_EQ(task->FindPath(*entity, 1, 1, 1, 2 * 3 + 1), 1);
    EXPECT_EQ(entity->pathIndex, 1);
    EXPECT_EQ(entity->pathTargetX, 1);
    EXPECT_EQ(entity->pathTargetY, 3);

    // A following entity without a path asks for no cell outside it.
    CPPtr<AI_Entity> lost = new AI_Entity("e", {0, 0, 0}, {0, 1, 0});
    lost->pathState = 1;
    lost->pathTargetX = 4;
    task->AdvanceWaypoint(*lost, 4, 0, 3);
    EXPECT_EQ(lost->pathTargetX, 4);
    EXPECT_EQ(lost->pathState, 0);
}

// The least cost between two cells by a plain search over the same moves.
std::int32_t Cheapest(const std::vector<std::uint8_t>& blocked, std::int32_t w, std::int32_t h, std::int32_t x0,
                      std::int32_t y0, std::int32_t x1, std::int32_t y1)
{
    auto at = [&](std::int32_t x, std::int32_t y) { return blocked[static_cast<std::size_t>(x * h + y)] != 0; };
    std::vector<std::int32_t> best(static_cast<std::size_t>(w * h), std::numeric_limits<std::int32_t>::max());
    using Entry = std::pair<std::int32_t, std::int32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    best[static_cast<std::size_t>(x0 * h + y0)] = 0;
    open.push({0, x0 * h + y0});
    while (!open.empty()) {
        const auto [cost, cell] = open.top();
        open.pop();
        if (cost > best[static_cast<std::size_t>(cell)]) continue;
        const std::int32_t px = cell / h, py = cell % h;
        for (std::int32_t a = px - 1; a <= px + 1; ++a)
            for (std::int32_t b = py - 1; b <= py + 1; ++b) {
                if (a < 0 || b < 0 || a >= w || b >= h || (a == px && b == py) || at(a, b)) continue;
                const bool diagonal = a != px && b != py;
                if (diagonal && (at(a, py) || at(px, b))) continue;
                const std::int32_t next = cost + (diagonal ? 14 : 10);
                if (next < best[static_cast<std::size_t>(a * h + b)]) {
                    best[static_cast<std::size_t>(a * h + b)] = next;
                    open.push({next, a * h + b});
                }
            }
    }
    return best[static_cast<std::size_t>(x1 * h + y1)];
}

// On seeded grids: a path exactly when the brute force finds one, made of
// free cells joined by legal steps from the start to the target, never
// cheaper than the least cost (the estimate may overshoot, so it may be
// dearer), and its G the sum of its steps.
TEST_F(PathGridTest, SeededGridsAgreeWithABruteForceSearch)
{
    std::mt19937 random(28);
    int found = 0, none = 0;
    for (int round = 0; round < 3000; ++round) {
        std::uniform_int_distribution<std::int32_t> size(1, 14);
        const std::int32_t w = size(random), h = size(random);
        std::bernoulli_distribution wall(std::uniform_real_distribution<double>(0.0, 0.45)(random));
        std::vector<std::uint8_t> blocked(static_cast<std::size_t>(w * h));
        task->InitGrid(w, h, 2.0f);
        for (std::int32_t x = 0; x < w; ++x)
            for (std::int32_t y = 0; y < h; ++y) {
                blocked[static_cast<std::size_t>(x * h + y)] = wall(random);
                task->SetGridCell(x, y, blocked[static_cast<std::size_t>(x * h + y)]);
            }
        // Several searches on one grid, so stamps of earlier ones are about.
        for (int search = 0; search < 4; ++search) {
            std::uniform_int_distribution<std::int32_t> cx(0, w - 1), cy(0, h - 1);
            const std::int32_t x0 = cx(random), y0 = cy(random), x1 = cx(random), y1 = cy(random);
            if (x0 == x1 && y0 == y1) continue;
            entity->pathState = 0;
            const std::int32_t result = Find(x0, y0, x1, y1);
            const bool targetFree = !blocked[static_cast<std::size_t>(x1 * h + y1)];
            const std::int32_t least =
                targetFree ? Cheapest(blocked, w, h, x0, y0, x1, y1) : std::numeric_limits<std::int32_t>::max();
            SCOPED_TRACE(testing::Message() << "round " << round << ": " << w << " x " << h << ", (" << x0 << ", "
                                            << y0 << ") -> (" << x1 << ", " << y1 << ")");
            if (least == std::numeric_limits<std::int32_t>::max()) {
                ASSERT_EQ(result, 2);
                ++none;
                continue;
            }
            ASSERT_EQ(result, 1);
            ++found;
            ASSERT_EQ(entity->path.size(), static_cast<std::size_t>(entity->pathLength));
            ASSERT_FALSE(entity->path.empty());
            EXPECT_EQ(entity->path.back().x, x1);
            EXPECT_EQ(entity->path.back().y, y1);
            std::int32_t x = x0, y = y0;
            for (const AI_PathStep& s : entity->path) {
                ASSERT_LE(std::abs(s.x - x), 1);
                ASSERT_LE(std::abs(s.y - y), 1);
                ASSERT_FALSE(s.x == x && s.y == y);
                ASSERT_FALSE(blocked[static_cast<std::size_t>(s.x * h + s.y)]);
                if (s.x != x && s.y != y) {
                    ASSERT_FALSE(blocked[static_cast<std::size_t>(s.x * h + y)]);
                    ASSERT_FALSE(blocked[static_cast<std::size_t>(x * h + s.y)]);
                }
                x = s.x;
                y = s.y;
            }
            const std::int32_t cost = Cost(x0, y0);
            EXPECT_GE(cost, least);
            EXPECT_EQ(task->costG[static_cast<std::size_t>(x1 * (h + 1) + y1)], cost);
        }
    }
    // Both outcomes were tried many times.
    EXPECT_GT(found, 2000);
    EXPECT_GT(none, 500);
}

}  // namespace
