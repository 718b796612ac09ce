#pragma once

struct lua_State;

// The game's script functions for the settings an options menu changes:
// sound and music volume, mouse speed, brightness and bloom. They are written to
// config.cfg at exit; a number that is not finite changes nothing, one
// beyond the setting's range (that of config.cfg) takes its nearest end.
namespace GameFunctions {

int GetSoundVolume(lua_State* L);
// SetSoundVolume (v): 0 to 1; the live sounds follow.
int SetSoundVolume(lua_State* L);
int GetMusicVolume(lua_State* L);
// SetMusicVolume (v): 0 to 1; the music follows.
int SetMusicVolume(lua_State* L);
int GetMouse(lua_State* L);
// SetMouse (v): the mouse speed, -0.9 to 9, added to 1 as the cursor's factor.
int SetMouse(lua_State* L);
int GetBrightness(lua_State* L);
// SetBrightness (v): 0.05 to 1; below 0.05 it is raised to 0.05.
int SetBrightness(lua_State* L);
// GetBloom: true while the setting bloom is on; with SetBloom, the
// options' switch for the glow.
int GetBloom(lua_State* L);
// SetBloom (on): true, or a number other than 0, switches it on, anything
// else off; the renderer follows at once.
int SetBloom(lua_State* L);

}  // namespace GameFunctions
