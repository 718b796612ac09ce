#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// An allocator whose elements start uninitialised where std::allocator
// would zero them: a buffer that a read overwrites at once is not written
// twice. Constructions with a value still take that value.
template <class T>
struct NoZeroAllocator : std::allocator<T> {
    using value_type = T;

    NoZeroAllocator() noexcept = default;
    template <class U>
    NoZeroAllocator(const NoZeroAllocator<U>&) noexcept
    {
    }

    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// The bytes of a file read whole: resize leaves new bytes unset.
using ByteBuffer = std::vector<std::uint8_t, NoZeroAllocator<std::uint8_t>>;
