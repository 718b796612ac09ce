#pragma once
// The game's script functions that launch records of the weapons system.
struct lua_State;

namespace GameFunctions {

// Shot(name, object, ox, oy, oz, dx, dy, dz): the record from a point of
// the object, along a direction in its frame, on the ground.
int Shot(lua_State* L);
// SetBonus2(x, y, name): the record at (x, y, 0).
int SetBonus2(lua_State* L);

}  // namespace GameFunctions
