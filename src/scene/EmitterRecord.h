#pragma once
#include <cstdint>
#include <string>

#include "AI/Vector3.h"

// One line of particlesystems.dat: the recipe of one particle stage of a
// particle system, copied into each system that names it.
struct EmitterRecord {
    float lifetime = 0;
    float sizeChange = 0;
    // In the owner's frame; normalised when a particle system takes it.
    Vector3 direction{0, 0, 1};
    float speed = 0;
    Vector3 acceleration{0, 0, 0};
    float size = 1.0f;
    bool fade = true;
    std::string batchName;
    std::int32_t cone = 0;  // full opening angle, whole degrees
    // Half-extents of the random box around the emission point.
    Vector3 jitter{0, 0, 0};
};
