#include "scene/CPFadeEffect.h"

#include "core/CPGlobalTimer.h"

void CPFadeEffect::Update(float dt)
{
    m_alpha -= dt * m_speed;
    if (m_alpha < 0) m_alpha = 0;
}

void CPFadeEffect::Apply(CPVertex* destination, const CPVertex* source, std::uint32_t count)
{
    Update(g_frameTime);
    // A negative speed would raise the alpha past a byte: keep it one.
    const float clamped = m_alpha > 255 ? 255 : m_alpha;
    const auto a = static_cast<std::uint32_t>(clamped);
    for (std::uint32_t i = 0; i < count; ++i) {
        destination[i] = source[i];
        destination[i].diffuse = (a << 24) | 0x00FFFFFFu;
    }
}
