#pragma once

struct lua_State;

// The game's script functions for enemy data and the mission's records.
namespace GameFunctions {

// GetEnemyData (name): the five fields of the enemy's line, number, text,
// number, text, text; 0 and "" for a type the table lacks. The name must
// be a text or a number.
int GetEnemyData(lua_State* L);
// LoadMissionInfo (name): reads Data\Levels\<name>.
int LoadMissionInfo(lua_State* L);
int GetCheckPointsCount(lua_State* L);
// GetCheckPointInfo (i): the record's three numbers, then its leading
// value; nothing for an index outside the records.
int GetCheckPointInfo(lua_State* L);

}  // namespace GameFunctions
