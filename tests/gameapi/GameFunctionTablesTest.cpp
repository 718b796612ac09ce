// The game's two tables of script functions as every script state holds
// them, checked on real Lua.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "core/CPPtr.h"
#include "gameapi/GameFunctionTables.h"
#include "script/CPLuaScript.h"
#include "script/EngineFunctions.h"

namespace {

// Collects row names up to the row whose name is null, the end marker of a luaL_Reg table.
std::vector<std::string> Names(const luaL_Reg* table)
{
    std::vector<std::string> names;
    for (const luaL_Reg* row = table; row->name; ++row) names.push_back(row->name);
    return names;
}

// Every row of the two tables, in registration order.
struct GameOrder {
    std::vector<std::string> orderA = {
        "SetKills", "GetChar", "GetAICount", "InitPlayer", "Shot", "GetEnemyData", "StopScript",
        "CrossPlayerRay", "ClearTimer", "SetActions", "PlaySpecialSound3D", "PlaySpecialSound",
        "UpdateInterface", "CreateInterface", "ActivateInterface", "DeactivateInterface", "SetDefaultCamera",
        "InitLevel", "StartLevel", "StopLevel", "DeleteLevel", "SetCameraPos", "SetCameraZAngle",
        "SetCarParams", "SetWeaponPos", "CrossInterfaceRay", "GetWeaponInfo", "GetMineInfo",
        "GetSuperWeaponInfo", "GetBumperInfo", "GetEquipmentInfo", "GetArmorInfo", "GetEngineInfo",
        "GetWeaponNames", "GetMineNames", "GetSuperWeaponNames", "GetBumperNames", "GetEquipmentNames",
        "GetArmorNames", "GetEngineNames", "SetWindowVisible", "SetWindowPosition", "SetText",
        "SetTextString", "SaveLog", "GetCarInfo", "SetCarInfo", "SetMoney", "GetMoney", "IsValidGameDataName",
        "AddEnemy", "GetPlayerPosition", "GetPositionForEnemy", "GetEnemyType", "LoadMissionInfo",
        "GetCheckPointInfo", "IsEnemySourceNear", "GetCheckPointsCount", "UpdateInterfaceBuffers",
        "SetLevelTime", "SetBonus", "CommitCarSettings", "SmartBomb", "SetWindowPositionShop", "StopSounds",
        "PlayMusicNoLoop", "GetSoundVolume", "SetSoundVolume", "GetMusicVolume", "SetMusicVolume", "GetMouse",
        "SetMouse", "GetBrightness", "SetBrightness", "GetMusicName", "GetActionNames", "SetAssignKey",
        "SetAction", "GetCurrentMission", "SetCurrentMission", "SaveGame", "LoadGame", "GetSaves",
        "ChangeCheckpointPosition", "AutoSetting", "GetCurrentResolution", "DumpAIInfo", "SetDifficulty",
        "GetDifficult", "IsTimerStopped", "GetString", "GetInt", "SaveActions", "SetTextPosition",
        "SetFullMines", "SetBonus2",
    };
    std::vector<std::string> orderB = {
        "AddScore", "GetScore", "IsInTable", "SetScoreLine", "GetScoreLine", "PlayerShot", "Jump",
        "SetCursor", "EngineState", "GetCursor", "PlayVideo", "StopVideo", "UpdateScore", "UpdateTime",
        "ShowCheckPoint", "KillPlayer", "DamagePlayer", "SetShot", "SetMineShot", "IsRigid", "StartAnimation",
        "FindObject", "SetCurrentWeapon", "SetPrevWeapon", "SetNextWeapon", "GetRealCarInfo",
        "GetWindowPosition", "InitGameInterface", "UpdateGameInterface", "StopGlobalTimer",
        "StartGlobalTimer", "ClearGlobalTimer", "SetDifficult", "GetDifficulty", "GetPlayerDirection",
        "GetMoveDirection", "GetRotateDirection", "UpdateScore2", "GetTextPosition",
        // After the others: the options' bloom switch and the cursor's
        // position.
        "GetBloom", "SetBloom", "GetCursorPosition",
    };
};

TEST(GameFunctionTablesTest, TheTablesHoldTheirRowsInTheirOrder)
{
    const GameOrder order;
    // The list sizes are checked first, so a miscounted list stops the test before the longer
    // comparison runs.
    ASSERT_EQ(order.orderA.size(), 96u);
    ASSERT_EQ(order.orderB.size(), 42u);
    EXPECT_EQ(Names(GetGameFunctionTableA()), order.orderA);
    EXPECT_EQ(Names(GetGameFunctionTableB()), order.orderB);
}

TEST(GameFunctionTablesTest, AStateRegistersUpdateTheEnginesFunctionsThenTheGames)
{
    // The globals note each name as it is first stored.
    lua_State* L = luaL_newstate();
    // The standard libraries come first because setmetatable belongs to the base library.
    luaL_openlibs(L);
    // __newindex fires only for keys not yet in _G, so a name stored twice is noted once. rawset
    // stores the value without firing the hook again.
    ASSERT_EQ(luaL_dostring(L, "order = {} "
                               "setmetatable(_G, {__newindex = function(t, k, v) "
                               "  order[#order + 1] = k rawset(t, k, v) end})"),
              0);
    CPLuaScript::RegisterFunctions(L);
    std::vector<std::string> registered;
    lua_getglobal(L, "order");
    // Reads order[1], order[2] and so on until the first nil; each entry is a global's name as a
    // string.
    for (int i = 1;; ++i) {
        lua_rawgeti(L, -1, i);
        if (lua_isnil(L, -1)) break;
        registered.push_back(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    // The state is closed before the asserts below, which return early on failure.
    lua_close(L);

    const GameOrder order;
    // Update is the first global registration stores. It comes ahead of the 30 engine functions,
    // then table A and table B in their own order.
    std::vector<std::string> expected = {"Update"};
    const std::vector<std::string> engine = Names(GetEngineFunctionTable());
    ASSERT_EQ(engine.size(), 30u);
    expected.insert(expected.end(), engine.begin(), engine.end());
    expected.insert(expected.end(), order.orderA.begin(), order.orderA.end());
    expected.insert(expected.end(), order.orderB.begin(), order.orderB.end());
    EXPECT_EQ(registered, expected);
}

TEST(GameFunctionTablesTest, AScriptSeesEveryGameFunction)
{
    const GameOrder order;
    std::string names;
    // Builds a Lua list literal holding all 138 names.
    for (const auto* list : {&order.orderA, &order.orderB})
        for (const std::string& name : *list) names += "'" + name + "', ";
    CPPtr<CPLuaScript> script = new CPLuaScript();
    // The chunk gathers every name whose global is not a function, then calls Update.
    script->LoadSource("tables", "missing = {} for _, name in ipairs({" + names +
                                     "}) do if type(_G[name]) ~= 'function' then missing[#missing + 1] = name end end "
                                     "seen = 134 - #missing Update()");
    script->Start();
    script->Update();
    lua_State* L = script->GetState();
    lua_getglobal(L, "seen");
    EXPECT_EQ(lua_tonumber(L, -1), 134);
    // missing[1] is nil only when every name resolved to a function; otherwise the message gives
    // the first that did not.
    lua_getglobal(L, "missing");
    lua_rawgeti(L, -1, 1);
    EXPECT_TRUE(lua_isnil(L, -1)) << "not a function: " << (lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
    // Pops seen, missing and missing[1].
    lua_pop(L, 3);
}

}  // namespace
