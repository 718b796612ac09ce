/*
 * Script functions for enemy data and the mission's records. LoadMissionInfo has the game data
 * read the mission, then gathers every enemy kind named in its records and enemy sources and logs
 * each kind the AI task's prototypes lack; a static set keeps one warning per kind for the whole
 * run. The other functions read the enemy table or the loaded records.
 */
#include "gameapi/MissionFunctions.h"

#include <set>

#include "AI/AI_Task.h"
#include "core/CPLog.h"
#include "files/StringUtils.h"
#include "game/CPEnemyTable.h"
#include "game/CPGameData.h"
#include "gameapi/ScriptArgs.h"

namespace GameFunctions {

namespace {

// An enemy kind of the mission that no line of Data\ai.dat defines would be
// drawn and never placed: each is named once, with the first mission's
// file that has it, however often missions are loaded.
void WarnOfUndefinedKinds(const CPGameData& data, const std::string& name)
{
    static std::set<std::string> named;
    const AI_Task* task = AI_Task::Get();
    // Without the AI task or its data nothing is checked or remembered, so a later load can still
    // warn.
    if (!task || !task->dataLoaded) return;
    // A set, so a kind named in many groups is looked up once.
    std::set<std::string> kinds;
    for (const CheckPointInfo& record : data.missionRecords)
        for (const EnemyGroup& group : record.enemyGroups) kinds.insert(group.name);
    data.enemySources.ForEach([&](const std::string&, const std::vector<EnemySource>& sources) {
        for (const EnemySource& source : sources)
            for (const EnemyGroup& group : source.enemyGroups) kinds.insert(group.name);
    });
    for (const std::string& kind : kinds)
        if (!task->prototypes.Find(kind) && named.insert(kind).second)
            GetLog()->Write(kLogWarning,
                            "Data\\Levels\\%s: the enemy kind \"%s\" has no line in Data\\ai.dat; none is placed\n",
                            NameForMessage(name).c_str(), NameForMessage(kind).c_str());
}

}  // namespace

int GetEnemyData(lua_State* L)
{
    // luaL_checkstring raises a Lua error for any other argument, so nothing below runs.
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
    CPGameData* data = GetGameData();
    if (!data) return 0;
    const std::string name = ArgText(L, 1);
    data->LoadMissionInfo(name);
    WarnOfUndefinedKinds(*data, name);
    return 0;
}

int GetCheckPointsCount(lua_State* L)
{
    CPGameData* data = GetGameData();
    // 0 without game data.
    lua_pushnumber(L, data ? static_cast<double>(data->missionRecords.size()) : 0.0);
    return 1;
}

int GetCheckPointInfo(lua_State* L)
{
    CPGameData* data = GetGameData();
    const CheckPointInfo* found = data ? data->GetMissionRecord(ArgInt(L, 1)) : nullptr;
    // No game data, or a null record from GetMissionRecord, returns no values.
    if (!found) return 0;
    const CheckPointInfo& record = *found;
    lua_pushnumber(L, record.number1);
    lua_pushnumber(L, record.number2);
    lua_pushnumber(L, record.number3);
    lua_pushnumber(L, record.value);
    return 4;
}

}  // namespace GameFunctions
