#pragma once
#include <cstddef>
#include <utility>

// Owning reference to a CPManagedObject-derived object.
template <class T>
class CPPtr {
public:
    CPPtr() = default;
    CPPtr(std::nullptr_t) {}
    CPPtr(T* object) : m_object(object)
    {
        if (m_object) m_object->AddRef();
    }
    CPPtr(const CPPtr& other) : CPPtr(other.m_object) {}
    template <class U>
    CPPtr(const CPPtr<U>& other) : CPPtr(other.Get())
    {
    }
    CPPtr(CPPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ~CPPtr()
    {
        if (m_object) m_object->Release();
    }

    // Release before AddRef: an object whose count reaches 0 in between is
    // put on the released list and revived at once, so self-assignment is safe.
    CPPtr& operator=(T* object)
    {
        if (m_object) m_object->Release();
        m_object = object;
        if (m_object) m_object->AddRef();
        return *this;
    }
    CPPtr& operator=(const CPPtr& other) { return *this = other.m_object; }
    CPPtr& operator=(CPPtr&& other) noexcept
    {
        if (this != &other) {
            T* incoming = std::exchange(other.m_object, nullptr);
            if (m_object) m_object->Release();
            m_object = incoming;
        }
        return *this;
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    friend bool operator==(const CPPtr& a, const CPPtr& b) { return a.m_object == b.m_object; }
    friend bool operator==(const CPPtr& a, const T* b) { return a.m_object == b; }

private:
    T* m_object = nullptr;
};
