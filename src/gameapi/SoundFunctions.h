#pragma once

struct lua_State;

// The game's script functions for sounds and music: the named sounds of
// Sounds.dat played once (restarted when still playing), all sounds
// stopped, a track played once, the current track's name.
namespace GameFunctions {

// PlaySpecialSound3D (name, x, y, z): the named sound from that point.
int PlaySpecialSound3D(lua_State* L);
// PlaySpecialSound (name): the named sound where it stands.
int PlaySpecialSound(lua_State* L);
// StopSounds (): every named sound stopped and rewound, then every sound.
int StopSounds(lua_State* L);
// PlayMusicNoLoop (name): the track of Data\Music once, without looping.
int PlayMusicNoLoop(lua_State* L);
// GetMusicName (): the current track's name.
int GetMusicName(lua_State* L);

}  // namespace GameFunctions
