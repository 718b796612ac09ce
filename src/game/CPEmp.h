#pragma once
#include <string>
#include <vector>

#include "game/CPWeaponObject.h"
#include "platform/graphics/GraphicsTypes.h"

// An electromagnetic blast: at its launch it damages everything within its
// radius, the more the nearer, and plays its model's "exp" animation; then
// a coloured point light burns over the place for its duration.
class CPEmp : public CPWeaponObject {
public:
    explicit CPEmp(std::string name);

    CPPtr<CPWeaponObject> Clone() override;
    // Pushes the light, then ages; false once the age passes the duration.
    bool Update() override;
    // 0 the model (".rdf" appended); 1 damage per unit inside the radius;
    // 2 the light's colour "r,g,b"; 3 the radius; 4 the seconds the light
    // burns; last the launch sound.
    bool Init(const std::vector<std::string>& parameters) override;
    void Launch(const Vector3* position, const Vector3* direction, float damageOverride, CPPtr<CPGameObject> owner,
                const float* speedReference, bool homing) override;

    float damageFactor = 0;
    plat::Light light{};
    float age = 0;
    float duration = 0;
    float radius = 0;
};
