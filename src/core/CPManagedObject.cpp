#include "core/CPManagedObject.h"

#include <unordered_set>

#include "core/CPLog.h"
#include "core/CPStringMap.h"

namespace {

// The base's process-wide state, created before any object.
struct ObjectLists {
    std::list<CPManagedObject*> live;
    // Revived objects leave a null node behind rather than being unlinked,
    // so a collection walk in progress is never disturbed.
    std::list<CPManagedObject*> released;
    // Every constructed object not yet deleted, for handle checks.
    std::unordered_set<const CPManagedObject*> known;
    CPStringMap<int> classStatistics{100};
};

ObjectLists& Lists()
{
    static ObjectLists* lists = new ObjectLists;  // outlives static destructors
    return *lists;
}

}  // namespace

CPManagedObject::CPManagedObject()
{
    ObjectLists& lists = Lists();
    m_liveNode = lists.live.insert(lists.live.end(), this);
    lists.known.insert(this);
}

CPManagedObject::~CPManagedObject()
{
    ObjectLists& lists = Lists();
    lists.known.erase(this);
    // Normally gone from the live list already; an object that never had a
    // reference (count 0, never released) may still be on it.
    if (!m_released && m_liveNode != lists.live.end() && *m_liveNode == this) {
        lists.live.erase(m_liveNode);
        m_liveNode = lists.live.end();
    }
}

void CPManagedObject::AddRef()
{
    ++m_refCount;
    if (m_released) {
        ObjectLists& lists = Lists();
        m_released = 0;
        m_liveNode = lists.live.insert(lists.live.end(), this);
        for (CPManagedObject*& node : lists.released)
            if (node == this) node = nullptr;
    }
}

void CPManagedObject::Release()
{
    --m_refCount;
    if (m_released || m_refCount > 0) return;
    ObjectLists& lists = Lists();
    m_released = 1;
    lists.live.erase(m_liveNode);
    m_liveNode = lists.live.end();
    lists.released.push_back(this);
}

void CPManagedObject::CollectGarbage()
{
    std::list<CPManagedObject*>& released = Lists().released;
    // Destructors may release further objects; they are appended and reached
    // by this same walk.
    for (auto it = released.begin(); it != released.end(); ++it) {
        CPManagedObject* object = *it;
        if (!object) continue;
        *it = nullptr;
        delete object;
    }
    released.clear();
}

void CPManagedObject::DumpObjects()
{
    ObjectLists& lists = Lists();
    for (CPManagedObject* object : lists.released) {
        if (!object) continue;
        GetLog()->Write(kLogVerbose, "Удаленный объект: ссылок - %d, класс - %s, размер - %d bytes\n",
                        object->m_refCount, object->GetTypeName().c_str(),
                        static_cast<int>(object->GetObjectSize()));
    }

    CPStringMap<int> fresh(100);
    for (CPManagedObject* object : lists.live) ++fresh[object->GetTypeName()];
    fresh.ForEach([&](const std::string& name, int count) {
        lists.classStatistics[name] = count;
        GetLog()->Write(kLogVerbose, "Live objects: %d of %s\n", count, name.c_str());
    });
    GetLog()->Write(kLogVerbose, "Live objects in all: %zu\n", lists.live.size());
}

bool CPManagedObject::IsKnownObject(const CPManagedObject* object)
{
    return object && Lists().known.count(object) != 0;
}

int CPManagedObject::GetClassCount(const std::string& typeName)
{
    const int* count = Lists().classStatistics.Find(typeName);
    return count ? *count : 0;
}

std::size_t CPManagedObject::GetLiveObjectCount()
{
    return Lists().live.size();
}
