#pragma once
// How the game's script functions read their arguments: by position, with
// no type checks, as the script library converts them.
#include <lua.hpp>

#include <cstdint>
#include <string>

#include "core/TruncToInt.h"
#include "script/ScriptNumbers.h"

namespace GameFunctions {

using ::TruncToInt;

// An integer argument: the number truncated toward zero (saturated).
inline std::int32_t ArgInt(lua_State* L, int index)
{
    return IntArg(L, index);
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

// A checked text argument: a value that is neither text nor number raises
// "string expected" and the call does not return.
inline std::string ArgCheckedText(lua_State* L, int index)
{
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, index, &length);
    return std::string(text, length);
}

inline void PushText(lua_State* L, const std::string& text)
{
    lua_pushlstring(L, text.data(), text.size());
}

}  // namespace GameFunctions
