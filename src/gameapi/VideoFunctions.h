#pragma once

struct lua_State;

// The game's video functions: play a video of Data\Video into the "video"
// texture, stop it.
namespace GameFunctions {
int PlayVideo(lua_State* L);
int StopVideo(lua_State* L);
}  // namespace GameFunctions
