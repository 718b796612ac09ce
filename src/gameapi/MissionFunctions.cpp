#include "gameapi/MissionFunctions.h"

#include "game/CPEnemyTable.h"
#include "game/CPGameData.h"
#include "gameapi/ScriptArgs.h"

namespace GameFunctions {

int GetEnemyData(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    EnemyInfo empty;
    CPEnemyTable* table = CPEnemyTable::Get();
    const EnemyInfo& info = table ? table->Get(name) : empty;
    lua_pushnumber(L, info.numberA);
    PushText(L, info.textD);
    lua_pushnumber(L, info.numberB);
    PushText(L, info.textC);
    PushText(L, info.textE);
    return 5;
}

int LoadMissionInfo(lua_State* L)
{
    if (CPGameData* data = GetGameData()) data->LoadMissionInfo(ArgText(L, 1));
    return 0;
}

int GetCheckPointsCount(lua_State* L)
{
    CPGameData* data = GetGameData();
    lua_pushnumber(L, data ? static_cast<double>(data->missionRecords.size()) : 0.0);
    return 1;
}

int GetCheckPointInfo(lua_State* L)
{
    CPGameData* data = GetGameData();
    const CheckPointInfo* found = data ? data->GetMissionRecord(ArgInt(L, 1)) : nullptr;
    if (!found) return 0;
    const CheckPointInfo& record = *found;
    lua_pushnumber(L, record.number1);
    lua_pushnumber(L, record.number2);
    lua_pushnumber(L, record.number3);
    lua_pushnumber(L, record.value);
    return 4;
}

}  // namespace GameFunctions
