#pragma once

struct luaL_Reg;
class CPManagedObject;
class CPLuaScript;

// The engine's script functions, registered as globals of every script
// state before the game's tables; ended by an empty row.
const luaL_Reg* GetEngineFunctionTable();

// Gives every script state made from now on the engine's functions, then the
// game's two tables.
void InstallScriptFunctions();

// The script that commands "by object" reach: a script handle is its own
// script, a game object's is the script it was given.
CPLuaScript* GetObjectScript(CPManagedObject* object);
