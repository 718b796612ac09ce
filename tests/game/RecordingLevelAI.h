#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/CPLevel.h"
#include "game/CPPhysics.h"
#include "game/LevelAI.h"

// What a level asks of the AI, written down: the grid it sizes and the
// cells it writes, and the calls in order. Installed on the levels while it
// lives.
class RecordingLevelAI : public LevelAI {
public:
    RecordingLevelAI() { CPLevel::SetAI(this); }
    ~RecordingLevelAI() override { CPLevel::SetAI(nullptr); }

    void LoadAIData() override { calls.push_back("LoadAIData"); }
    void InitGrid(std::int32_t w, std::int32_t h, float size) override
    {
        calls.push_back("InitGrid");
        width = w;
        height = h;
        cellSize = size;
        cells.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 7);
    }
    std::int32_t GetGridWidth() const override { return width; }
    std::int32_t GetGridHeight() const override { return height; }
    void SetGridCell(std::int32_t x, std::int32_t y, std::uint8_t value) override
    {
        cells[static_cast<std::size_t>(x) * static_cast<std::size_t>(height) + static_cast<std::size_t>(y)] = value;
    }
    void UpdatePlayerVehicle(CPPtr<CPGameObject>, Vector3& direction, float speed) override
    {
        calls.push_back("UpdatePlayerVehicle");
        lastDirection = direction;
        lastSpeed = speed;
    }
    void OnLevelStart() override { calls.push_back("OnLevelStart"); }
    void OnLevelStop() override
    {
        calls.push_back("OnLevelStop");
        const CPPhysics* physics = GetPhysics();
        worldAtStop = physics && physics->GetSimulator();
    }

    std::uint8_t Cell(std::int32_t x, std::int32_t y) const
    {
        return cells[static_cast<std::size_t>(x) * static_cast<std::size_t>(height) + static_cast<std::size_t>(y)];
    }

    std::vector<std::string> calls;
    std::int32_t width = 0;
    std::int32_t height = 0;
    float cellSize = 0;
    std::vector<std::uint8_t> cells;
    Vector3 lastDirection{0, 0, 0};
    float lastSpeed = 0;
    // Whether the physics world was still there when the level stopped.
    bool worldAtStop = false;
};
