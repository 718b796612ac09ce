#pragma once

struct lua_State;
class CPRender;

// The game's script functions for the view.
namespace GameFunctions {

// SetDefaultCamera (): a narrow camera high above the origin, looking down
// with −y up the screen, for the layers from 19 on.
int SetDefaultCamera(lua_State* L);

// The same camera given to render's layer 19, for code that draws the menu
// scene without a script.
void SetDefaultCamera(CPRender& render);

}  // namespace GameFunctions
