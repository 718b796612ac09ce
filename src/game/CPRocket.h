#pragma once
#include <string>
#include <vector>

#include "game/CPWeaponObject.h"

// The lobbed rocket: a model flying a ballistic arc from its launch point
// along a flat heading at an elevation, at twice the speed of the frame
// clock under a gravity of 9.8, leaving a trail of smoke puffs once 2 units
// up. Its flight segment's ray, stretched by its reach, ends it on what it
// meets; otherwise it ends on reaching the ground. Either way it makes its
// explosion record there.
class CPRocket : public CPWeaponObject {
public:
    // Puffs are left only this high up.
    static constexpr float MinTrailHeight = 2.0f;

    explicit CPRocket(std::string name) : CPWeaponObject(std::move(name)) {}

    CPPtr<CPWeaponObject> Clone() override;
    void ListCreatedRecords(std::vector<std::string>& records) const override;
    bool Update() override;
    // 0 the model; 1 "enemy" or the player's; 2 speed; 3 damage;
    // 4 explosion record; 5 trail batch; 6 puff size; 7 puff lifetime;
    // 8 flight time between puffs (0 or less: no smoke); 9 reach; last the
    // launch sound.
    bool Init(const std::vector<std::string>& parameters) override;
    // The direction's x and y give the heading, its z the elevation in
    // radians. With no heading at all the rocket goes straight up. The
    // damage override is not used: a rocket deals its record's damage.
    void Launch(const Vector3* position, const Vector3* direction, float damageOverride, CPPtr<CPGameObject> owner,
                const float* speedReference, bool homing) override;

    // Where the arc puts the rocket at flight time t; heights from z = 0.
    Vector3 PointAt(float t) const;

    float speed = 0;
    float damage = 0;
    std::string explosionRecord;
    bool playerOwned = true;
    std::string trailBatch;
    float trailSize = 0;
    float trailLifetime = 0;
    // Runs at twice the frame time.
    float flightTime = 0;
    float reach = 0;
    float trailInterval = 0;
    float climbSpeed = 0;
    float groundSpeed = 0;
    float lastTrail = 0;

private:
    void Explode(const Vector3& at);
};
