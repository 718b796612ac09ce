/*
 * Answers the platform clock calls from SDL's tick counter and its performance counter.
 */
#include "platform/Clock.h"

#include <SDL.h>

namespace plat {

std::uint32_t TimeGetTime()
{
    // The 64-bit millisecond count is cut to its low 32 bits, which wrap after about 49.7 days.
    return static_cast<std::uint32_t>(SDL_GetTicks64());
}

bool QueryPerformanceFrequency(std::int64_t& frequency)
{
    frequency = static_cast<std::int64_t>(SDL_GetPerformanceFrequency());
    return frequency > 0;
}

std::int64_t QueryPerformanceCounter()
{
    return static_cast<std::int64_t>(SDL_GetPerformanceCounter());
}

}  // namespace plat
