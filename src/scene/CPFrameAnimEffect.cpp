/*
 * Maps each vertex's texture coordinates onto one cell of a texture grid that advances with time.
 * The constructor clamps the grid to at least one row and one column and stores each cell's
 * top-left offset. Apply runs Update with the global frame time to pick the cell, then scales and
 * shifts every vertex's tu and tv into that cell.
 */
#include "scene/CPFrameAnimEffect.h"

#include <cmath>

#include "core/CPGlobalTimer.h"

CPFrameAnimEffect::CPFrameAnimEffect(std::int32_t columns, std::int32_t rows, float speed)
    : m_columns(columns < 1 ? 1 : columns),
      m_rows(rows < 1 ? 1 : rows),
      m_speed(speed),
      m_cellWidth(1.0f / static_cast<float>(m_columns)),
      m_cellHeight(1.0f / static_cast<float>(m_rows)),
      m_cellCount(m_columns * m_rows)
{
    m_cellU.resize(static_cast<std::size_t>(m_cellCount));
    m_cellV.resize(static_cast<std::size_t>(m_cellCount));
    for (std::int32_t r = 0; r < m_rows; ++r)
        for (std::int32_t c = 0; c < m_columns; ++c) {
            // Example: with 4 columns and 2 rows, cell 5 is row 1, column 1, so its offset is u
            // 0.25, v 0.5.
            m_cellU[static_cast<std::size_t>(r * m_columns + c)] = static_cast<float>(c) / static_cast<float>(m_columns);
            m_cellV[static_cast<std::size_t>(r * m_columns + c)] = static_cast<float>(r) / static_cast<float>(m_rows);
        }
}

void CPFrameAnimEffect::Update(float dt)
{
    m_time += dt;
    // The cell number through a double remainder: a long run or a large
    // speed must not overflow an integer conversion.
    const double cells = std::floor(static_cast<double>(m_time) * m_speed);
    if (!std::isfinite(cells)) {
        m_currentCell = 0;
        return;
    }
    double cell = std::fmod(cells, static_cast<double>(m_cellCount));
    // fmod keeps the sign of a negative count from a negative speed; adding the cell count turns,
    // for example, −1 of 8 into cell 7.
    if (cell < 0) cell += m_cellCount;
    m_currentCell = static_cast<std::int32_t>(cell) % m_cellCount;
}

void CPFrameAnimEffect::Apply(CPVertex* destination, const CPVertex* source, std::uint32_t count)
{
    Update(g_frameTime);
    const float u = m_cellU[static_cast<std::size_t>(m_currentCell)];
    const float v = m_cellV[static_cast<std::size_t>(m_currentCell)];
    for (std::uint32_t i = 0; i < count; ++i) {
        destination[i] = source[i];
        // Example: 4 columns, source tu 0.5 and cell u 0.25 give 0.25 × 0.5 + 0.25 = 0.375.
        destination[i].tu = m_cellWidth * source[i].tu + u;
        destination[i].tv = m_cellHeight * source[i].tv + v;
    }
}
