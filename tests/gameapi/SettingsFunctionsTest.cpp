/*
 * Tests the script functions that set and read sound volume, music volume, mouse, brightness and
 * bloom. Each test has a CPSettings at its defaults in a scratch directory and calls the functions
 * through LuaCall. The first test also creates a CNAudio so that volume changes reach live sounds,
 * and TearDown deletes it and collects managed objects. The second test checks the values as
 * SaveConfig writes them to config.cfg.
 */
#include <gtest/gtest.h>

#include <string>

#include "Sound/CNAudio.h"
#include "Sound/CNSound.h"
#include "core/CPManagedObject.h"
#include "core/CPSettings.h"
#include "gameapi/SettingsFunctions.h"
#include "support/LuaCall.h"
#include "support/ScratchDir.h"

namespace {

using namespace GameFunctions;

class SettingsFunctionsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Deleting a null pointer does nothing, so this is harmless in the test that makes no
        // audio.
        delete audio;
        CPManagedObject::CollectGarbage();
    }

    ScratchDir dir;
    CPSettings settings;  // the twenty settings at their defaults
    CNAudio* audio = nullptr;
    LuaCall lua;
};

TEST_F(SettingsFunctionsTest, EachSettingKeepsWhatItMayHold)
{
    audio = new CNAudio();
    audio->Init(nullptr);
    struct Case {
        lua_CFunction set, get;
        const char* arg;
        const char* want;
    };
    // Expected values are Lua's rendering of the stored float, so 0.3 reads back as
    // 0.30000001192093.
    const Case cases[] = {
        {SetSoundVolume, GetSoundVolume, "0.3", "0.30000001192093"},
        {SetSoundVolume, GetSoundVolume, "'0.75'", "0.75"},  // a text that reads as a number
        {SetSoundVolume, GetSoundVolume, "1.5", "1"},        // beyond: the nearest end
        {SetSoundVolume, GetSoundVolume, "100", "1"},        // a player writing per cent
        {SetSoundVolume, GetSoundVolume, "-1", "0"},
        {SetSoundVolume, GetSoundVolume, "0/0", "0.25"},     // not finite: unchanged
        {SetSoundVolume, GetSoundVolume, "1/0", "0.25"},
        {SetSoundVolume, GetSoundVolume, "-1/0", "0.25"},
        {SetSoundVolume, GetSoundVolume, "1e39", "0.25"},    // beyond what the setting holds
        {SetMusicVolume, GetMusicVolume, "0.5", "0.5"},
        {SetMusicVolume, GetMusicVolume, "2", "1"},
        {SetMusicVolume, GetMusicVolume, "-1e30", "0"},
        {SetMusicVolume, GetMusicVolume, "0/0", "0.25"},
        {SetMouse, GetMouse, "0.5", "0.5"},
        {SetMouse, GetMouse, "-0.5", "-0.5"},
        {SetMouse, GetMouse, "20", "9"},  // config.cfg's range: -0.9 to 9
        {SetMouse, GetMouse, "-5", "-0.89999997615814"},
        {SetMouse, GetMouse, "0/0", "0.25"},
        {SetMouse, GetMouse, "1/0", "0.25"},
        {SetBrightness, GetBrightness, "0", "0.050000000745058"},  // raised to 0.05
        {SetBrightness, GetBrightness, "0.04", "0.050000000745058"},
        {SetBrightness, GetBrightness, "-5", "0.050000000745058"},
        {SetBrightness, GetBrightness, "nil", "0.050000000745058"},  // no number reads as 0
        {SetBrightness, GetBrightness, "0.5", "0.5"},
        {SetBrightness, GetBrightness, "3", "1"},
        {SetBrightness, GetBrightness, "0/0", "0.25"},
        {SetBrightness, GetBrightness, "-1/0", "0.25"},
    };
    for (const Case& c : cases) {
        // Each case starts from 0.25, so a refused argument shows up as 0.25.
        lua.Call(c.set, "0.25");
        // Setters return no values, whatever their argument.
        EXPECT_EQ(lua.Call(c.set, c.arg), Values{}) << c.arg;
        EXPECT_EQ(lua.Call(c.get), Values{c.want}) << c.arg;
    }
    // Bloom: a switch, on for true or a number other than 0.
    const Case switches[] = {
        {SetBloom, GetBloom, "true", "true"}, {SetBloom, GetBloom, "false", "false"},
        {SetBloom, GetBloom, "1", "true"},    {SetBloom, GetBloom, "0", "false"},
        {SetBloom, GetBloom, "-2", "true"},   {SetBloom, GetBloom, "nil", "false"},
        {SetBloom, GetBloom, "'1'", "true"},  // a text that reads as a number
    };
    for (const Case& c : switches) {
        // Preset to the opposite state, so each case must change the switch: false before "true"
        // and true before everything else.
        lua.Call(c.set, c.arg == std::string("true") ? "false" : "true");
        EXPECT_EQ(lua.Call(c.set, c.arg), Values{}) << c.arg;
        EXPECT_EQ(lua.Call(c.get), Values{c.want}) << c.arg;
        // The global bloom mirrors the setting as 1 or 0.
        EXPECT_EQ(bloom, c.want == std::string("true") ? 1 : 0) << c.arg;
    }
    // The live sounds take the sound volume.
    lua.Call(SetSoundVolume, "0.4");
    EXPECT_FLOAT_EQ(CNSound::GetGlobalVolume(), 0.4f);
    lua.Call(SetSoundVolume, "0/0");
    // A non-finite volume is refused, so the live sounds keep 0.4.
    EXPECT_FLOAT_EQ(CNSound::GetGlobalVolume(), 0.4f);
}

TEST_F(SettingsFunctionsTest, WhatTheScriptsSetIsWhatConfigCfgHolds)
{
    lua.Call(SetSoundVolume, "0.2");
    lua.Call(SetMusicVolume, "0.6");
    lua.Call(SetMouse, "0.7");
    // 0 is raised to 0.05, which is what config.cfg must then hold.
    lua.Call(SetBrightness, "0");
    lua.Call(SetBloom, "true");
    settings.SaveConfig("config.cfg");
    const std::string config = dir.Read("config.cfg");
    // Each setting is written as "name = value" and ends with CRLF.
    for (const char* line : {"soundVolume = 0.2\r\n", "musicVolume = 0.6\r\n", "mouse = 0.7\r\n",
                             "brightness = 0.05\r\n", "bloom = 1\r\n"})
        EXPECT_NE(config.find(line), std::string::npos) << line << config;
}

}  // namespace
