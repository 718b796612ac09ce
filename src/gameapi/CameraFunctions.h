#pragma once

struct lua_State;

// The game's script functions for the view.
namespace GameFunctions {

// SetDefaultCamera (): a narrow camera high above the origin, looking down
// with −y up the screen, for the layers from 19 on.
int SetDefaultCamera(lua_State* L);

}  // namespace GameFunctions
