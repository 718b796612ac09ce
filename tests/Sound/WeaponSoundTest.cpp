// The launch sounds of weapon objects, heard through the wave output.
#include "SoundFixture.h"

#include <cmath>

#include "game/CPSparks.h"
#include "game/CPWeaponsSystem.h"
#include "support/WaveOutput.h"

namespace {

// The fixture expects the sound files and Sounds.dat written before StartAudio, so SetUp writes
// them first.
class WeaponSoundTest : public AudioFolderTest {
protected:
    void SetUp() override
    {
        // Calls the folder setup directly, since AudioFolderTest adds no SetUp of its own.
        SoundFolderTest::SetUp();
        Sound("tone440.wav", MakeToneWav(440, 0.3));
        Sound("flat440.wav", MakeToneWav(440, 0.3));
        Sound("shot440.wav", MakeToneWav(440, 0.3));
        // Sounds.dat names one sound, beep, for tone440.wav; the weapons below load their own
        // files by name.
        WriteFile("Data/Sounds/Sounds.dat", "beep;tone440.wav\n");
        StartAudio();
    }
    CPPtr<CPSparks> Sparks(const std::string& sound)
    {
        CPPtr<CPSparks> sparks = new CPSparks("s");
        // The last parameter is the launch sound: none, a file followed by ,2d for a flat sound,
        // or a bare file for one placed in 3D.
        EXPECT_TRUE(sparks->Init(CPWeaponsSystem::SplitParameters("spark;0;0.1;1;0;0;1;" + sound)));
        return sparks;
    }
};

TEST_F(WeaponSoundTest, NoneTwoDAndPlacedSounds)
{
    CPPtr<CPSparks> silent = Sparks("none");
    EXPECT_FALSE(silent->launchSound);
    CPPtr<CPSparks> flat = Sparks("flat440.wav,2d");
    ASSERT_TRUE(flat->launchSound);
    EXPECT_TRUE(flat->is2d);
    EXPECT_FALSE(flat->launchSound->Is3D());
    CPPtr<CPSparks> placed = Sparks("shot440.wav");
    ASSERT_TRUE(placed->launchSound);
    EXPECT_FALSE(placed->is2d);
    EXPECT_TRUE(placed->launchSound->Is3D());
    // A clone shares its prototype's sound.
    CPPtr<CPWeaponObject> clone = placed->Clone();
    EXPECT_EQ(clone->launchSound.Get(), placed->launchSound.Get());

    // Launched at the listener's right (-x, the top at -y), then flat, then
    // silent: two sounds are heard, the first louder on the right, the
    // second even.
    const Vector3 right{-5, 0, 0}, up{0, 0, 1};
    // The clone plays the shared placed sound from five units to the listener's right.
    clone->Launch(&right, &up, -1, {}, nullptr, false);
    WaitWhilePlaying(*placed->launchSound);
    // The pauses after each sound ends keep the launches apart in the recording, so each forms its
    // own region.
    Sleep(0.1);
    flat->Launch(&right, &up, -1, {}, nullptr, false);
    WaitWhilePlaying(*flat->launchSound);
    Sleep(0.1);
    silent->Launch(&right, &up, -1, {}, nullptr, false);
    Sleep(0.3);

    // Every reference, the named sounds and the sound cache are let go before the audio manager is
    // deleted, so the output is closed when ReadWaveOutput reads it.
    silent = flat = placed = nullptr;
    clone = nullptr;
    audio->GetNamedSounds().Clear();
    g_soundCache->StopAndClear();
    delete audio;
    audio = nullptr;
    CPManagedObject::CollectGarbage();
    Recording r;
    ASSERT_TRUE(ReadWaveOutput(r));
    const auto regions = r.Regions();
    // Two regions, from the placed and the flat launches; the launch whose sound is none adds
    // nothing.
    ASSERT_EQ(regions.size(), 2u);
    const double firstLeft = r.Rms(0, regions[0].first, regions[0].second);
    const double firstRight = r.Rms(1, regions[0].first, regions[0].second);
    // For the placed sound, channel 1, the right, must be more than 6 dB above channel 0; the flat
    // sound must stay within 1 dB.
    EXPECT_GT(ToDecibels(firstRight / firstLeft), 6.0);
    const double secondLeft = r.Rms(0, regions[1].first, regions[1].second);
    const double secondRight = r.Rms(1, regions[1].first, regions[1].second);
    EXPECT_LT(std::fabs(ToDecibels(secondRight / secondLeft)), 1.0);
}

}  // namespace
