#pragma once
// The game's script functions that launch records of the weapons system.
struct lua_State;

namespace GameFunctions {

// Shot(name, object, ox, oy, oz, dx, dy, dz): the record from a point of
// the object, along a direction in its frame, on the ground.
int Shot(lua_State* L);
// SetBonus2(x, y, name): the record at (x, y, 0).
int SetBonus2(lua_State* L);
// SetBonus(x, y, record): by the chance of mission record "record" (times
// the bonus coefficient), a bonus drawn from its shares at (x, y, 0).
// Re-seeds the random generator from the millisecond clock.
int SetBonus(lua_State* L);
// SmartBomb(): one charge of the car's super weapon, launched at the
// player; nothing without a charge or outside a level.
int SmartBomb(lua_State* L);

}  // namespace GameFunctions
