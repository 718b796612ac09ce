#pragma once
#include <string>
#include <vector>

#include "game/CPWeaponObject.h"

// The homing rocket: a model flying straight at its speed with a trail of
// smoke. The player's rocket keeps a target within 45° ahead, taking the
// nearest enemy there when it has none or loses it, and turns toward it;
// the enemies' rocket flies straight. Its ray reaches three steps and its
// reach ahead: on a hit it moves a third of the way there, damages what it
// met and makes its explosion there. It ends after 90 units of flight,
// then without an explosion.
class CPSRocket : public CPWeaponObject {
public:
    static constexpr float WedgeAngle = 0.7853982f;  // π/4
    static constexpr float TurnRate = 3.5f;          // radians a second
    static constexpr float Range = 90.0f;

    explicit CPSRocket(std::string name) : CPWeaponObject(std::move(name)) {}

    CPPtr<CPWeaponObject> Clone() override;
    void ListCreatedRecords(std::vector<std::string>& records) const override;
    bool Update() override;
    // 0 the model; 1 "enemy" or the player's; 2 speed; 3 damage;
    // 4 explosion record; 5 trail batch; 6 puff size; 7 puff lifetime;
    // 8 flight time between puffs (0 or less: no smoke); 9 reach; last the
    // launch sound. False for a speed of 0 or less: such a rocket would
    // never reach its range.
    bool Init(const std::vector<std::string>& parameters) override;
    // The damage override is not used: the rocket deals its record's
    // damage and hands the same to its explosion.
    void Launch(const Vector3* position, const Vector3* direction, float damageOverride, CPPtr<CPGameObject> owner,
                const float* speedReference, bool homing) override;

    float speed = 0;
    float damage = 0;
    float distance = 0;
    std::string explosionRecord;
    bool playerOwned = true;
    std::string trailBatch;
    float trailSize = 0;
    float trailLifetime = 0;
    // Runs at twice the frame time.
    float flightTime = 0;
    float reach = 0;
    float trailInterval = 0;
    float lastTrail = 0;
    CPPtr<CPGameObject> target;

private:
    // Leaves the puffs due since the last one along the stretch from the
    // rocket's position to P.
    void LeaveSmoke(const Vector3& P);
};
