#pragma once
#include "core/CPTask.h"

// Calls one member function of one object every frame. The target is not
// owned: its creator keeps it alive while the updater runs.
class CPObjUpdater : public CPTask {
public:
    template <class T>
    CPObjUpdater(int kind, T* target, void (T::*function)())
        : m_kind(kind), m_target(target), m_call([](void* object, const Member& member) {
              (static_cast<T*>(object)->*member.Get<T>())();
          }),
          m_member(function)
    {
    }

    std::uint32_t GetObjectSize() override { return 48; }
    std::string GetTypeName() override { return "CPObjUpdater"; }
    void Update() override { m_call(m_target, m_member); }
    int GetKind() override { return m_kind; }

private:
    // Type-erased storage for a pointer to a member function.
    class Member {
    public:
        template <class T>
        Member(void (T::*function)())
        {
            static_assert(sizeof(function) <= sizeof(m_bytes));
            __builtin_memcpy(m_bytes, &function, sizeof(function));
        }
        template <class T>
        auto Get() const
        {
            void (T::*function)();
            __builtin_memcpy(&function, m_bytes, sizeof(function));
            return function;
        }

    private:
        alignas(void*) unsigned char m_bytes[2 * sizeof(void*)];
    };

    int m_kind;
    void* m_target;
    void (*m_call)(void*, const Member&);
    Member m_member;
};
