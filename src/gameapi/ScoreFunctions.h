#pragma once

struct lua_State;

// The game's script functions for the high-score table, the score and the
// two difficulty values: the difficult game flag of the game data and the
// difficulty setting of config.cfg.
namespace GameFunctions {

// AddScore (score): makes room in the table; the index 0 to 11, or -1 when
// the score does not enter.
int AddScore(lua_State* L);
int GetScore(lua_State* L);
int IsInTable(lua_State* L);
// SetScoreLine (name, score, index): fills entry index ("noname" becomes
// its text) and saves the table; an index outside 0 to 11 writes nothing.
int SetScoreLine(lua_State* L);
// GetScoreLine (index): name and score; nothing outside 0 to 11.
int GetScoreLine(lua_State* L);
// SetDifficult (flag): the difficult flag, then the coefficients again.
int SetDifficult(lua_State* L);
// GetDifficulty (): whether the difficulty setting is on.
int GetDifficulty(lua_State* L);
// SetDifficulty (n): the difficulty setting.
int SetDifficulty(lua_State* L);
// GetDifficult (): 1 when the difficult flag is set, else 0.
int GetDifficult(lua_State* L);

}  // namespace GameFunctions
