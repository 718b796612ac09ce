#pragma once
#include <cstdint>
#include <vector>

#include "scene/CPVertexEffect.h"

// Plays the cells of a columns × rows grid on the texture, row by row, at
// speed cells per second, mapping the part's 0..1 range onto one cell.
class CPFrameAnimEffect : public CPVertexEffect {
public:
    // columns and rows must be at least 1 (CreateVertexEffect sees to it).
    CPFrameAnimEffect(std::int32_t columns, std::int32_t rows, float speed);
    void Update(float dt) override;
    void Apply(CPVertex* destination, const CPVertex* source, std::uint32_t count) override;
    CPVertexEffect* Clone() const override { return new CPFrameAnimEffect(*this); }
    std::int32_t GetCurrentCell() const { return m_currentCell; }

private:
    std::int32_t m_columns;
    std::int32_t m_rows;
    float m_speed;
    float m_time = 0;
    std::vector<float> m_cellU;
    std::vector<float> m_cellV;
    float m_cellWidth;
    float m_cellHeight;
    std::int32_t m_currentCell = 0;
    std::int32_t m_cellCount;
};
