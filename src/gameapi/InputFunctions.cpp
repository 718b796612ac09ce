/*
 * Script functions for the controls, each reading its arguments from the Lua stack and passing
 * them to the global input task g_input when one exists. GetActionNames fills three tables in one
 * pass, indexed from 1, with key names and assignment texts put through ShownName.
 * GetCursorPosition turns the mouse's pixel position into fractions of the screen size.
 */
#include "gameapi/InputFunctions.h"

#include <lua.hpp>

#include "Input/CNInput.h"
#include "core/CPGlobalTimer.h"
#include "core/CPSettings.h"
#include "game/CPGameData.h"
#include "gameapi/ScriptArgs.h"

// Without an input task (it was refused) these do nothing.
namespace GameFunctions {

int SetActions(lua_State* L)
{
    if (g_input) g_input->SetActionsEnabled(lua_toboolean(L, 1) != 0);
    // Reset even when there is no input task.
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
    // lua_tostring gives null for an argument that is neither text nor number; such arguments
    // reach the input task as empty texts.
    if (g_input) g_input->SetAction(text ? text : "", keyName ? keyName : "");
    return 0;
}

namespace {

// The text a menu shows for a key or an assignment name: the few names
// that are no letters have texts of the strings table.
std::string ShownName(const std::string& name, bool mouseNames)
{
    static const struct {
        const char* name;
        const char* key;
        bool mouse;
    } kShown[] = {{"undefined", "undefined", false}, {"Space", "space", false}, {"Enter", "enter", false},
                  {"mwheel1", "mwheel1", true},      {"mwheel2", "mwheel2", true}, {"mlb", "mlb", true},
                  {"mrb", "mrb", true}};
    CPGameData* data = GetGameData();
    // Mouse rows match only when mouseNames is set, so a bound key "mlb" is translated while an
    // assignment text "mlb" is shown as it stands; with no game data the name itself comes back.
    for (const auto& shown : kShown)
        if (name == shown.name && (mouseNames || !shown.mouse)) return data ? data->GetText(shown.key) : name;
    return name;
}

}  // namespace

int GetActionNames(lua_State* L)
{
    const std::vector<std::string> none;
    const std::vector<std::string>& names = g_input ? g_input->GetActionNames() : none;
    lua_pushnumber(L, static_cast<lua_Number>(names.size()));
    lua_newtable(L);
    lua_newtable(L);
    lua_newtable(L);
    int i = 0;
    for (const std::string& name : names) {
        const InputBinding* binding = g_input->FindAction(name);
        ++i;
        PushText(L, ShownName(binding ? binding->keyName : std::string(), true));
        // After the text's push the tables sit at -4, -3 and -2; lua_rawseti pops the text, so the
        // same offsets hold on every row.
        lua_rawseti(L, -4, i);
        PushText(L, ShownName(binding ? binding->text : std::string(), false));
        lua_rawseti(L, -3, i);
        PushText(L, name);
        lua_rawseti(L, -2, i);
    }
    return 4;
}

int SaveActions(lua_State*)
{
    if (g_input) g_input->SaveActions();
    return 0;
}

int GetCursorPosition(lua_State* L)
{
    if (!g_input || screenWidth <= 0 || screenHeight <= 0) return 0;
    int x = 0, y = 0;
    g_input->GetMousePosition(x, y);
    lua_pushnumber(L, static_cast<lua_Number>(x) / screenWidth);
    lua_pushnumber(L, static_cast<lua_Number>(y) / screenHeight);
    return 2;
}

}  // namespace GameFunctions
