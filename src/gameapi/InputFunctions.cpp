#include "gameapi/InputFunctions.h"

#include <lua.hpp>

#include "Input/CNInput.h"
#include "core/CPGlobalTimer.h"

// Without an input task (it was refused) these do nothing.
namespace GameFunctions {

int SetActions(lua_State* L)
{
    if (g_input) g_input->SetActionsEnabled(lua_toboolean(L, 1) != 0);
    g_frameTime = 0.0f;
    return 0;
}

int SetAssignKey(lua_State*)
{
    if (g_input) g_input->SetAssignMode(true);
    return 0;
}

int SetAction(lua_State* L)
{
    const char* text = lua_tostring(L, 1);
    const char* keyName = lua_tostring(L, 2);
    if (g_input) g_input->SetAction(text ? text : "", keyName ? keyName : "");
    return 0;
}

int SaveActions(lua_State*)
{
    if (g_input) g_input->SaveActions();
    return 0;
}

}  // namespace GameFunctions
