#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <unordered_map>
#include <vector>

#include "AI/Vector3.h"
#include "core/CPPtr.h"
#include "game/CPGameObject.h"
#include "game/RayQuery.h"

// The objects a level gains while it runs, in list order (the level adds
// the newest first), with an index of the 10 x 10 ground cells their boxes
// of parts cover. Each object tells its list when its box may have changed
// (its transform update, a hand on its box), so the index stays true as the
// objects move. A sphere or ray query then tests the objects of the cells
// it covers instead of every object, and finds the same objects in the
// same order as a walk of the whole list. It reads like the std::list it
// replaces: begin, end, front, size, empty, push_front, push_back, clear.
class CPRunTimeObjects : public BoxWatch {
    struct Slot {
        CPPtr<CPGameObject> object;
        std::uint32_t entry;
    };
    using Slots = std::list<Slot>;

public:
    // The same cells as the level's sleep grid.
    static constexpr float kCellSize = 10.0f;

    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = CPPtr<CPGameObject>;
        using difference_type = std::ptrdiff_t;
        using pointer = const CPPtr<CPGameObject>*;
        using reference = const CPPtr<CPGameObject>&;

        const_iterator() = default;
        reference operator*() const { return m_it->object; }
        pointer operator->() const { return &m_it->object; }
        const_iterator& operator++()
        {
            ++m_it;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_it;
            return before;
        }
        const_iterator& operator--()
        {
            --m_it;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator before = *this;
            --m_it;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_it == other.m_it; }
        bool operator!=(const const_iterator& other) const { return m_it != other.m_it; }

    private:
        friend class CPRunTimeObjects;
        explicit const_iterator(Slots::const_iterator it) : m_it(it) {}
        Slots::const_iterator m_it;
    };
    using iterator = const_iterator;

    CPRunTimeObjects() = default;
    ~CPRunTimeObjects() override;
    CPRunTimeObjects(const CPRunTimeObjects&) = delete;
    CPRunTimeObjects& operator=(const CPRunTimeObjects&) = delete;

    const_iterator begin() const { return const_iterator(m_slots.begin()); }
    const_iterator end() const { return const_iterator(m_slots.end()); }
    std::size_t size() const { return m_slots.size(); }
    bool empty() const { return m_slots.empty(); }
    const CPPtr<CPGameObject>& front() const { return m_slots.front().object; }

    void push_front(CPPtr<CPGameObject> object);
    void push_back(CPPtr<CPGameObject> object);
    void clear();
    // Takes out the first entry of the object in list order; false when
    // the object is not in the list.
    bool Remove(const CPPtr<CPGameObject>& object);

    // Appends to out, in list order, every object whose box of parts
    // touches the sphere (CPAabb::IntersectSphere with these very numbers).
    void CollectInSphere(const Vector3& centre, float radius, std::list<CPPtr<CPGameObject>>& out);
    // CPGameObject::IntersectRay on the objects in list order, as a walk of
    // the whole list makes it, leaving out only the objects whose box the
    // query's segment cannot meet (which would answer no hit); true when
    // any hit.
    bool IntersectRay(RayQuery& query);

    // An object of the list whose box of parts may have changed.
    void OnBoxChanged(const CPGameObject& object) override;

private:
    static constexpr std::uint32_t kNone = 0xffffffffu;
    // An object over more cells than this is tested by every query instead.
    static constexpr std::int64_t kMostCells = 64;
    // A query over more cells than this walks the whole list instead.
    static constexpr std::int64_t kMostQueryCells = 256;

    // The cells an entry is filed under, x0 to x1 and y0 to y1, or none:
    // wide, tested by every query.
    struct Place {
        std::int32_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
        bool wide = false;
        bool operator==(const Place&) const = default;
    };

    struct Entry {
        CPGameObject* object = nullptr;
        // List order: a greater order comes first.
        std::int64_t order = 0;
        // The next entry of the same object, which the list may hold twice.
        std::uint32_t sameObject = kNone;
        Place place;
        bool dirty = false;
        // The query that last took it, so a box over several cells is
        // tested once.
        std::uint32_t seen = 0;
    };

    std::uint32_t Add(CPPtr<CPGameObject>&& object, std::int64_t order);
    void Release(std::uint32_t entry);
    // Where the entry's object's box belongs now.
    Place Where(const Entry& e) const;
    // Files the entry under the cells its object's box covers now.
    void File(std::uint32_t entry);
    void FileUnder(std::uint32_t entry, const Place& place);
    void Unfile(std::uint32_t entry);
    // The entries whose boxes may have changed, filed anew.
    void Refile();
    // Into m_found, once each: the entries filed under the cells of the
    // ground rectangle and the wide ones. False, with nothing gathered,
    // when the rectangle is of no numbers or covers too many cells.
    bool Gather(double lowX, double highX, double lowY, double highY);
    // m_found in list order.
    void SortFound();
    std::vector<std::uint32_t>* Cell(std::int32_t x, std::int32_t y);
    static std::uint64_t CellKey(std::int32_t x, std::int32_t y)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
    }

    Slots m_slots;
    std::vector<Entry> m_entries;
    std::vector<std::uint32_t> m_freeEntries;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> m_cells;
    std::vector<std::uint32_t> m_wide;
    // The first entry of each object the list holds.
    std::unordered_map<const CPGameObject*, std::uint32_t> m_entryOf;
    std::vector<std::uint32_t> m_dirty;
    // What a query found, kept so that a query allocates nothing.
    std::vector<std::uint32_t> m_found;
    std::uint32_t m_query = 0;
    std::int64_t m_frontOrder = 0;
    std::int64_t m_backOrder = 0;
};
