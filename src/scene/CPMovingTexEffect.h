#pragma once
#include "scene/CPVertexEffect.h"

// Scrolls the first texture coordinates at (u speed, v speed) per second,
// from a random phase.
class CPMovingTexEffect : public CPVertexEffect {
public:
    CPMovingTexEffect(float uSpeed, float vSpeed);
    void Update(float dt) override;
    void Apply(CPVertex* destination, const CPVertex* source, std::uint32_t count) override;
    CPVertexEffect* Clone() const override { return new CPMovingTexEffect(*this); }
    float GetUOffset() const { return m_uOffset; }
    float GetVOffset() const { return m_vOffset; }

private:
    float m_uSpeed;
    float m_vSpeed;
    float m_uOffset;
    float m_vOffset;
};
