#pragma once

struct luaL_Reg;

// The game's two tables of script functions, registered in every script
// state after the engine's own, each ended by an empty row. Functions join
// them in their fixed order as the game's subsystems provide them.
const luaL_Reg* GetGameFunctionTableA();
const luaL_Reg* GetGameFunctionTableB();
