#pragma once

struct lua_State;

// The game's script functions on any game object: a push, its physics,
// its animation and its children.
namespace GameFunctions {

// Jump(object, x, y, z): the impulse (3x, 3y, 3z) on the object's rigid
// body at its position; an object without one does not move.
int Jump(lua_State* L);
// IsRigid(object): whether the object has a rigid body.
int IsRigid(lua_State* L);
// StartAnimation(object, name, count, script): plays the animation count
// times (0 for ever) at speed 1, the script told of its reports and end.
int StartAnimation(lua_State* L);
// FindObject(object, name) -> the descendant of that name, or a null
// handle. The script holds a reference to what it gets and gives it back
// with Release. The name must be a string.
int FindObject(lua_State* L);

}  // namespace GameFunctions
