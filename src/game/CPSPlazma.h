#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/CPWeaponObject.h"

// The plasma bolt: a fast streak facing the camera that flies straight, or,
// fired by the player as a homing shot, seeks the nearest enemy within 36°
// ahead. Each update it tests three steps ahead; a hit damages and pushes
// what it met, makes the hit record there and ends the bolt. The player's
// bolts fly 15 units, the enemies' 60.
class CPSPlazma : public CPWeaponObject {
public:
    static constexpr float WedgeAngle = 0.6283185f;  // π/5
    static constexpr float TurnRate = 5.5f;          // radians a second
    static constexpr float PlayerRange = 15.0f;
    static constexpr float EnemyRange = 60.0f;
    static constexpr float PushStrength = 150.0f;

    explicit CPSPlazma(std::string name) : CPWeaponObject(std::move(name)) {}

    CPPtr<CPWeaponObject> Clone() override;
    void ListCreatedRecords(std::vector<std::string>& records) const override;
    bool Update() override;
    // 0 "enemy" or the player's; 1 speed; 2 damage; 3 size; 4 texture;
    // 5 effect; 6 material type; 7 to 11 unused; 12 hit record; last the
    // launch sound. False for a speed of 0 or less: such a bolt would never
    // reach its range.
    bool Init(const std::vector<std::string>& parameters) override;
    void Launch(const Vector3* position, const Vector3* direction, float damageOverride, CPPtr<CPGameObject> owner,
                const float* speedReference, bool homing) override;

    float size = 0;
    float speed = 0;
    float distance = 0;
    bool playerOwned = true;
    float damage = 0;
    std::string textureFile;
    std::string effectFile;
    std::int32_t materialType = 0;
    std::string hitRecord;
    bool guided = false;

private:
    // The streak's world corners: 2 × size long along D, size wide, centred
    // on P and turned to the camera.
    void BuildStreak();
};
