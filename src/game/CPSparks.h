#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/CPWeaponObject.h"

// A one-shot burst of particles thrown in a cone around the launch
// direction; the object itself is done at its first update.
class CPSparks : public CPWeaponObject {
public:
    explicit CPSparks(std::string name) : CPWeaponObject(std::move(name)) {}

    CPPtr<CPWeaponObject> Clone() override;
    bool Update() override { return false; }
    bool Init(const std::vector<std::string>& parameters) override;
    void Launch(const Vector3* position, const Vector3* direction, float damageOverride, CPPtr<CPGameObject> owner,
                const float* speedReference, bool homing) override;

    // The turn of +z onto the unit direction d.
    static plat::Quaternion TurnUpOnto(const Vector3& d);

    std::string batchName;
    std::int32_t count = 0;
    float particleSize = 0;
    float particleSpeed = 0;
    float spread = 0;
    bool fade = false;
    float lifetime = 0;
};
