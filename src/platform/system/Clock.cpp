/*
 * Reads time from SDL unless a test counter is installed; then all three calls derive from the one
 * microsecond value it points to. The pointer is read on every call, so a test advances time by
 * changing the value, without calling SetTestClock again.
 */
#include "platform/system/Clock.h"

#include <SDL.h>

namespace plat {

namespace {
const std::int64_t* g_testCounter = nullptr;
bool g_testHighResolution = true;
}  // namespace

std::uint32_t TimeGetTime()
{
    // The cast to 32 bits gives the wrap at 2^32 milliseconds.
    if (g_testCounter) return static_cast<std::uint32_t>(*g_testCounter / 1000);
    return static_cast<std::uint32_t>(SDL_GetTicks64());
}

bool QueryPerformanceFrequency(std::int64_t& frequency)
{
    if (g_testCounter) {
        // Without high resolution, both the frequency (0) and the result (false) report a missing
        // counter.
        frequency = g_testHighResolution ? 1000000 : 0;
        return g_testHighResolution;
    }
    frequency = static_cast<std::int64_t>(SDL_GetPerformanceFrequency());
    return frequency > 0;
}

std::int64_t QueryPerformanceCounter()
{
    if (g_testCounter) return *g_testCounter;
    return static_cast<std::int64_t>(SDL_GetPerformanceCounter());
}

void SetTestClock(const std::int64_t* counter, bool highResolution)
{
    g_testCounter = counter;
    g_testHighResolution = highResolution;
}

}  // namespace plat
