/*
 * Binds the game's script-visible names to the GameFunctions entry points in two constant luaL_Reg
 * arrays, each closed by a {nullptr, nullptr} entry, and hands them out through two getters.
 * Whoever registers them walks an array up to that closing entry, so the string in each pair is
 * the exact name a script calls and the function beside it is what runs. Renaming a string breaks
 * every script that uses the old name. The arrays have static storage, so the pointers the getters
 * return stay good for the whole run and are never freed. The getters build nothing; they only
 * expose the arrays.
 */
#include "gameapi/GameFunctionTables.h"

#include <lua.hpp>

#include "gameapi/CameraFunctions.h"
#include "gameapi/DisplayFunctions.h"
#include "gameapi/EnemyFunctions.h"
#include "gameapi/InputFunctions.h"
#include "gameapi/LevelFunctions.h"
#include "gameapi/InterfaceFunctions.h"
#include "gameapi/MissionFunctions.h"
#include "gameapi/ObjectFunctions.h"
#include "gameapi/PlayerFunctions.h"
#include "gameapi/SaveFunctions.h"
#include "gameapi/ScoreFunctions.h"
#include "gameapi/SettingsFunctions.h"
#include "gameapi/ShopFunctions.h"
#include "gameapi/SoundFunctions.h"
#include "gameapi/TaskFunctions.h"
#include "gameapi/VideoFunctions.h"
#include "gameapi/WeaponFunctions.h"

namespace {

// The first table. Each function must have the lua_CFunction shape, int(lua_State*), and return
// how many results it pushed. SetDefaultCamera also has a native overload taking a CPRender&; the
// entry's function-pointer type picks the script one. The closing {nullptr, nullptr} must stay
// last: an entry placed after it is never reached, and without it a walker reads past the array.
// SetDifficulty and GetDifficult here, and SetDifficult and GetDifficulty in the second table, are
// four separate names, each bound to its own function, so a script must use the spelling its table
// gives.
const luaL_Reg kTableA[] = {
    {"SetKills", GameFunctions::SetKills},
    {"GetChar", GameFunctions::GetChar},
    {"GetAICount", GameFunctions::GetAICount},
    {"InitPlayer", GameFunctions::InitPlayer},
    {"Shot", GameFunctions::Shot},
    {"GetEnemyData", GameFunctions::GetEnemyData},
    {"StopScript", GameFunctions::StopScript},
    {"CrossPlayerRay", GameFunctions::CrossPlayerRay},
    {"ClearTimer", GameFunctions::ClearTimer},
    {"SetActions", GameFunctions::SetActions},
    {"PlaySpecialSound3D", GameFunctions::PlaySpecialSound3D},
    {"PlaySpecialSound", GameFunctions::PlaySpecialSound},
    {"UpdateInterface", GameFunctions::UpdateInterface},
    {"CreateInterface", GameFunctions::CreateInterface},
    {"ActivateInterface", GameFunctions::ActivateInterface},
    {"DeactivateInterface", GameFunctions::DeactivateInterface},
    {"SetDefaultCamera", GameFunctions::SetDefaultCamera},
    {"InitLevel", GameFunctions::InitLevel},
    {"StartLevel", GameFunctions::StartLevel},
    {"StopLevel", GameFunctions::StopLevel},
    {"DeleteLevel", GameFunctions::DeleteLevel},
    {"SetCameraPos", GameFunctions::SetCameraPos},
    {"SetCameraZAngle", GameFunctions::SetCameraZAngle},
    {"SetCarParams", GameFunctions::SetCarParams},
    {"SetWeaponPos", GameFunctions::SetWeaponPos},
    {"CrossInterfaceRay", GameFunctions::CrossInterfaceRay},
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
    {"SetWindowVisible", GameFunctions::SetWindowVisible},
    {"SetWindowPosition", GameFunctions::SetWindowPosition},
    {"SetText", GameFunctions::SetText},
    {"SetTextString", GameFunctions::SetTextString},
    {"SaveLog", GameFunctions::SaveLog},
    {"GetCarInfo", GameFunctions::GetCarInfo},
    {"SetCarInfo", GameFunctions::SetCarInfo},
    {"SetMoney", GameFunctions::SetMoney},
    {"GetMoney", GameFunctions::GetMoney},
    {"IsValidGameDataName", GameFunctions::IsValidGameDataName},
    {"AddEnemy", GameFunctions::AddEnemy},
    {"GetPlayerPosition", GameFunctions::GetPlayerPosition},
    {"GetPositionForEnemy", GameFunctions::GetPositionForEnemy},
    {"GetEnemyType", GameFunctions::GetEnemyType},
    {"LoadMissionInfo", GameFunctions::LoadMissionInfo},
    {"GetCheckPointInfo", GameFunctions::GetCheckPointInfo},
    {"IsEnemySourceNear", GameFunctions::IsEnemySourceNear},
    {"GetCheckPointsCount", GameFunctions::GetCheckPointsCount},
    {"UpdateInterfaceBuffers", GameFunctions::UpdateInterfaceBuffers},
    {"SetLevelTime", GameFunctions::SetLevelTime},
    {"SetBonus", GameFunctions::SetBonus},
    {"CommitCarSettings", GameFunctions::CommitCarSettings},
    {"SmartBomb", GameFunctions::SmartBomb},
    {"SetWindowPositionShop", GameFunctions::SetWindowPositionShop},
    {"StopSounds", GameFunctions::StopSounds},
    {"PlayMusicNoLoop", GameFunctions::PlayMusicNoLoop},
    {"GetSoundVolume", GameFunctions::GetSoundVolume},
    {"SetSoundVolume", GameFunctions::SetSoundVolume},
    {"GetMusicVolume", GameFunctions::GetMusicVolume},
    {"SetMusicVolume", GameFunctions::SetMusicVolume},
    {"GetMouse", GameFunctions::GetMouse},
    {"SetMouse", GameFunctions::SetMouse},
    {"GetBrightness", GameFunctions::GetBrightness},
    {"SetBrightness", GameFunctions::SetBrightness},
    {"GetMusicName", GameFunctions::GetMusicName},
    {"GetActionNames", GameFunctions::GetActionNames},
    {"SetAssignKey", GameFunctions::SetAssignKey},
    {"SetAction", GameFunctions::SetAction},
    {"GetCurrentMission", GameFunctions::GetCurrentMission},
    {"SetCurrentMission", GameFunctions::SetCurrentMission},
    {"SaveGame", GameFunctions::SaveGame},
    {"LoadGame", GameFunctions::LoadGame},
    {"GetSaves", GameFunctions::GetSaves},
    {"ChangeCheckpointPosition", GameFunctions::ChangeCheckpointPosition},
    {"AutoSetting", GameFunctions::AutoSetting},
    {"GetCurrentResolution", GameFunctions::GetCurrentResolution},
    {"DumpAIInfo", GameFunctions::DumpAIInfo},
    {"SetDifficulty", GameFunctions::SetDifficulty},
    {"GetDifficult", GameFunctions::GetDifficult},
    {"IsTimerStopped", GameFunctions::IsTimerStopped},
    {"GetString", GameFunctions::GetString},
    {"GetInt", GameFunctions::GetInt},
    {"SaveActions", GameFunctions::SaveActions},
    {"SetTextPosition", GameFunctions::SetTextPosition},
    {"SetFullMines", GameFunctions::SetFullMines},
    {"SetBonus2", GameFunctions::SetBonus2},
    {nullptr, nullptr},
};

// The second table, closed the same way. No name in it also appears in the first table, and none
// repeats within either, so if both are registered into one place, the order they go in does not
// decide which function a name reaches. Within a table the order of entries decides only the order
// of registration, which is why the last three can simply be added at the end. The display calls
// here (SetCursor through GetTextPosition) take the interface as their first script argument, and
// with a null one they do nothing.
const luaL_Reg kTableB[] = {
    {"AddScore", GameFunctions::AddScore},
    {"GetScore", GameFunctions::GetScore},
    {"IsInTable", GameFunctions::IsInTable},
    {"SetScoreLine", GameFunctions::SetScoreLine},
    {"GetScoreLine", GameFunctions::GetScoreLine},
    {"PlayerShot", GameFunctions::PlayerShot},
    {"Jump", GameFunctions::Jump},
    {"SetCursor", GameFunctions::SetCursor},
    {"EngineState", GameFunctions::EngineState},
    {"GetCursor", GameFunctions::GetCursor},
    {"PlayVideo", GameFunctions::PlayVideo},
    {"StopVideo", GameFunctions::StopVideo},
    {"UpdateScore", GameFunctions::UpdateScore},
    {"UpdateTime", GameFunctions::UpdateTime},
    {"ShowCheckPoint", GameFunctions::ShowCheckPoint},
    {"KillPlayer", GameFunctions::KillPlayer},
    {"DamagePlayer", GameFunctions::DamagePlayer},
    {"SetShot", GameFunctions::SetShot},
    {"SetMineShot", GameFunctions::SetMineShot},
    {"IsRigid", GameFunctions::IsRigid},
    {"StartAnimation", GameFunctions::StartAnimation},
    {"FindObject", GameFunctions::FindObject},
    {"SetCurrentWeapon", GameFunctions::SetCurrentWeapon},
    {"SetPrevWeapon", GameFunctions::SetPrevWeapon},
    {"SetNextWeapon", GameFunctions::SetNextWeapon},
    {"GetRealCarInfo", GameFunctions::GetRealCarInfo},
    {"GetWindowPosition", GameFunctions::GetWindowPosition},
    {"InitGameInterface", GameFunctions::InitGameInterface},
    {"UpdateGameInterface", GameFunctions::UpdateGameInterface},
    {"StopGlobalTimer", GameFunctions::StopGlobalTimer},
    {"StartGlobalTimer", GameFunctions::StartGlobalTimer},
    {"ClearGlobalTimer", GameFunctions::ClearGlobalTimer},
    {"SetDifficult", GameFunctions::SetDifficult},
    {"GetDifficulty", GameFunctions::GetDifficulty},
    {"GetPlayerDirection", GameFunctions::GetPlayerDirection},
    {"GetMoveDirection", GameFunctions::GetMoveDirection},
    {"GetRotateDirection", GameFunctions::GetRotateDirection},
    {"UpdateScore2", GameFunctions::UpdateScore2},
    {"GetTextPosition", GameFunctions::GetTextPosition},
    // After the others: the options' bloom switch.
    {"GetBloom", GameFunctions::GetBloom},
    {"SetBloom", GameFunctions::SetBloom},
    // The cursor's position, for the car's aim before the mouse moves.
    {"GetCursorPosition", GameFunctions::GetCursorPosition},
    {nullptr, nullptr},
};

}  // namespace

// Gives the first table as a pointer to its first entry. The caller finds the end by the closing
// null pair, not by a count.
const luaL_Reg* GetGameFunctionTableA()
{
    return kTableA;
}

// Gives the second table, ended the same way. The two getters share no state, so they may be
// called in any order and any number of times.
const luaL_Reg* GetGameFunctionTableB()
{
    return kTableB;
}
