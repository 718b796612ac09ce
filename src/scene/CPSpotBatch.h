#pragma once
#include <array>
#include <vector>

#include "scene/CPParticleBatch.h"

// Flat squares lying on the ground (scorches, stains): laid out once when
// added, never moving, fading over the last part of their life, and thrown
// away once the camera is far from them.
class CPSpotBatch : public CPParticleBatch {
public:
    void Fill(CPVertex* vertices, std::uint16_t* indices, std::uint16_t firstVertex) override;
    void UpdateParticles() override;
    void AddParticle(const Particle& particle) override;
    void ClearParticles() override;

    // Half the side of the square around the camera's eye in which spots live.
    static constexpr float kReach = 160.0f;

private:
    // One quad per particle, in the particle list's order.
    std::vector<std::array<CPVertex, 4>> m_quads;
};
