#pragma once
// Waiting on what the program writes or draws by the clock, not by a count
// of tries: on a loaded machine one look (a screen grab) may take seconds.
#include <unistd.h>

#include <chrono>
#include <functional>

// Asks done() until it holds or seconds of wall time have passed, pausing
// pauseMs between two askings; its last answer.
inline bool PollUntil(const std::function<bool()>& done, double seconds, int pauseMs = 250)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        usleep(static_cast<useconds_t>(pauseMs) * 1000);
    }
}
