#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/CPWeaponObject.h"

// The tracer: a beam facing the camera from a tail to a head. The head
// flies at the record's speed and the tail follows at 0.99 of it; the head
// tests three steps ahead and stops at what it meets, which is damaged and
// pushed and gets the hit record. Past its range, or after a hit, the beam
// fades as the tail closes on the head. The player's beam fired as a homing
// shot swings about its tail toward the nearest enemy within 30° ahead.
class CPTrasser : public CPWeaponObject {
public:
    static constexpr float WedgeAngle = 0.5235988f;  // π/6
    static constexpr float TurnRate = 3.5f;          // radians a second
    static constexpr float TailSpeed = 0.99f;        // of the head's speed
    static constexpr float DefaultRange = 60.0f;

    explicit CPTrasser(std::string name) : CPWeaponObject(std::move(name)) {}

    CPPtr<CPWeaponObject> Clone() override;
    void ListCreatedRecords(std::vector<std::string>& records) const override;
    bool Update() override;
    // 0 "enemy" or the player's; 1 speed; 2 damage; 3 half width;
    // 4 texture; 5 effect; 6 material type; 7 hit record; 8 push strength;
    // 9 range (negative: 60); last the launch sound. False for a speed of 0
    // or less: such a beam would never reach its range.
    bool Init(const std::vector<std::string>& parameters) override;
    void Launch(const Vector3* position, const Vector3* direction, float damageOverride, CPPtr<CPGameObject> owner,
                const float* speedReference, bool homing) override;

    CPRenderObject* GetBeam() const { return beamMesh.Get(); }

    float speed = 0;
    // A launch's damage override of 0 or more replaces it for good.
    float damage = 0;
    float headDistance = 0;
    // How far along the flight the tail is: behind the head by the beam's
    // starting length at the launch.
    float tailDistance = 0;
    float fadeLength = 0;
    std::string hitRecord;
    std::string textureFile;
    std::string effectFile;
    bool playerOwned = true;
    std::int32_t materialType = 0;
    Vector3 tail{0, 0, 0};
    float halfWidth = 0;
    // 0 flying, 1 fading.
    std::int32_t state = 0;
    float pushStrength = 0;
    float range = DefaultRange;
    bool guided = false;
    CPPtr<CPRenderObject> beamMesh;

private:
    void BuildBeam();
    // The head back on the line from the tail along D, as far from the tail
    // as it was: a homing beam stays straight.
    void Straighten();
    void SetHeadU(float u);
};
