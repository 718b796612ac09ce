#pragma once
#include <string>
#include <vector>

#include "game/CPWeaponsSystem.h"

// A weapon record's parameter text, split as the weapons system splits it.
inline std::vector<std::string> Params(const std::string& text)
{
    return CPWeaponsSystem::SplitParameters(text);
}
