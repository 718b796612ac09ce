#pragma once
#include <string>
#include <vector>

#include "game/CPWeaponObject.h"

// A body piece of a destroyed enemy thrown under the physics, trailing a
// particle system, gone after its lifetime.
class CPGib : public CPWeaponObject {
public:
    explicit CPGib(std::string name) : CPWeaponObject(std::move(name)) {}

    CPPtr<CPWeaponObject> Clone() override;
    bool Update() override;
    // 0 the model description; 1 the trail's scale; 2 its emitters, split
    // at ","; 3 the lifetime. No launch sound.
    bool Init(const std::vector<std::string>& parameters) override;
    void Launch(const Vector3* position, const Vector3* direction, float damageOverride, CPPtr<CPGameObject> owner,
                const float* speedReference, bool homing) override;
    void Retire() override;

    std::vector<std::string> emitterNames;
    float lifetime = 0;
    float age = 0;
    float trailScale = 0;

protected:
    // Places the piece, wakes it and puts its body into the physics.
    void StartBody(const Vector3& position, const Vector3& direction);
};
