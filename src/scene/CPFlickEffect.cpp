#include "scene/CPFlickEffect.h"

#include <cmath>

#include "core/CPGlobalTimer.h"
#include "core/CPRandom.h"

namespace {

// The bounds' span in 64 bits: bounds far apart (a garbled effect) would
// overflow it in 32.
std::int64_t Span(std::int32_t low, std::int32_t high)
{
    return std::int64_t{high} - std::int64_t{low};
}

}  // namespace

CPFlickEffect::CPFlickEffect(float speed, std::int32_t low, std::int32_t high)
    : m_speed(speed),
      m_base(static_cast<std::uint8_t>(low + Span(low, high) / 2)),
      m_high(static_cast<std::uint8_t>(high)),
      m_amplitude(static_cast<float>(Span(low, high)) * 0.5f),
      m_time(static_cast<float>(PRand()))
{
}

void CPFlickEffect::Update(float dt)
{
    m_time += dt;
    const float level = m_base + m_amplitude * std::sin(m_time * m_speed);
    m_level = std::isfinite(level) && level > 0 ? static_cast<std::uint32_t>(level) : 0;
}

void CPFlickEffect::Apply(CPVertex* destination, const CPVertex* source, std::uint32_t count)
{
    Update(g_frameTime);
    // Bounds past a byte's could carry the level beyond one.
    const std::uint32_t alpha = m_level > 255 ? 255 : m_level;
    for (std::uint32_t i = 0; i < count; ++i) {
        destination[i] = source[i];
        destination[i].diffuse = (alpha << 24) | 0x00FFFFFFu;
        destination[i].tu2 = (source[i].normal.x + 1) / 2;
        destination[i].tv2 = (source[i].normal.y + 1) / 2;
    }
}
