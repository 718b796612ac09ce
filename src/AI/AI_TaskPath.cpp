// The AI task's path-finding grid: cells over the level's ground, 0 free or
// 1 blocked, and an A* search on a binary heap of item numbers. Open and
// closed are stamps compared with the search's own, so no array is cleared
// between searches and a search allocates nothing.
#include <cmath>
#include <cstdlib>
#include <utility>

#include "AI/AI_Task.h"
#include "core/CPLog.h"

namespace {

// The cell of a grid coordinate, trunc(g / cellSize), when it lies on the grid.
bool CellOf(std::int32_t g, float cellSize, std::int32_t count, std::int32_t& cell)
{
    const double c = static_cast<double>(g) / static_cast<double>(cellSize);
    if (!(c > -1.0 && c < static_cast<double>(count))) return false;
    cell = static_cast<std::int32_t>(c);
    // A grid without cells has no cell 0 either.
    return cell < count;
}

// |trunc(a − b)| < radius, without an integer that could overflow.
bool Within(std::int32_t a, float b, std::int32_t radius)
{
    return std::fabs(std::trunc(static_cast<double>(a) - static_cast<double>(b))) < static_cast<double>(radius);
}

template <class T>
void FreeVector(std::vector<T>& v)
{
    std::vector<T>().swap(v);
}

}  // namespace

void AI_Task::InitGrid(std::int32_t width, std::int32_t height, float size)
{
    FreeVector(grid);
    for (std::vector<std::int32_t>* work : {&openList, &openX, &openY, &costF, &costH, &heapPlace, &listStamps,
                                            &parentX, &parentY, &costG, &cellItem})
        FreeVector(*work);
    searchStamp = 10;

    // A size out of reason gives a grid without cells: nothing is free and
    // no path is found, but nothing huge is allocated either.
    if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > kMaxGridCells || !(size > 0) ||
        !std::isfinite(size)) {
        GetLog()->Write(kLogWarning, "The AI grid of %d x %d cells of %g is refused: enemies will find no paths\n",
                        width, height, static_cast<double>(size));
        gridWidth = 0;
        gridHeight = 0;
        cellSize = 0;
        return;
    }
    gridWidth = width;
    gridHeight = height;
    cellSize = size;

    const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t items = cells + 2;
    const std::size_t padded = static_cast<std::size_t>(width + 1) * static_cast<std::size_t>(height + 1);
    // The level writes every cell.
    grid.assign(cells, 0);
    for (std::vector<std::int32_t>* work : {&openList, &openX, &openY, &costF, &costH, &heapPlace})
        work->assign(items, 0);
    for (std::vector<std::int32_t>* work : {&listStamps, &parentX, &parentY, &costG, &cellItem})
        work->assign(padded, 0);
}

void AI_Task::SetGridCell(std::int32_t x, std::int32_t y, std::uint8_t value)
{
    if (x < 0 || y < 0 || x >= gridWidth || y >= gridHeight) return;
    grid[static_cast<std::size_t>(x) * static_cast<std::size_t>(gridHeight) + static_cast<std::size_t>(y)] =
        value ? 1 : 0;
}

bool AI_Task::IsCellFree(float x, float y) const
{
    // 0.5 is the inverse of the level's cell size.
    const double cx = static_cast<double>(gridWidth / 2) + static_cast<double>(x) * 0.5;
    const double cy = static_cast<double>(gridHeight / 2) + static_cast<double>(y) * 0.5;
    if (!(cx > -1.0 && cx < gridWidth) || !(cy > -1.0 && cy < gridHeight)) return false;
    const auto column = static_cast<std::int32_t>(cx), row = static_cast<std::int32_t>(cy);
    return column < gridWidth && row < gridHeight && !IsBlocked(column, row);
}

std::int32_t AI_Task::FindPath(AI_Entity& entity, std::int32_t sx, std::int32_t sy, std::int32_t tx, std::int32_t ty)
{
    // 1. The start and target cells.
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const bool onGrid = CellOf(sx, cellSize, gridWidth, x0) && CellOf(sy, cellSize, gridHeight, y0) &&
                        CellOf(tx, cellSize, gridWidth, x1) && CellOf(ty, cellSize, gridHeight, y1);

    // 2. Already there: a path held stays as it is.
    if (onGrid && x0 == x1 && y0 == y1) return entity.pathIndex > 0 ? 1 : 2;

    // 3. A target off the grid or blocked (or a start off the grid, where an
    // enemy or the player may stray): the entity steers to its own place.
    if (!onGrid || IsBlocked(x1, y1)) {
        entity.pathTargetX = static_cast<float>(sx);
        entity.pathTargetY = static_cast<float>(sy);
        return 2;
    }

    // 4-5. Stamps of earlier searches must never read as this one's.
    if (searchStamp > kMaxSearchStamp) {
        for (std::int32_t x = 0; x < gridWidth; ++x)
            for (std::int32_t y = 0; y < gridHeight; ++y) listStamps[Cell(x, y)] = 0;
        searchStamp = 10;
    }
    searchStamp += 2;
    const std::int32_t closed = searchStamp;
    const std::int32_t open = searchStamp - 1;

    // 6.
    entity.pathLength = 0;
    entity.pathIndex = 0;
    entity.path.clear();

    std::int32_t* const heap = openList.data();
    std::int32_t* const place = heapPlace.data();
    std::int32_t* const itemX = openX.data();
    std::int32_t* const itemY = openY.data();
    std::int32_t* const f = costF.data();
    std::int32_t* const h = costH.data();
    std::int32_t* const stamps = listStamps.data();
    std::int32_t* const g = costG.data();

    // 7. The start is item 1; the first item added takes its number again.
    g[Cell(x0, y0)] = 0;
    std::int32_t n = 1;
    heap[1] = 1;
    place[1] = 1;
    itemX[1] = x0;
    itemY[1] = y0;
    std::int32_t lastItem = 0;
    const std::size_t target = Cell(x1, y1);
    // Heap entries change places with their places kept: an item whose cost
    // drops is found at once.
    const auto exchange = [heap, place](std::int32_t u, std::int32_t v) {
        std::swap(heap[u], heap[v]);
        place[heap[u]] = u;
        place[heap[v]] = v;
    };

    // 8.
    for (;;) {
        const std::int32_t px = itemX[heap[1]];
        const std::int32_t py = itemY[heap[1]];
        const std::size_t parent = Cell(px, py);
        stamps[parent] = closed;

        // Off the top; on equal costs the parent moves down.
        --n;
        heap[1] = heap[n + 1];
        place[heap[1]] = 1;
        for (std::int32_t u = 1;;) {
            std::int32_t v = u;
            if (2 * u + 1 <= n) {
                if (f[heap[u]] >= f[heap[2 * u]]) v = 2 * u;
                if (f[heap[v]] >= f[heap[2 * u + 1]]) v = 2 * u + 1;
            } else if (2 * u <= n) {
                if (f[heap[u]] >= f[heap[2 * u]]) v = 2 * u;
            }
            if (v == u) break;
            exchange(u, v);
            u = v;
        }

        for (std::int32_t b = py - 1; b <= py + 1; ++b) {
            for (std::int32_t a = px - 1; a <= px + 1; ++a) {
                if (a < 0 || b < 0 || a >= gridWidth || b >= gridHeight) continue;
                const std::size_t cell = Cell(a, b);
                if (stamps[cell] == closed || IsBlocked(a, b)) continue;
                const bool diagonal = a != px && b != py;
                // No corner is cut: both cells beside a diagonal step are free.
                if (diagonal && (IsBlocked(a, py) || IsBlocked(px, b))) continue;
                const std::int32_t step = diagonal ? 14 : 10;

                if (stamps[cell] != open) {
                    const std::int32_t item = ++lastItem;
                    heap[n + 1] = item;
                    place[item] = n + 1;
                    itemX[item] = a;
                    itemY[item] = b;
                    g[cell] = g[parent] + step;
                    h[item] = 10 * (std::abs(a - x1) + std::abs(b - y1));
                    f[item] = g[cell] + h[item];
                    parentX[cell] = px;
                    parentY[cell] = py;
                    cellItem[cell] = item;
                    // Up the heap; on equal costs the new item moves up.
                    for (std::int32_t m = n + 1; m != 1 && f[heap[m]] <= f[heap[m / 2]]; m /= 2) exchange(m, m / 2);
                    ++n;
                    stamps[cell] = open;
                } else {
                    const std::int32_t cost = g[parent] + step;
                    if (cost >= g[cell]) continue;
                    parentX[cell] = px;
                    parentY[cell] = py;
                    g[cell] = cost;
                    // The cell's item: the one open item at (a, b).
                    const std::int32_t item = cellItem[cell];
                    f[item] = g[cell] + h[item];
                    for (std::int32_t m = place[item]; m != 1 && f[heap[m]] < f[heap[m / 2]]; m /= 2)
                        exchange(m, m / 2);
                }
            }
        }

        if (stamps[target] == open) break;
        if (n == 0) return 2;
    }

    // 9-10. Back from the target to the start; the start is not stored.
    std::int32_t length = 0;
    const std::int64_t bound = static_cast<std::int64_t>(gridWidth) * gridHeight;
    for (std::int32_t x = x1, y = y1; (x != x0 || y != y0) && length < bound; ++length) {
        const std::size_t cell = Cell(x, y);
        x = parentX[cell];
        y = parentY[cell];
    }
    entity.pathLength = length;
    entity.path.resize(static_cast<std::size_t>(length));
    std::int32_t x = x1, y = y1;
    for (std::int32_t i = length - 1; i >= 0; --i) {
        entity.path[static_cast<std::size_t>(i)] = {x, y};
        const std::size_t cell = Cell(x, y);
        x = parentX[cell];
        y = parentY[cell];
    }

    // 11-12.
    AdvanceWaypoint(entity, sx, sy, 1);
    return 1;
}

void AI_Task::AdvanceWaypoint(AI_Entity& entity, std::int32_t x, std::int32_t y, std::int32_t radius)
{
    if (entity.pathState != 1) {
        entity.pathTargetX = static_cast<float>(x);
        entity.pathTargetY = static_cast<float>(y);
        return;
    }
    if (entity.pathIndex < entity.pathLength &&
        (entity.pathIndex == 0 ||
         (Within(x, entity.pathTargetX, radius) && Within(y, entity.pathTargetY, radius))))
        ++entity.pathIndex;
    entity.pathTargetX = GetWaypointX(entity);
    entity.pathTargetY = GetWaypointY(entity);
    if (entity.pathIndex == entity.pathLength && Within(x, entity.pathTargetX, radius) &&
        Within(y, entity.pathTargetY, radius))
        entity.pathState = 0;
}

float AI_Task::GetWaypointX(const AI_Entity& entity) const
{
    const std::int32_t i = entity.pathIndex;
    if (i < 1 || i > entity.pathLength || static_cast<std::size_t>(i) > entity.path.size()) return entity.pathTargetX;
    return (static_cast<float>(entity.path[static_cast<std::size_t>(i - 1)].x) + 0.5f) * cellSize;
}

float AI_Task::GetWaypointY(const AI_Entity& entity) const
{
    const std::int32_t i = entity.pathIndex;
    if (i < 1 || i > entity.pathLength || static_cast<std::size_t>(i) > entity.path.size()) return entity.pathTargetY;
    return (static_cast<float>(entity.path[static_cast<std::size_t>(i - 1)].y) + 0.5f) * cellSize;
}
