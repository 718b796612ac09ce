#pragma once

struct lua_State;

// The game's script functions for the shop and the car: the catalogues'
// records and the names on sale, the two car configurations, the money,
// the kills counter and the current mission. Without game data they do
// nothing and return nothing.
namespace GameFunctions {

int SetKills(lua_State* L);
int InitPlayer(lua_State* L);
// Get<Catalogue>Info (name): the record in field order, its keys given as
// texts; nothing for a name the catalogue lacks.
int GetWeaponInfo(lua_State* L);
int GetMineInfo(lua_State* L);
int GetSuperWeaponInfo(lua_State* L);
int GetBumperInfo(lua_State* L);
int GetEquipmentInfo(lua_State* L);
int GetArmorInfo(lua_State* L);
int GetEngineInfo(lua_State* L);
// Get<Catalogue>Names (): count and a table of the names on sale by now,
// in file order, leaving out what the shop car already carries.
int GetWeaponNames(lua_State* L);
int GetMineNames(lua_State* L);
int GetSuperWeaponNames(lua_State* L);
int GetBumperNames(lua_State* L);
int GetEquipmentNames(lua_State* L);
int GetArmorNames(lua_State* L);
int GetEngineNames(lua_State* L);
// The shop car as eleven values: weapons 1-3, equipment 1-2, bumper,
// engine, armour, super weapon, its count, mine.
int GetCarInfo(lua_State* L);
// The shop car from the same eleven values, upgrade levels at 0.
int SetCarInfo(lua_State* L);
int SetMoney(lua_State* L);
int GetMoney(lua_State* L);
int IsValidGameDataName(lua_State* L);
int CommitCarSettings(lua_State* L);
int GetCurrentMission(lua_State* L);
int SetCurrentMission(lua_State* L);
// Fits the first preset, walking down from the current mission's last,
// that the money plus the fitted car's value pays for.
int AutoSetting(lua_State* L);
// The car being driven as the eleven values of GetCarInfo.
int GetRealCarInfo(lua_State* L);

}  // namespace GameFunctions
