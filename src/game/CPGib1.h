#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/CPGib.h"

// A body piece that leaves spots on the ground behind it instead of a
// particle trail, and never starts below the ground.
class CPGib1 : public CPGib {
public:
    explicit CPGib1(std::string name) : CPGib(std::move(name)) {}

    CPPtr<CPWeaponObject> Clone() override;
    bool Update() override;
    // 0 the model description; 1 unused; 2 the spot batch; 3 spot size;
    // 4 spot lifetime; 5 seconds between spots; 6 texture cells; 7 the
    // piece's lifetime. No launch sound.
    bool Init(const std::vector<std::string>& parameters) override;
    void Launch(const Vector3* position, const Vector3* direction, float damageOverride, CPPtr<CPGameObject> owner,
                const float* speedReference, bool homing) override;

    float spotLifetime = 0;
    float spotSize = 0;
    float spotInterval = 0;
    std::int32_t spotCells = 0;
    std::string spotBatch;
    float spotTimer = 0;
};
