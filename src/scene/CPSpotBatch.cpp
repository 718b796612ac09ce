/*
 * A batch of flat ground squares, one quad per particle, built once in AddParticle from the
 * particle's position, size and two velocity components. The quad list runs in step with the
 * particle list, and every removal moves both. UpdateParticles only ages the spots and removes
 * those that are expired or outside a square around the camera's eye; spots never move. Fill
 * copies each stored quad into the frame buffer with a diffuse colour for its fade and emits two
 * triangles per quad. m_holdsParticles is kept in line with whether any particles remain, which
 * the manager uses to decide whether the batch is live.
 */
#include "scene/CPSpotBatch.h"

#include <algorithm>
#include <cmath>

#include "core/CPGlobalTimer.h"
#include "Render/CPPerspectiveCamera.h"

void CPSpotBatch::AddParticle(const Particle& particle)
{
    const float s = particle.size;
    float cu = 0, cv = 0, du = 1, dv = 1;
    if (m_hasGrid) {
        // Out-of-grid cells (a careless effect, a garbled record) are taken
        // into the grid rather than read past its offsets.
        const float cell = std::trunc(particle.velocity.x);
        const std::int32_t k = std::isnan(cell) ? 0
                                                : static_cast<std::int32_t>(std::clamp(
                                                      cell, 0.0f, static_cast<float>(m_cellCount - 1)));
        CellOffsets(k, cu, cv);
        du = m_cellWidth;
        dv = m_cellHeight;
    }
    // The velocity's z is the spot's rotation in radians about the vertical axis.
    const float theta = particle.velocity.z;
    const float c = std::cos(theta), sn = std::sin(theta);
    static constexpr float kCornerX[4] = {-1, 1, 1, -1};
    static constexpr float kCornerY[4] = {-1, -1, 1, 1};

    std::array<CPVertex, 4>& quad = m_quads.emplace_back();
    for (int corner = 0; corner < 4; ++corner) {
        // Corners run counter-clockwise from (-s, -s), giving a square with side 2s around the
        // particle.
        const float x = kCornerX[corner] * s, y = kCornerY[corner] * s;
        CPVertex& v = quad[static_cast<std::size_t>(corner)];
        // Flat at height 0.5 whatever the particle's height.
        v.position = {x * c - y * sn + particle.position.x, x * sn + y * c + particle.position.y, 0.5f};
        v.normal = {0, 0, 1};
        v.diffuse = 0xffffffff;
        v.specular = 0;
        // Corners 1 and 2 take the right edge of the cell and corners 2 and 3 its far edge, so the
        // texture follows the rotation.
        v.tu = cu + (corner == 1 || corner == 2 ? du : 0);
        v.tv = cv + (corner >= 2 ? dv : 0);
        v.tu2 = v.tu;
        v.tv2 = v.tv;
    }
    m_particles.push_back(particle);
    m_holdsParticles = true;
}

void CPSpotBatch::ClearParticles()
{
    m_particles.clear();
    m_quads.clear();
    m_holdsParticles = false;
}

void CPSpotBatch::UpdateParticles()
{
    const float dt = g_frameTime;
    const plat::Vec3 eye = g_gameCamera ? g_gameCamera->GetEye() : plat::Vec3{0, 0, 0};
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_particles.size(); ++i) {
        Particle& p = m_particles[i];
        // The test is a square of side 2 * kReach around the eye in x and y; height is ignored.
        const bool near = p.position.x >= eye.x - kReach && p.position.x <= eye.x + kReach &&
                          p.position.y >= eye.y - kReach && p.position.y <= eye.y + kReach;
        // A particle already past its lifetime, or outside the square, is dropped without aging.
        if (!near || p.age > p.lifetime) continue;
        p.age += dt;
        if (kept != i) {
            m_particles[kept] = std::move(p);
            // The quad moves with its particle so that index n still matches the nth particle.
            m_quads[kept] = m_quads[i];
        }
        ++kept;
    }
    m_particles.resize(kept);
    m_quads.resize(kept);
    if (m_particles.empty()) m_holdsParticles = false;
}

void CPSpotBatch::Fill(CPVertex* vertices, std::uint16_t* indices, std::uint16_t firstVertex)
{
    static constexpr std::uint16_t kOrder[6] = {0, 1, 2, 0, 2, 3};
    const std::size_t count = DrawnCount();
    for (std::size_t n = 0; n < count; ++n) {
        const Particle& p = m_particles[n];
        std::uint32_t colour = 0xffffffff;
        // For example, with lifetime 10 and age 8 the value is (10 - 8) * 256 / 10 * 2.5 = 128.
        // Its low byte goes into the top byte: black at half alpha.
        if (p.fade && p.age > 0.6f * p.lifetime) {
            // Linearly to transparent black over the last 40 % of the life.
            colour = p.age < p.lifetime ? LowByteOf((p.lifetime - p.age) * 256 / p.lifetime * 2.5f) << 24 : 0;
        }
        std::array<CPVertex, 4>& quad = m_quads[n];
        for (std::size_t corner = 0; corner < 4; ++corner) {
            quad[corner].diffuse = colour;
            vertices[4 * n + corner] = quad[corner];
        }
        // Each spot takes four vertices and six indices, placed at 4n and 6n after the batch's
        // first vertex.
        const std::uint16_t first = static_cast<std::uint16_t>(firstVertex + 4 * n);
        for (int k = 0; k < 6; ++k) indices[6 * n + k] = static_cast<std::uint16_t>(first + kOrder[k]);
    }
}
