#pragma once
#include <string>
#include <vector>

#include "game/CPWeaponObject.h"

// A model that, once launched, stays where its model put it and is drawn
// until the weapons system is cleared.
class CPSimpleObject : public CPWeaponObject {
public:
    explicit CPSimpleObject(std::string name) : CPWeaponObject(std::move(name)) {}

    CPPtr<CPWeaponObject> Clone() override;
    bool Update() override { return true; }
    // Parameter 1 the model file; 2 to 5 kept as the shot records lay them
    // out; the last the launch sound.
    bool Init(const std::vector<std::string>& parameters) override;

    std::string owner;
};
