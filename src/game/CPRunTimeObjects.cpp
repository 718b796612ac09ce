#include "game/CPRunTimeObjects.h"

#include <algorithm>
#include <cmath>

#include "game/CPGameObject.h"

namespace {

// The cell of a ground coordinate, floor(v / cell size), when it is a
// number well within the cells' range.
bool CellIndex(double v, std::int32_t& cell)
{
    const double c = std::floor(v / static_cast<double>(CPRunTimeObjects::kCellSize));
    if (!(c > -1e9 && c < 1e9)) return false;
    cell = static_cast<std::int32_t>(c);
    return true;
}

bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Room round a query's ground rectangle for the rounding of the float box
// tests (the segment test's midpoint and products), which may pass a box a
// hair beyond the exact reach.
double Room(const Vector3& at, double reach)
{
    return 1e-5 * (std::fabs(static_cast<double>(at.x)) + std::fabs(static_cast<double>(at.y)) + reach) + 1e-3;
}

template <class T>
void EraseOne(std::vector<T>& v, const T& value)
{
    const auto it = std::find(v.begin(), v.end(), value);
    if (it == v.end()) return;
    *it = v.back();
    v.pop_back();
}

}  // namespace

CPRunTimeObjects::~CPRunTimeObjects()
{
    clear();
}

void CPRunTimeObjects::push_front(CPPtr<CPGameObject> object)
{
    if (!object) return;
    const std::uint32_t entry = Add(std::move(object), ++m_frontOrder);
    m_slots.push_front({CPPtr<CPGameObject>(m_entries[entry].object), entry});
}

void CPRunTimeObjects::push_back(CPPtr<CPGameObject> object)
{
    if (!object) return;
    const std::uint32_t entry = Add(std::move(object), --m_backOrder);
    m_slots.push_back({CPPtr<CPGameObject>(m_entries[entry].object), entry});
}

void CPRunTimeObjects::clear()
{
    for (const Slot& slot : m_slots)
        if (slot.object->GetBoxWatch() == this) slot.object->SetBoxWatch(nullptr);
    // The objects go last: a destructor must find the list consistent.
    Slots slots;
    slots.swap(m_slots);
    m_entries.clear();
    m_freeEntries.clear();
    m_cells.clear();
    m_wide.clear();
    m_entryOf.clear();
    m_dirty.clear();
    m_frontOrder = m_backOrder = 0;
}

bool CPRunTimeObjects::Remove(const CPPtr<CPGameObject>& object)
{
    for (auto it = m_slots.begin(); it != m_slots.end(); ++it) {
        if (it->object.Get() != object.Get()) continue;
        Release(it->entry);
        // The slot's reference goes last.
        Slots gone;
        gone.splice(gone.begin(), m_slots, it);
        return true;
    }
    return false;
}

std::uint32_t CPRunTimeObjects::Add(CPPtr<CPGameObject>&& object, std::int64_t order)
{
    std::uint32_t entry;
    if (!m_freeEntries.empty()) {
        entry = m_freeEntries.back();
        m_freeEntries.pop_back();
    } else {
        entry = static_cast<std::uint32_t>(m_entries.size());
        m_entries.emplace_back();
    }
    Entry& e = m_entries[entry];
    e = Entry{};
    e.object = object.Get();
    e.order = order;
    const auto [first, isFirst] = m_entryOf.try_emplace(e.object, entry);
    if (!isFirst) {
        e.sameObject = first->second;
        first->second = entry;
    } else if (!object->GetBoxWatch()) {
        // An object another list watches cannot tell this one of its moves:
        // it is filed wide below.
        object->SetBoxWatch(this);
    }
    File(entry);
    return entry;
}

void CPRunTimeObjects::Release(std::uint32_t entry)
{
    Unfile(entry);
    Entry& e = m_entries[entry];
    const auto first = m_entryOf.find(e.object);
    if (first != m_entryOf.end()) {
        if (first->second == entry) {
            if (e.sameObject != kNone) {
                first->second = e.sameObject;
            } else {
                if (e.object->GetBoxWatch() == this) e.object->SetBoxWatch(nullptr);
                m_entryOf.erase(first);
            }
        } else {
            for (std::uint32_t at = first->second; at != kNone; at = m_entries[at].sameObject) {
                if (m_entries[at].sameObject != entry) continue;
                m_entries[at].sameObject = e.sameObject;
                break;
            }
        }
    }
    e = Entry{};
    m_freeEntries.push_back(entry);
}

CPRunTimeObjects::Place CPRunTimeObjects::Where(const Entry& e) const
{
    const CPAabb& box = static_cast<const CPGameObject*>(e.object)->GetPartsBox();
    Place p;
    // The sphere test reads the box's corners and the segment test its
    // centre and half size: the cells cover both.
    const float lowX = std::min(box.minimum.x, box.centre.x - std::fabs(box.halfSize.x));
    const float highX = std::max(box.maximum.x, box.centre.x + std::fabs(box.halfSize.x));
    const float lowY = std::min(box.minimum.y, box.centre.y - std::fabs(box.halfSize.y));
    const float highY = std::max(box.maximum.y, box.centre.y + std::fabs(box.halfSize.y));
    // Boxes turned inside out (an object without parts) or of no numbers
    // still meet some spheres and rays, and an object another list watches
    // does not tell this one of its moves: those are tested by every query.
    const bool cells = e.object->GetBoxWatch() == this && Finite(box.minimum) && Finite(box.maximum) &&
                       Finite(box.centre) && Finite(box.halfSize) && box.minimum.x <= box.maximum.x &&
                       box.minimum.y <= box.maximum.y && CellIndex(lowX, p.x0) && CellIndex(highX, p.x1) &&
                       CellIndex(lowY, p.y0) && CellIndex(highY, p.y1) &&
                       (static_cast<std::int64_t>(p.x1) - p.x0 + 1) * (static_cast<std::int64_t>(p.y1) - p.y0 + 1) <=
                           kMostCells;
    if (!cells) p = Place{0, -1, 0, -1, true};
    return p;
}

void CPRunTimeObjects::File(std::uint32_t entry)
{
    FileUnder(entry, Where(m_entries[entry]));
}

void CPRunTimeObjects::FileUnder(std::uint32_t entry, const Place& place)
{
    Entry& e = m_entries[entry];
    e.place = place;
    if (place.wide) {
        m_wide.push_back(entry);
        return;
    }
    for (std::int32_t x = place.x0; x <= place.x1; ++x)
        for (std::int32_t y = place.y0; y <= place.y1; ++y) m_cells[CellKey(x, y)].push_back(entry);
}

void CPRunTimeObjects::Unfile(std::uint32_t entry)
{
    const Place& place = m_entries[entry].place;
    if (place.wide) {
        EraseOne(m_wide, entry);
        return;
    }
    for (std::int32_t x = place.x0; x <= place.x1; ++x)
        for (std::int32_t y = place.y0; y <= place.y1; ++y) {
            const auto cell = m_cells.find(CellKey(x, y));
            if (cell == m_cells.end()) continue;
            EraseOne(cell->second, entry);
            if (cell->second.empty()) m_cells.erase(cell);
        }
}

void CPRunTimeObjects::OnBoxChanged(const CPGameObject& object)
{
    const auto first = m_entryOf.find(&object);
    if (first == m_entryOf.end()) return;
    for (std::uint32_t entry = first->second; entry != kNone; entry = m_entries[entry].sameObject) {
        if (m_entries[entry].dirty) continue;
        m_entries[entry].dirty = true;
        m_dirty.push_back(entry);
    }
}

void CPRunTimeObjects::Refile()
{
    for (const std::uint32_t entry : m_dirty) {
        Entry& e = m_entries[entry];
        // Released since, or listed twice.
        if (!e.dirty) continue;
        e.dirty = false;
        // Most moves stay within their cells.
        const Place now = Where(e);
        if (now == e.place) continue;
        Unfile(entry);
        FileUnder(entry, now);
    }
    m_dirty.clear();
}

std::vector<std::uint32_t>* CPRunTimeObjects::Cell(std::int32_t x, std::int32_t y)
{
    const auto cell = m_cells.find(CellKey(x, y));
    return cell == m_cells.end() ? nullptr : &cell->second;
}

bool CPRunTimeObjects::Gather(double lowX, double highX, double lowY, double highY)
{
    Refile();
    std::int32_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    if (!CellIndex(lowX, x0) || !CellIndex(highX, x1) || !CellIndex(lowY, y0) || !CellIndex(highY, y1) ||
        (static_cast<std::int64_t>(x1) - x0 + 1) * (static_cast<std::int64_t>(y1) - y0 + 1) > kMostQueryCells)
        return false;
    if (++m_query == 0) {
        for (Entry& e : m_entries) e.seen = 0;
        m_query = 1;
    }
    m_found.clear();
    const auto take = [this](std::uint32_t entry) {
        Entry& e = m_entries[entry];
        if (e.seen == m_query) return;
        e.seen = m_query;
        m_found.push_back(entry);
    };
    for (std::int32_t x = x0; x <= x1; ++x)
        for (std::int32_t y = y0; y <= y1; ++y)
            if (const std::vector<std::uint32_t>* cell = Cell(x, y))
                for (const std::uint32_t entry : *cell) take(entry);
    for (const std::uint32_t entry : m_wide) take(entry);
    return true;
}

void CPRunTimeObjects::SortFound()
{
    std::sort(m_found.begin(), m_found.end(),
              [this](std::uint32_t a, std::uint32_t b) { return m_entries[a].order > m_entries[b].order; });
}

void CPRunTimeObjects::CollectInSphere(const Vector3& centre, float radius, std::list<CPPtr<CPGameObject>>& out)
{
    const auto touches = [&](const CPGameObject& object) { return object.GetPartsBox().IntersectSphere(centre, radius); };
    // The square round the sphere on the ground, with room to spare: a box
    // the sphere touches overlaps it.
    const double reach = std::fabs(static_cast<double>(radius));
    const double room = Room(centre, reach);
    if (!Finite(centre) || !std::isfinite(radius) ||
        !Gather(centre.x - reach - room, centre.x + reach + room, centre.y - reach - room, centre.y + reach + room)) {
        for (const Slot& slot : m_slots)
            if (touches(*slot.object)) out.push_back(slot.object);
        return;
    }
    std::erase_if(m_found, [&](std::uint32_t entry) { return !touches(*m_entries[entry].object); });
    SortFound();
    for (const std::uint32_t entry : m_found) out.push_back(CPPtr<CPGameObject>(m_entries[entry].object));
}

bool CPRunTimeObjects::IntersectRay(RayQuery& query)
{
    bool hit = false;
    const Vector3 o = query.origin, d = query.direction;
    const double length = query.length;
    // The ground rectangle of the segment at its present length, with room
    // for the rounding of the box test: an object whose box the segment can
    // meet overlaps it, and one whose box it cannot meet answers no hit.
    const double x1 = o.x + d.x * length, y1 = o.y + d.y * length;
    const double room = Room(o, std::fabs(length));
    if (!Finite(o) || !Finite(d) || !std::isfinite(query.length) ||
        !Gather(std::min<double>(o.x, x1) - room, std::max<double>(o.x, x1) + room, std::min<double>(o.y, y1) - room,
                std::max<double>(o.y, y1) + room)) {
        for (const Slot& slot : m_slots)
            if (slot.object->IntersectRay(query)) hit = true;
        return hit;
    }
    // In list order: each hit shortens the query for the next, and of two
    // hits at one length the first stays.
    SortFound();
    for (const std::uint32_t entry : m_found)
        if (m_entries[entry].object->IntersectRay(query)) hit = true;
    return hit;
}
