#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/CPWeaponObject.h"

// Blood, oil or alien fluid: a few short trails of stains laid on the
// ground around the launch point, roughly along the launch direction. The
// object is done at its first update; the stains live on as particles.
class CPSplashEffect : public CPWeaponObject {
public:
    // Stains of one trail at most: a tiny step cannot make a trail endless.
    static constexpr int MaxStainsPerTrail = 100;

    explicit CPSplashEffect(std::string name) : CPWeaponObject(std::move(name)) {}

    CPPtr<CPWeaponObject> Clone() override;
    bool Update() override { return false; }
    // 1 the stains' batch; 2 kept only; 3 trails; 4 smallest and 5 largest
    // size; 6 the spread in degrees. No launch sound.
    bool Init(const std::vector<std::string>& parameters) override;
    void Launch(const Vector3* position, const Vector3* direction, float damageOverride, CPPtr<CPGameObject> owner,
                const float* speedReference, bool homing) override;

    std::string batchName;
    std::string secondName;
    std::int32_t trailCount = 0;
    float smallestSize = 0;
    float largestSize = 0;
    float spread = 0;
};
