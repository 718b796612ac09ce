#pragma once
#include <cstdint>

// What every record of the renderer's layer tree keeps: the frame it was
// last drawn in, and how many registrations it holds.
class CPRenderNode {
public:
    std::uint32_t lastFrame = 0xffffffffu;
    std::int32_t count = 0;
};
