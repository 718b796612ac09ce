#pragma once
#include <array>
#include <cstdint>
#include <string>

// The items fitted to a car. An empty name is an empty slot.
struct CarConfig {
    std::array<std::string, 3> weapons;
    std::array<std::string, 2> equipment;
    std::string bumper;
    std::string engine;
    std::string armour;
    std::string superWeapon;  // "super", "super2", "super3" or empty
    std::int32_t superWeaponCount = 0;
    std::string mine;
    // Per weapon slot, 0 to 4; the model changes at 2 and at 4.
    std::array<std::int32_t, 3> upgradeLevels{};
};
