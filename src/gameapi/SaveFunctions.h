#pragma once

struct lua_State;

// The game's script functions for the save games: thirteen slots named
// "save1.sav" to "save13.sav" (13 the autosave); other names are refused.
namespace GameFunctions {

// SaveGame (file name): the progress into the slot; true when it was written.
int SaveGame(lua_State* L);
// LoadGame (file name): the progress from the slot; true when it was taken,
// false (nothing changed) for a missing or damaged save.
int LoadGame(lua_State* L);
// GetSaves (): 13 and a table of the slots' descriptions, "" for an empty
// slot and the text of "save_damaged" for a damaged one.
int GetSaves(lua_State* L);

}  // namespace GameFunctions
