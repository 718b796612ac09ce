#include "scene/CPMovingTexEffect.h"

#include <cmath>

#include "core/CPGlobalTimer.h"
#include "core/CPRandom.h"

namespace {

// Into [0, 1], exactly 1 staying 1, in one step: subtracting 1 at a time
// never ends for the large offsets a large speed makes.
float Wrap(float offset)
{
    if (!std::isfinite(offset)) return 0;
    if (offset > 1) {
        offset = std::fmod(offset, 1.0f);
        if (offset == 0) offset = 1;
    } else if (offset < 0) {
        offset = std::fmod(offset, 1.0f) + 1;
        if (offset > 1) offset = 1;
    }
    return offset;
}

}  // namespace

CPMovingTexEffect::CPMovingTexEffect(float uSpeed, float vSpeed) : m_uSpeed(uSpeed), m_vSpeed(vSpeed)
{
    // A random phase from the game's own generator (0 to 32767).
    const float r = static_cast<float>(PRand());
    m_uOffset = Wrap(r * uSpeed);
    m_vOffset = Wrap(r * vSpeed);
}

void CPMovingTexEffect::Update(float dt)
{
    m_uOffset = Wrap(m_uOffset + dt * m_uSpeed);
    m_vOffset = Wrap(m_vOffset + dt * m_vSpeed);
}

void CPMovingTexEffect::Apply(CPVertex* destination, const CPVertex* source, std::uint32_t count)
{
    Update(g_frameTime);
    for (std::uint32_t i = 0; i < count; ++i) {
        destination[i] = source[i];
        destination[i].tu = source[i].tu + m_uOffset;
        destination[i].tv = source[i].tv + m_vOffset;
    }
}
