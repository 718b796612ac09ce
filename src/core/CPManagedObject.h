#pragma once
#include <cstdint>
#include <list>
#include <string>

// Reference-counted base of every shared engine and game object. An object
// whose last reference is dropped moves to the released list and is deleted
// by the next collection pass; an AddRef before then revives it.
class CPManagedObject {
public:
    CPManagedObject();
    virtual ~CPManagedObject();
    CPManagedObject(const CPManagedObject&) = delete;
    CPManagedObject& operator=(const CPManagedObject&) = delete;

    virtual void AddRef();
    virtual void Release();
    virtual std::uint32_t GetObjectSize() = 0;
    virtual std::string GetTypeName() = 0;

    int GetRefCount() const { return m_refCount; }
    bool IsReleased() const { return m_released != 0; }

    static void CollectGarbage();
    static void DumpObjects();

    // Whether the object is live or released but not yet deleted; the
    // script host checks handles it is given against this.
    static bool IsKnownObject(const CPManagedObject* object);

    // Counts of live objects by type name, as of the last DumpObjects.
    static int GetClassCount(const std::string& typeName);
    static std::size_t GetLiveObjectCount();

private:
    std::list<CPManagedObject*>::iterator m_liveNode;
    std::uint8_t m_released = 0;
    std::int32_t m_refCount = 0;
};
