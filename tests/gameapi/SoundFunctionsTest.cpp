#include "Sound/SoundFixture.h"

#include <string>
#include <vector>

#include "game/CPPlayer.h"
#include "gameapi/LevelFunctions.h"
#include "gameapi/SoundFunctions.h"
#include "script/ScriptHandles.h"
#include "support/LuaCall.h"
#include "support/WaveOutput.h"

namespace {

using namespace GameFunctions;

const std::vector<double> kSteps = {300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200};

// The named sounds of a Sounds.dat, played through the script functions
// and heard in the sound library's wave output.
class SoundFunctionsTest : public AudioFolderTest {
protected:
    void SetUp() override
    {
        SoundFolderTest::SetUp();
        Sound("steps.wav", MakeStepsWav(kSteps, 0.2));
        Sound("tone440.wav", MakeToneWav(440, 0.4));
        WriteFile("Data/Sounds/Sounds.dat", "steps;steps.wav\nnear;tone440.wav;3d\n");
        StartAudio();
    }

    LuaCall lua;
};

TEST_F(SoundFunctionsTest, PlaySpecialSoundRestartsASoundStillPlaying)
{
    CPPtr<CNSound> steps = audio->GetSound("steps");
    ASSERT_TRUE(steps);
    const auto start = std::chrono::steady_clock::now();
    lua.Call(PlaySpecialSound, "'steps'");
    Sleep(0.5);
    lua.Call(PlaySpecialSound, "'steps'");
    const double played = Since(start);
    EXPECT_TRUE(steps->IsPlaying());
    WaitWhilePlaying(*steps);
    steps = nullptr;
    Recording r = Finish();
    auto regions = r.Regions();
    ASSERT_EQ(regions.size(), 1u);
    // The first half second, then the whole sound from its first step.
    EXPECT_NEAR(Seconds(r, regions[0]), played + 2.0, 0.12);
    const std::size_t restart = regions[0].first + r.At(played);
    EXPECT_NEAR(r.Frequency(restart + r.At(0.03), restart + r.At(0.15)), kSteps.front(), 6.0);
    EXPECT_NEAR(r.Frequency(regions[0].second - r.At(0.15), regions[0].second), kSteps.back(), 12.0);
}

TEST_F(SoundFunctionsTest, PlaySpecialSound3DPlacesTheSound)
{
    // The listener's right is -x (it looks along +z, its top at -y).
    for (const char* args : {"'near', -5, 0, 0", "'near', 5, 0, 0"}) {
        lua.Call(PlaySpecialSound3D, args);
        CPPtr<CNSound> near = audio->GetSound("near");
        WaitWhilePlaying(*near);
        Sleep(0.1);
    }
    Recording r = Finish();
    auto regions = r.Regions();
    ASSERT_EQ(regions.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const double left = r.Rms(0, regions[i].first, regions[i].second);
        const double right = r.Rms(1, regions[i].first, regions[i].second);
        EXPECT_GT(ToDecibels(i == 0 ? right / left : left / right), 6.0) << "sound " << i;
    }
}

TEST_F(SoundFunctionsTest, UnknownNamesPlayNothingAndNamesAreChecked)
{
    for (const char* name : {"'missing'", "7", "''"}) {
        EXPECT_EQ(lua.Call(PlaySpecialSound, name), Values{}) << name;
        EXPECT_EQ(lua.Call(PlaySpecialSound3D, std::string(name) + ", 1, 2, 3"), Values{}) << name;
    }
    // Unknown names are remembered empty; stopping everything passes them by.
    EXPECT_EQ(lua.Call(StopSounds), Values{});
    for (const char* name : {"{}", "nil", "true"}) {
        EXPECT_NE(lua.Call(PlaySpecialSound, name)[0].find("string expected"), std::string::npos) << name;
        EXPECT_NE(lua.Call(PlaySpecialSound3D, name)[0].find("string expected"), std::string::npos) << name;
    }
    EXPECT_NE(lua.Call(PlaySpecialSound)[0].find("string expected"), std::string::npos);
    Recording r = Finish();
    EXPECT_TRUE(r.Regions().empty());
}

TEST_F(SoundFunctionsTest, StopSoundsStopsNamedAndLiveSounds)
{
    CPPtr<CNSound> steps = audio->GetSound("steps");
    CPPtr<CNSound> other = audio->CreateSound("tone440.wav", false, true);  // held elsewhere
    lua.Call(PlaySpecialSound, "'steps'");
    other->Play(0, plat::PlayLooping);
    Sleep(0.3);
    ASSERT_TRUE(steps->IsPlaying() && other->IsPlaying());
    lua.Call(StopSounds);
    EXPECT_FALSE(steps->IsPlaying());
    EXPECT_FALSE(other->IsPlaying());
    Sleep(0.2);
    // Rewound: played again, the named sound starts at its first step.
    steps->Play(0, 0);
    WaitWhilePlaying(*steps);
    steps = nullptr;
    other = nullptr;
    Recording r = Finish();
    auto regions = r.Regions();
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_NEAR(Seconds(r, regions[1]), 2.0, 0.06);
    EXPECT_NEAR(r.Frequency(regions[1].first + r.At(0.03), regions[1].first + r.At(0.15)), kSteps.front(), 6.0);
}

// The car's engine sound stops when the car sets off or comes to rest;
// setting off also tells the car to start it again.
TEST_F(SoundFunctionsTest, SetCarParamsStopsAndRestartsTheEngineSound)
{
    CPPtr<CPPlayer> car = new CPPlayer();
    car->engineSound = audio->GetSound("steps");
    ASSERT_TRUE(car->engineSound);
    PushHandle(lua.State(), car.Get());
    lua_setglobal(lua.State(), "car");
    EXPECT_EQ(lua.Call(SetCarParams, "nil, 1, 1"), Values{});

    struct Step {
        const char* args;
        float throttle, steering;
        bool playing, restart;  // afterwards
    };
    const Step steps[] = {
        {"car, 0.5, -0.25", 0.5f, -0.25f, false, true},  // sets off
        {"car, '0.75', 0", 0.75f, 0, true, false},        // faster: plays on
        {"car, -0.5, 0.5", -0.5f, 0.5f, true, false},     // backward, still moving
        {"car, 0, 0", 0, 0, false, false},                // comes to rest
        {"car, 0, 1", 0, 1, true, false},                 // turning on the spot
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.args);
        car->engineSoundRestart = false;
        car->engineSound->Play(0, plat::PlayLooping);
        ASSERT_EQ(lua.Call(SetCarParams, s.args), Values{});
        EXPECT_FLOAT_EQ(car->throttle, s.throttle);
        EXPECT_FLOAT_EQ(car->steering, s.steering);
        EXPECT_EQ(car->engineSound->IsPlaying(), s.playing);
        EXPECT_EQ(car->engineSoundRestart, s.restart);
    }
    car->engineSound->Stop();
    lua_pushnil(lua.State());
    lua_setglobal(lua.State(), "car");
    car = nullptr;
    CPManagedObject::CollectGarbage();
}

}  // namespace
