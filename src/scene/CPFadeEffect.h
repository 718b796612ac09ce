#pragma once
#include "scene/CPVertexEffect.h"

// Fades the part out: white with an alpha falling from 255 at speed per
// second; Reset brings it back.
class CPFadeEffect : public CPVertexEffect {
public:
    explicit CPFadeEffect(float speed) : m_speed(speed) {}
    void Update(float dt) override;
    void Apply(CPVertex* destination, const CPVertex* source, std::uint32_t count) override;
    CPVertexEffect* Clone() const override { return new CPFadeEffect(*this); }
    void Reset() override { m_alpha = 255; }
    float GetAlpha() const { return m_alpha; }

private:
    float m_speed;
    float m_alpha = 255;
};
