#pragma once
#include <cstdint>

#include "AI/Vector3.h"

// One attack of an enemy kind, from a "melee" or "fire" line of its Data\Ai
// description. A kind whose description lacks the line keeps these values:
// no report frames, no offsets, no push, no damage.
struct AI_AttackDesc {
    std::int32_t firstReportFrame = -1;
    std::int32_t secondReportFrame = -1;
    Vector3 firstOffset{0, 0, 0};
    Vector3 secondOffset{0, 0, 0};
    Vector3 pushDirection{0, 0, 0};
    float pushStrength = 0;
    float damage = 0;
};
