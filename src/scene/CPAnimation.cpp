#include "scene/CPAnimation.h"

#include <algorithm>
#include <cmath>

CPMeshBuffers* CPAnimation::GetFrameBuffers(float t) const
{
    const std::int32_t count = std::min<std::int32_t>(frameCount, static_cast<std::int32_t>(frames.size()));
    if (count <= 0) return nullptr;
    // A zero or broken length would never let the time wrap: show frame 0.
    if (!(duration > 0) || !(frameTime > 0) || !std::isfinite(t)) return frames[0].buffers;
    if (t > duration) {
        // One step instead of subtracting the length again and again; an
        // exact multiple stays at the end, as the subtraction would leave it.
        t = std::fmod(t, duration);
        if (t == 0) t = duration;
    }
    const float f = t / frameTime;
    std::int32_t frame = f >= static_cast<float>(count) ? count - 1 : f < 0 ? 0 : static_cast<std::int32_t>(f);
    return frames[frame].buffers;
}
