#pragma once
#include <lua.hpp>

#include <string>

#include "script/CPLuaScript.h"

// A script that logs every command it gets, as name(param|param);, in the
// order they arrive, in its global "log".
inline constexpr const char* kCommandLogScript = R"(
log = ''
while true do
  while SetNextCommand(globalObject) do
    local p = {GetCurrentParams(globalObject)}
    log = log .. GetCurrentCommand(globalObject) .. '(' .. table.concat(p, '|') .. ');'
  end
  Update()
end)";

// What a script running kCommandLogScript has logged since the last call;
// its log starts again empty.
inline std::string TakeCommandLog(CPLuaScript& script)
{
    lua_State* L = script.GetState();
    lua_getglobal(L, "log");
    std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    lua_pushstring(L, "");
    lua_setglobal(L, "log");
    return text;
}
