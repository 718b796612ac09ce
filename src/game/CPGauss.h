#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/CPWeaponObject.h"

// The rail shot: a flat beam facing the camera that races forward from the
// muzzle, damages everything it meets without stopping, throws an impact
// effect at each hit and fades from the rear once it has gone 150 units.
class CPGauss : public CPWeaponObject {
public:
    static constexpr float Range = 150.0f;

    explicit CPGauss(std::string name) : CPWeaponObject(std::move(name)) {}

    CPPtr<CPWeaponObject> Clone() override;
    void ListCreatedRecords(std::vector<std::string>& records) const override;
    bool Update() override;
    // 0 "enemy" or the player's; 1 speed; 2 damage; 3 half width;
    // 4 texture; 5 effect; 6 material type; 7 impact record; last the
    // launch sound. False for a speed of 0 or less: such a shot would fly
    // for ever.
    bool Init(const std::vector<std::string>& parameters) override;
    void Launch(const Vector3* position, const Vector3* direction, float damageOverride, CPPtr<CPGameObject> owner,
                const float* speedReference, bool homing) override;

    CPRenderObject* GetBeam() const { return beam.Get(); }

    float speed = 0;
    float damage = 0;
    float length = 0;
    float tailDistance = 0;
    float fadeLength = 0;
    std::string impactRecord;
    std::string texture;
    std::string effect;
    bool playerShot = true;
    std::int32_t materialType = 0;
    Vector3 tailPoint{0, 0, 0};
    float halfWidth = 0;
    std::int32_t state = 0;
    CPPtr<CPRenderObject> beam;

private:
    void RebuildBeam();
    void SetFade(float u);
};
