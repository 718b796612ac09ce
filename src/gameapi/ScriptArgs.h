#pragma once
// How the game's script functions read their arguments: by position, with
// no type checks, as the script library converts them.
#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace GameFunctions {

// A number truncated toward zero; beyond the 32-bit range it saturates and
// NaN gives 0, where a plain conversion would be undefined.
inline std::int32_t TruncToInt(double number)
{
    const double value = std::trunc(number);
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// An integer argument: the number truncated toward zero.
inline std::int32_t ArgInt(lua_State* L, int index)
{
    return TruncToInt(static_cast<double>(lua_tonumber(L, index)));
}

// A float argument: the number narrowed to single precision.
inline float ArgFloat(lua_State* L, int index)
{
    return static_cast<float>(lua_tonumber(L, index));
}

// A text argument; a value that is neither text nor number gives "".
inline std::string ArgText(lua_State* L, int index)
{
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return text ? std::string(text, length) : std::string();
}

// A name argument that must be a string (a number is refused too): any
// other value raises the script error before the function does anything.
inline std::string ArgString(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TSTRING) luaL_typerror(L, index, lua_typename(L, LUA_TSTRING));
    return ArgText(L, index);
}

inline void PushText(lua_State* L, const std::string& text)
{
    lua_pushlstring(L, text.data(), text.size());
}

}  // namespace GameFunctions
