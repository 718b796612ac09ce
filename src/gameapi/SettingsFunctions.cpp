#include "gameapi/SettingsFunctions.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>

#include "Render/CPRender.h"
#include "Sound/CNAudio.h"
#include "core/CPSettings.h"

namespace GameFunctions {

namespace {

// The argument as a setting's value; false for a number that is not finite.
bool ArgSetting(lua_State* L, int index, float& value)
{
    const double number = static_cast<double>(lua_tonumber(L, index));
    if (!std::isfinite(number)) return false;
    value = static_cast<float>(number);
    return std::isfinite(value);  // beyond the float range
}

// Within the setting's own range, the one config.cfg is read with: a volume
// beyond 0 to 1 has no attenuation to stand for, and nothing the scripts set
// may be refused at the next start.
float KeepInRange(const char* key, float value)
{
    double low = 0, high = 0;
    if (!CPSettings::GetRange(key, low, high)) return value;
    return static_cast<float>(std::clamp(static_cast<double>(value), low, high));
}

}  // namespace

int GetSoundVolume(lua_State* L)
{
    lua_pushnumber(L, soundVolume);
    return 1;
}

int SetSoundVolume(lua_State* L)
{
    float volume;
    if (!ArgSetting(L, 1, volume)) return 0;
    soundVolume = KeepInRange("soundVolume", volume);
    if (CNAudio* audio = GetAudio()) audio->SetSoundVolume(soundVolume);
    return 0;
}

int GetMusicVolume(lua_State* L)
{
    lua_pushnumber(L, musicVolume);
    return 1;
}

int SetMusicVolume(lua_State* L)
{
    float volume;
    if (!ArgSetting(L, 1, volume)) return 0;
    musicVolume = KeepInRange("musicVolume", volume);
    if (CNAudio* audio = GetAudio()) audio->SetMusicVolume(musicVolume);
    return 0;
}

int GetMouse(lua_State* L)
{
    lua_pushnumber(L, mouse);
    return 1;
}

int SetMouse(lua_State* L)
{
    float value;
    if (ArgSetting(L, 1, value)) mouse = KeepInRange("mouse", value);
    return 0;
}

int GetBrightness(lua_State* L)
{
    lua_pushnumber(L, brightness);
    return 1;
}

int SetBrightness(lua_State* L)
{
    float value;
    if (!ArgSetting(L, 1, value)) return 0;
    brightness = KeepInRange("brightness", std::max(value, 0.05f));
    if (g_render) g_render->SetBrightness(brightness);
    return 0;
}

int GetBloom(lua_State* L)
{
    lua_pushboolean(L, bloom != 0);
    return 1;
}

int SetBloom(lua_State* L)
{
    const bool on = lua_isboolean(L, 1) ? lua_toboolean(L, 1) != 0 : lua_tonumber(L, 1) != 0;
    bloom = on ? 1 : 0;
    if (g_render) g_render->SetBloom(on);
    return 0;
}

}  // namespace GameFunctions
