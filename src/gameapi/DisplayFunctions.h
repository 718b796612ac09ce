#pragma once
#include <cstdint>

struct lua_State;

// The in-game display's state kept from refresh to refresh; zero at start
// and never reset by a level's start or stop.
// Seconds since the checkpoint arrow last blinked.
extern float g_hudArrowBlinkTime;
// Seconds since the target arrows last changed phase.
extern float g_hudTargetBlinkTime;
// Whether the target arrows show in this phase.
extern bool g_hudTargetBlinkOn;
// How often the mission text went out since the last refresh without a
// checkpoint to drive to.
extern std::int32_t g_hudMissionTextSent;

// The game's script functions of the in-game display, an interface whose
// windows and texts they address by name; names the layout lacks are
// skipped. A null interface makes them do nothing (the position getters
// answer (0, 0), GetCursor "").
namespace GameFunctions {

// (interface, name): the interface's cursor of that name; the name is a
// checked text.
int SetCursor(lua_State* L);
// (interface, visible): shows or hides the window named after the engine
// of the car being driven.
int EngineState(lua_State* L);
// (interface) -> the current cursor's name.
int GetCursor(lua_State* L);
// (interface, n): "score" := n as six digits.
int UpdateScore(lua_State* L);
// (interface): "time" := the level's time left as mm:ss.
int UpdateTime(lua_State* L);
// (interface, window name) -> x, y.
int GetWindowPosition(lua_State* L);
// (interface): a level has started; the mission text goes out again at the
// next checkpoint.
int InitGameInterface(lua_State* L);
// (interface): the whole display from the level, the player and the car.
int UpdateGameInterface(lua_State* L);
// (interface, n): "score2" := n as three digits.
int UpdateScore2(lua_State* L);
// (interface, text name) -> x, y.
int GetTextPosition(lua_State* L);

}  // namespace GameFunctions
