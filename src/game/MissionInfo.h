#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/MathTypes.h"
#include "core/CPStringMap.h"

// One share of a draw: a reader takes r = rand mod 100 and the first group
// with low <= r < high. The groups of one list cover consecutive ranges,
// so counts that add up to 100 are percentages.
struct EnemyGroup {
    std::string name;  // an enemy type, or a bonus kind such as "laser_u"
    std::int32_t low = 0;
    std::int32_t high = 0;
};

// The group a draw r falls in; null when no group's range holds it.
inline const EnemyGroup* FindGroup(const std::vector<EnemyGroup>& groups, std::int32_t r)
{
    for (const EnemyGroup& group : groups)
        if (group.low <= r && r < group.high) return &group;
    return nullptr;
}

// What one checkpoint of a mission spawns and drops.
struct CheckPointInfo {
    float value = 0;  // handed to scripts after the three numbers
    std::int32_t number1 = 0;
    std::int32_t number2 = 0;
    std::int32_t number3 = 0;
    std::vector<EnemyGroup> enemyGroups;
    std::int32_t bonusChance = 0;  // percent
    std::vector<EnemyGroup> bonusGroups;
};

// A place enemies come from, at one of the level's named source points.
struct EnemySource {
    plat::Vec3 position;
    bool kind = false;  // readers use only sources of the kind they ask for
    std::vector<EnemyGroup> enemyGroups;
};

// The level's named source points, by key.
using SourcePoints = CPStringMap<plat::Vec3>;
