#include "gameapi/GameFunctionTables.h"

#include <lua.hpp>

namespace {

const luaL_Reg kTableA[] = {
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
