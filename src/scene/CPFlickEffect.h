#pragma once
#include <cstdint>

#include "scene/CPVertexEffect.h"

// Looks the second texture up by the vertex normal (a hemisphere map) and
// flickers: its level, between low and high, becomes the alpha of the
// vertex colour (white), as a fade's does, so a glowing part drawn by its
// alpha brightens and dims with it.
class CPFlickEffect : public CPVertexEffect {
public:
    CPFlickEffect(float speed, std::int32_t low, std::int32_t high);
    void Update(float dt) override;
    void Apply(CPVertex* destination, const CPVertex* source, std::uint32_t count) override;
    CPVertexEffect* Clone() const override { return new CPFlickEffect(*this); }
    std::uint32_t GetLevel() const { return m_level; }
    std::uint8_t GetHigh() const { return m_high; }

private:
    float m_speed;
    std::uint8_t m_base;
    std::uint8_t m_high;
    std::uint32_t m_level = 0x00FFFFFF;
    float m_amplitude;
    float m_time;
};
