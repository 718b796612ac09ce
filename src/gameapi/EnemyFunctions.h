#pragma once

struct lua_State;

// The game's script functions that bring enemies into a mission: the live
// count, spawning, where and what to spawn, and the registry's report.
namespace GameFunctions {

// GetAICount(): the number of live enemies.
int GetAICount(lua_State* L);
// AddEnemy(type, x, y): an enemy of the kind at (x, y).
int AddEnemy(lua_State* L);
// GetPositionForEnemy(type, unused, centre, cx, cy) -> found, x, y: a free
// cell on the edge of a square around the centre (or around the player,
// as wide as 1.5 × the kind's sight range, when no centre is given), or
// in front of a moving player; up to 15 tries, the last one answered.
// An unknown kind, or no level, answers false at the centre.
int GetPositionForEnemy(lua_State* L);
// GetEnemyType(source, kind) -> type, found, x, y: a type drawn at a
// source point of that kind 60 to 70 units from the player, else from the
// shares of mission record source − 1 (no walker while one lives). With
// kind false the place is where the level last put the player.
int GetEnemyType(lua_State* L);
// IsEnemySourceNear(kind, source): whether the source has a point of that
// kind 60 to 70 units from the player.
int IsEnemySourceNear(lua_State* L);
// DumpAIInfo(): every live enemy writes a line to the verbose log.
int DumpAIInfo(lua_State* L);

}  // namespace GameFunctions
