#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/CPStringMap.h"

class RecordFaults;

// The shop's seven catalogues. Every record starts with its display key
// and price and ends with its description key and the mission from which
// the shop offers it; the numbers between are passed to the menu scripts
// as they stand. Names of the numbers that the game itself reads say what
// they are; the others keep their place in the line.

struct WeaponInfo {
    std::string displayKey;
    std::int32_t price = 0;
    std::int32_t ammoPerShot = 0;  // also the shotgun's pellets
    float float2 = 0;
    std::int32_t integer3 = 0;
    float damage = 0;      // of one shot
    float reloadRate = 0;  // ammunition per second
    std::int32_t capacity = 0;
    float fireRate = 0;  // shots per second
    float float8 = 0;
    std::string descriptionKey;
    std::int32_t unlockMission = 0;
};

struct MineInfo {
    std::string displayKey;
    std::int32_t price = 0;
    std::int32_t ammoPerMine = 0;
    float float2 = 0;
    float float3 = 0;
    std::int32_t capacity = 0;
    float dropRate = 0;  // per second
    float triggerRadius = 0;
    float float7 = 0;
    std::string descriptionKey;
    std::int32_t unlockMission = 0;
};

struct SuperWeaponInfo {
    std::string displayKey;
    std::int32_t price = 0;
    std::string descriptionKey;
    std::int32_t unlockMission = 0;
};

// Bumpers, equipment and armour share one layout: one value after the price.
struct ValuedItemInfo {
    std::string displayKey;
    std::int32_t price = 0;
    float value = 0;
    std::string descriptionKey;
    std::int32_t unlockMission = 0;
};
struct BumperInfo : ValuedItemInfo {};
struct EquipmentInfo : ValuedItemInfo {};
struct ArmorInfo : ValuedItemInfo {};

struct EngineInfo {
    std::string displayKey;
    std::int32_t price = 0;
    // The first three go to the car script when a level starts.
    float carParams[3] = {};
    float heatingRate = 0;  // per second
    float coolingRate = 0;  // per second
    std::string descriptionKey;
    std::int32_t unlockMission = 0;
};

// A catalogue: the records by name for lookups, and every line's record
// with its name in file order for listings (a repeated name is listed
// twice; the map holds its last line).
template <class T>
struct CPCatalogue {
    CPStringMap<T> byName{100};
    std::vector<std::pair<std::string, T>> items;

    const T* Find(std::string_view name) const { return byName.Find(name); }
    bool Lists(std::string_view name) const
    {
        for (const auto& item : items)
            if (item.first == name) return true;
        return false;
    }
    void Clear()
    {
        byName.Clear();
        items.clear();
    }
};

// One catalogue file's text, in the layout of its record type: one item
// per line, fields at ";" (quotes honoured), missing fields empty or 0,
// extra fields ignored. Lines are added to what the catalogue holds;
// answers how many. Made for the seven records above.
template <class T>
std::size_t ReadCatalogue(std::string_view text, CPCatalogue<T>& catalogue, RecordFaults* faults = nullptr);
