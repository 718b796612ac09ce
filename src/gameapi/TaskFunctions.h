#pragma once

struct lua_State;

// The game's script functions for the frame timer and the script tasks:
// stop a script, stop, restart and clear the timer. Before the timer task
// exists the timer functions do nothing.
namespace GameFunctions {

// StopScript (script): the script ends at the kernel's next pass.
int StopScript(lua_State* L);
// ClearTimer (): the frame time restarts at 0 and the time runs at normal speed.
int ClearTimer(lua_State* L);
// IsTimerStopped (): whether StopGlobalTimer stopped the frame timer.
int IsTimerStopped(lua_State* L);
// StopGlobalTimer (): no frame time is measured until StartGlobalTimer.
int StopGlobalTimer(lua_State* L);
// StartGlobalTimer (): the frame timer runs again from a fresh base.
int StartGlobalTimer(lua_State* L);
// ClearGlobalTimer (): as ClearTimer, and the sounds play at normal speed.
int ClearGlobalTimer(lua_State* L);

}  // namespace GameFunctions
