#pragma once

struct lua_State;

// The game's script functions on the player's car: its fire and mine
// buttons, weapon switching, damage and death, the mine refill, and the
// three direction functions. A null player does nothing.
namespace GameFunctions {

// PlayerShot(): the level notes that the player has fired.
int PlayerShot(lua_State* L);
// KillPlayer(player).
int KillPlayer(lua_State* L);
// DamagePlayer(player, amount) -> whether the player lives; true for null.
int DamagePlayer(lua_State* L);
// SetShot(player, on): fires while on, if a weapon is selected and not
// reloading; otherwise the fire flag clears.
int SetShot(lua_State* L);
// SetMineShot(player, on): drops mines while on, if mines are fitted.
int SetMineShot(lua_State* L);
// SetCurrentWeapon(player, name): the weapon object the player aims with
// becomes its child of that name (none when not found). The name must be
// a string.
int SetCurrentWeapon(lua_State* L);
int SetPrevWeapon(lua_State* L);
int SetNextWeapon(lua_State* L);
// SetFullMines(): the fitted mine launcher gains the ammunition of 100
// mines, up to full.
int SetFullMines(lua_State* L);
// GetPlayerDirection() -> the player's heading in [0, 2π]; 0 without a level.
int GetPlayerDirection(lua_State* L);
// GetMoveDirection(x, y) -> the angle of (x, y) in [0, 2π], from (0, -1)
// turning toward (1, 0).
int GetMoveDirection(lua_State* L);
// GetRotateDirection(x, y, dx, dy) -> turn, aligned: the turn from the
// player's heading toward (dx, dy) (positive clockwise), corrected by
// three 6-unit obstacle probes ahead of the turned heading, and whether
// the player is nearly aligned with no obstacle ahead.
int GetRotateDirection(lua_State* L);

}  // namespace GameFunctions
