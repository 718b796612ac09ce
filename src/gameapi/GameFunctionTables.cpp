#include "gameapi/GameFunctionTables.h"

#include <lua.hpp>

#include "gameapi/CameraFunctions.h"
#include "gameapi/InputFunctions.h"

namespace {

const luaL_Reg kTableA[] = {
    {"SetActions", GameFunctions::SetActions},
    {"SetAssignKey", GameFunctions::SetAssignKey},
    {"SetAction", GameFunctions::SetAction},
    {"SaveActions", GameFunctions::SaveActions},
    {"SetDefaultCamera", GameFunctions::SetDefaultCamera},
    {nullptr, nullptr},
};

const luaL_Reg kTableB[] = {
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
