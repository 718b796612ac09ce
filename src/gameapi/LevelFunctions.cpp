#include "gameapi/LevelFunctions.h"

#include <cmath>
#include <string>

#include "game/CPLevel.h"
#include "game/RayQuery.h"
#include "gameapi/ScriptArgs.h"

namespace GameFunctions {

int InitLevel(lua_State* L)
{
    const std::string name = ArgText(L, 1);
    // One level at a time: the old one would leak, holding its objects.
    delete GetLevel();
    CPLevel* level = new CPLevel();
    lua_pushboolean(L, level->Load(name));
    return 1;
}

int DeleteLevel(lua_State*)
{
    delete GetLevel();
    return 0;
}

int CrossPlayerRay(lua_State* L)
{
    RayQuery q;
    q.origin = {static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2)),
                static_cast<float>(lua_tonumber(L, 3))};
    const float dx = static_cast<float>(lua_tonumber(L, 4)), dy = static_cast<float>(lua_tonumber(L, 5)),
                dz = static_cast<float>(lua_tonumber(L, 6));
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A zero (or non-finite) segment has no direction: it meets nothing.
    if (!(length > 0) || !std::isfinite(length)) {
        lua_pushboolean(L, 1);
        for (int i = 0; i < 3; ++i) lua_pushnumber(L, 0);
        return 4;
    }
    q.length = length;
    q.direction = {dx / length, dy / length, dz / length};
    bool free = false;
    if (CPLevel* level = GetLevel()) free = !level->CrossRay(q);
    const float scale = free ? q.length : 1.0f;
    lua_pushboolean(L, free);
    lua_pushnumber(L, q.direction.x * scale);
    lua_pushnumber(L, q.direction.y * scale);
    lua_pushnumber(L, q.direction.z * scale);
    return 4;
}

}  // namespace GameFunctions
