#include "gameapi/SaveFunctions.h"

#include <lua.hpp>

#include "game/CPGameData.h"
#include "gameapi/ScriptArgs.h"

namespace GameFunctions {

// The results of SaveGame and LoadGame are added: scripts that expect none
// are not disturbed by them.
int SaveGame(lua_State* L)
{
    CPGameData* data = GetGameData();
    lua_pushboolean(L, data && data->SaveGame(ArgText(L, 1)));
    return 1;
}

int LoadGame(lua_State* L)
{
    CPGameData* data = GetGameData();
    lua_pushboolean(L, data && data->LoadGame(ArgText(L, 1)));
    return 1;
}

int GetSaves(lua_State* L)
{
    CPGameData* data = GetGameData();
    lua_pushnumber(L, CPGameData::kSaveSlots);
    lua_newtable(L);
    for (int slot = 1; slot <= CPGameData::kSaveSlots; ++slot) {
        PushText(L, data ? data->GetSaveDescription(slot) : std::string());
        lua_rawseti(L, -2, slot);
    }
    return 2;
}

}  // namespace GameFunctions
