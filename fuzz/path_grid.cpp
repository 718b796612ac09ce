// A* on random grids with random ends, off the grid too, and stamps near
// their fold: every path found joins free cells by legal steps from the
// start to the target, and nothing is read outside the grid.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "AI/AI_Task.h"
#include "core/CPManagedObject.h"

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::int32_t Int()
    {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        std::int32_t value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Mostly a grid coordinate near the grid, now and then anything at all.
    std::int32_t Coordinate(std::int32_t span)
    {
        const std::uint8_t kind = Byte();
        if (kind < 8) return Int();
        return static_cast<std::int32_t>(Byte()) % (span + 8) - 4;
    }
    bool Empty() const { return m_at >= m_size; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static AI_Task* const task = [] {
        auto* t = new AI_Task();
        t->AddRef();
        return t;
    }();
    static AI_Entity* const entity = [] {
        auto* e = new AI_Entity("fuzz", {0, 0, 0}, {0, 1, 0});
        e->AddRef();
        return e;
    }();

    Input in(data, size);
    // Now and then no grid at all.
    const std::int32_t columns = in.Byte() % 40 + 1;
    const std::int32_t width = in.Byte() == 255 ? 0 : columns;
    const std::int32_t height = in.Byte() % 40 + 1;
    task->InitGrid(width, height, 2.0f);
    const std::int32_t w = task->GetGridWidth(), h = task->GetGridHeight();
    for (std::int32_t x = 0; x < w; ++x)
        for (std::int32_t y = 0; y < h; y += 8) {
            const std::uint8_t bits = in.Byte();
            for (std::int32_t k = 0; k < 8 && y + k < h; ++k) task->SetGridCell(x, y + k, (bits >> k) & 1);
        }
    if (in.Byte() == 0xAB) task->searchStamp = AI_Task::kMaxSearchStamp - 2 * (in.Byte() % 4);

    const auto blocked = [&](std::int32_t x, std::int32_t y) {
        return task->grid[static_cast<std::size_t>(x) * static_cast<std::size_t>(h) + static_cast<std::size_t>(y)] != 0;
    };
    for (int search = 0; search < 8 && !in.Empty(); ++search) {
        const std::int32_t sx = in.Coordinate(2 * w), sy = in.Coordinate(2 * h);
        const std::int32_t tx = in.Coordinate(2 * w), ty = in.Coordinate(2 * h);
        entity->pathState = in.Byte() % 3;
        const std::int32_t result = task->FindPath(*entity, sx, sy, tx, ty);
        if (result != 1 && result != 2) std::abort();
        if (entity->path.size() != static_cast<std::size_t>(entity->pathLength)) std::abort();
        // A path held from an earlier search is kept in the target's cell.
        const bool searched = sx / 2 != tx / 2 || sy / 2 != ty / 2;
        if (result == 1 && searched) {
            if (entity->path.empty()) std::abort();
            std::int32_t x = sx / 2, y = sy / 2;
            for (const AI_PathStep& s : entity->path) {
                if (s.x < 0 || s.y < 0 || s.x >= w || s.y >= h || blocked(s.x, s.y)) std::abort();
                if (std::abs(s.x - x) > 1 || std::abs(s.y - y) > 1 || (s.x == x && s.y == y)) std::abort();
                if (s.x != x && s.y != y && (blocked(s.x, y) || blocked(x, s.y))) std::abort();
                x = s.x;
                y = s.y;
            }
            if (x != tx / 2 || y != ty / 2) std::abort();
        }
        if (task->searchStamp > AI_Task::kMaxSearchStamp + 2) std::abort();
        // Following the path as an enemy would, from anywhere.
        entity->pathState = result;
        for (int step = 0; step < 4; ++step)
            task->AdvanceWaypoint(*entity, in.Coordinate(2 * w), in.Coordinate(2 * h), in.Byte() % 4);
    }
    return 0;
}
