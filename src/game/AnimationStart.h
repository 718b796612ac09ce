#pragma once
#include <cstdint>
#include <string>

#include "core/CPPtr.h"
#include "script/CPLuaScript.h"

// Selects an animation of an animated mesh and how it plays.
struct AnimationStart {
    std::string name;
    float speed = 1.0f;
    // Passes after which the animation stops; 0 or less plays on.
    std::int32_t repeatCount = 0;
    // Receives animation_report and animation_stopped, with its own handle.
    CPPtr<CPLuaScript> notifyScript;
    std::int32_t firstReportFrame = -1;
    std::int32_t secondReportFrame = -1;
    // Seconds added to the running time to form the start time.
    float startDelay = 0;
};
