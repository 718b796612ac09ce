#pragma once
#include <cstdint>

// One state of a state machine: its number and how long it lasts.
struct AI_StateInfo {
    std::int32_t id = 0;
    // Seconds.
    float duration = 0;
};
