/*
 * Plays, stops and names sounds and music for scripts through the audio object and the global
 * music player. Named sounds are looked up by their text argument and played from the start; with
 * no audio object or an unknown name the call returns quietly. StopSounds reaches both the named
 * sounds and every live sound.
 */
#include "gameapi/SoundFunctions.h"

#include <lua.hpp>

#include "Sound/CNAudio.h"
#include "Sound/CPMusic.h"
#include "gameapi/ScriptArgs.h"

namespace GameFunctions {

namespace {

// The sound from its start, whether or not it was still playing.
void PlayFromStart(CNSound& sound)
{
    // Only a sound that is playing is stopped and rewound first, so a repeated call restarts it
    // instead of letting it carry on.
    if (sound.IsPlaying()) {
        sound.Stop();
        sound.Rewind();
    }
    sound.Play(0, 0);
}

}  // namespace

int PlaySpecialSound3D(lua_State* L)
{
    // A non-text name raises an error here, before the audio is looked up.
    const std::string name = ArgCheckedText(L, 1);
    CNAudio* audio = GetAudio();
    CPPtr<CNSound> sound = audio ? audio->GetSound(name) : nullptr;
    if (!sound) return 0;
    const plat::Vec3 position{static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)),
                              static_cast<float>(lua_tonumber(L, 4))};
    // The position is set before playing, with the last vector zero.
    audio->SetSoundPosition(sound, position, {0, 0, 0});
    PlayFromStart(*sound);
    return 0;
}

int PlaySpecialSound(lua_State* L)
{
    const std::string name = ArgCheckedText(L, 1);
    CNAudio* audio = GetAudio();
    if (CPPtr<CNSound> sound = audio ? audio->GetSound(name) : nullptr) PlayFromStart(*sound);
    return 0;
}

int StopSounds(lua_State*)
{
    if (CNAudio* audio = GetAudio()) {
        audio->GetNamedSounds().ForEach([](const std::string&, CPPtr<CNSound>& sound) {
            if (!sound) return;
            sound->Stop();
            sound->Rewind();
        });
    }
    // The shots' and the engine's sounds too, wherever they are held.
    for (CNSound* sound : CNSound::GetLiveSounds()) sound->Stop();
    return 0;
}

int PlayMusicNoLoop(lua_State* L)
{
    if (!g_music) return 0;
    g_music->PlayMusic(ArgText(L, 1), false);
    // PlayMusic is given false for no looping and is followed by Start.
    g_music->Start();
    return 0;
}

int GetMusicName(lua_State* L)
{
    PushText(L, g_music ? g_music->GetCurrentTrack() : std::string());
    return 1;
}

}  // namespace GameFunctions
