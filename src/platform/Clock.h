#pragma once
#include <cstdint>

namespace plat {

// Milliseconds since an arbitrary start, wrapping at 2^32.
std::uint32_t TimeGetTime();
// The high-resolution monotonic counter and its counts per second.
bool QueryPerformanceFrequency(std::int64_t& frequency);
std::int64_t QueryPerformanceCounter();

}  // namespace plat
