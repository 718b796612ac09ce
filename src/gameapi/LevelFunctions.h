#pragma once
#include <lua.hpp>

namespace GameFunctions {

// Loads the named level in place of any level there is; true when its file
// was read.
int InitLevel(lua_State* L);
int DeleteLevel(lua_State* L);
// x, y, z, dx, dy, dz -> free, vx, vy, vz: whether the segment meets
// nothing, and the segment itself when free, else its unit direction.
int CrossPlayerRay(lua_State* L);

}  // namespace GameFunctions
