#include "gameapi/GameFunctionTables.h"

#include <lua.hpp>

#include "gameapi/CameraFunctions.h"
#include "gameapi/InputFunctions.h"
#include "gameapi/MissionFunctions.h"
#include "gameapi/ScoreFunctions.h"
#include "gameapi/ShopFunctions.h"

namespace {

const luaL_Reg kTableA[] = {
    {"SetKills", GameFunctions::SetKills},
    {"InitPlayer", GameFunctions::InitPlayer},
    {"GetEnemyData", GameFunctions::GetEnemyData},
    {"SetActions", GameFunctions::SetActions},
    {"GetWeaponInfo", GameFunctions::GetWeaponInfo},
    {"GetMineInfo", GameFunctions::GetMineInfo},
    {"GetSuperWeaponInfo", GameFunctions::GetSuperWeaponInfo},
    {"GetBumperInfo", GameFunctions::GetBumperInfo},
    {"GetEquipmentInfo", GameFunctions::GetEquipmentInfo},
    {"GetArmorInfo", GameFunctions::GetArmorInfo},
    {"GetEngineInfo", GameFunctions::GetEngineInfo},
    {"GetWeaponNames", GameFunctions::GetWeaponNames},
    {"GetMineNames", GameFunctions::GetMineNames},
    {"GetSuperWeaponNames", GameFunctions::GetSuperWeaponNames},
    {"GetBumperNames", GameFunctions::GetBumperNames},
    {"GetEquipmentNames", GameFunctions::GetEquipmentNames},
    {"GetArmorNames", GameFunctions::GetArmorNames},
    {"GetEngineNames", GameFunctions::GetEngineNames},
    {"GetCarInfo", GameFunctions::GetCarInfo},
    {"SetCarInfo", GameFunctions::SetCarInfo},
    {"SetMoney", GameFunctions::SetMoney},
    {"GetMoney", GameFunctions::GetMoney},
    {"IsValidGameDataName", GameFunctions::IsValidGameDataName},
    {"LoadMissionInfo", GameFunctions::LoadMissionInfo},
    {"GetCheckPointInfo", GameFunctions::GetCheckPointInfo},
    {"GetCheckPointsCount", GameFunctions::GetCheckPointsCount},
    {"CommitCarSettings", GameFunctions::CommitCarSettings},
    {"SetAssignKey", GameFunctions::SetAssignKey},
    {"SetAction", GameFunctions::SetAction},
    {"GetCurrentMission", GameFunctions::GetCurrentMission},
    {"SetCurrentMission", GameFunctions::SetCurrentMission},
    {"AutoSetting", GameFunctions::AutoSetting},
    {"SetDifficulty", GameFunctions::SetDifficulty},
    {"GetDifficult", GameFunctions::GetDifficult},
    {"SaveActions", GameFunctions::SaveActions},
    {"SetDefaultCamera", GameFunctions::SetDefaultCamera},
    {nullptr, nullptr},
};

const luaL_Reg kTableB[] = {
    {"AddScore", GameFunctions::AddScore},
    {"GetScore", GameFunctions::GetScore},
    {"IsInTable", GameFunctions::IsInTable},
    {"SetScoreLine", GameFunctions::SetScoreLine},
    {"GetScoreLine", GameFunctions::GetScoreLine},
    {"GetRealCarInfo", GameFunctions::GetRealCarInfo},
    {"SetDifficult", GameFunctions::SetDifficult},
    {"GetDifficulty", GameFunctions::GetDifficulty},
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
