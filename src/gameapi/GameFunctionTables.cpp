#include "gameapi/GameFunctionTables.h"

#include <lua.hpp>

#include "gameapi/InputFunctions.h"
#include "gameapi/VideoFunctions.h"

namespace {

const luaL_Reg kTableA[] = {
    {"SetActions", GameFunctions::SetActions},
    {"SetAssignKey", GameFunctions::SetAssignKey},
    {"SetAction", GameFunctions::SetAction},
    {"SaveActions", GameFunctions::SaveActions},
    {nullptr, nullptr},
};

const luaL_Reg kTableB[] = {
    {"PlayVideo", GameFunctions::PlayVideo},
    {"StopVideo", GameFunctions::StopVideo},
    {nullptr, nullptr},
};

}  // namespace

const luaL_Reg* GetGameFunctionTableA()
{
    return kTableA;
}

const luaL_Reg* GetGameFunctionTableB()
{
    return kTableB;
}
