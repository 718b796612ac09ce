#pragma once
// How script numbers become integers, for the engine's functions and the
// game's alike: truncated toward zero, saturated beyond the 32-bit range,
// and 0 for NaN or a value that is no number, never undefined.
#include <lua.hpp>

#include <cstdint>

#include "core/TruncToInt.h"

inline std::int32_t IntArg(lua_State* L, int index)
{
    return TruncToInt(static_cast<double>(lua_tonumber(L, index)));
}

// A required integer: a value that is no number raises the argument error.
inline std::int32_t CheckedIntArg(lua_State* L, int index)
{
    return TruncToInt(static_cast<double>(luaL_checknumber(L, index)));
}
