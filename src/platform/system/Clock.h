#pragma once
#include <cstdint>

namespace plat {

// Milliseconds since an arbitrary start, wrapping at 2^32.
std::uint32_t TimeGetTime();
// The high-resolution monotonic counter and its counts per second.
bool QueryPerformanceFrequency(std::int64_t& frequency);
std::int64_t QueryPerformanceCounter();

// For tests: while counter is set, both clocks read it as microseconds
// instead of the system's time (the millisecond clock as counter / 1000,
// wrapping), and the high-resolution counter is there only when asked.
void SetTestClock(const std::int64_t* counter, bool highResolution = true);

}  // namespace plat
