#pragma once
#include <cstdint>

#include "AI/Vector3.h"
#include "core/CPPtr.h"

class CPGameObject;

// What a level and its shots need of the enemy AI above it. The AI task
// installs itself (CPLevel::SetAI) when the program makes it; without one a
// level plays with no enemies and builds no AI grid.
class LevelAI {
public:
    virtual ~LevelAI() = default;

    // The enemy kinds, read once; later calls do nothing.
    virtual void LoadAIData() = 0;
    // A grid of cells for path finding; the level then writes every cell.
    virtual void InitGrid(std::int32_t width, std::int32_t height, float cellSize) = 0;
    // The grid as made: 0 by 0 when the size asked for was refused.
    virtual std::int32_t GetGridWidth() const = 0;
    virtual std::int32_t GetGridHeight() const = 0;
    // 0 free, 1 blocked.
    virtual void SetGridCell(std::int32_t x, std::int32_t y, std::uint8_t value) = 0;
    // The AI's mirror of the player, every frame: its place, its move
    // direction (flattened and normalised in place) and its signed speed.
    virtual void UpdatePlayerVehicle(CPPtr<CPGameObject> player, Vector3& direction, float speed) = 0;
    // The level goes into play: the AI runs from now on.
    virtual void OnLevelStart() = 0;
    // The level leaves play: its enemies go and the AI stops.
    virtual void OnLevelStop() = 0;

};
