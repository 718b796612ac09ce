#pragma once

struct lua_State;

// The game's script functions for the controls: the input task's action
// events, key assignment and the key bindings.
namespace GameFunctions {

// SetActions (enabled): action events on or off; the frame time restarts at 0.
int SetActions(lua_State* L);
// SetAssignKey (): the next key, left or right button or wheel step is
// reported as key_assign.
int SetAssignKey(lua_State* L);
// SetAction (text, key name): the key goes to the action of that text.
int SetAction(lua_State* L);
// GetActionNames (): the number of actions and two tables in binding order:
// the key each is bound to and its assignment name, as a menu shows them;
// then a third, the actions' own names (the keys menu knows "menu" by it).
int GetActionNames(lua_State* L);
// SaveActions (): writes Actions.cfg and reads it back.
int SaveActions(lua_State* L);
// GetCursorPosition (): where the cursor stands, in fractions of the screen
// from its top left, as "mouse_move" gives it; nothing without an input
// task. The car aims with it before the mouse first moves in a level.
int GetCursorPosition(lua_State* L);

}  // namespace GameFunctions
