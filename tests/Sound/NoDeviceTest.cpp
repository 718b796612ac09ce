#include "SoundFixture.h"

namespace {

class NoDeviceTest : public SoundFolderTest {};

// Before a device exists (and on machines without one) the cache is there
// and its sounds play nothing.
TEST_F(NoDeviceTest, TheCacheExistsAndHandsOutSilentSounds)
{
    Sound("tone.wav", MakeToneWav(440, 0.1));
    auto* audio = new CNAudio();
    ASSERT_NE(g_soundCache, nullptr);
    CPPtr<CNSound> sound = g_soundCache->GetSound("tone.wav", true, false);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->GetBuffer(), nullptr);
    EXPECT_EQ(sound->Play(0, 0), S_OK);
    EXPECT_FALSE(sound->IsPlaying());
    sound->Stop();
    sound->Rewind();
    audio->SetSoundPosition(sound, {1, 2, 3}, {0, 0, 0});
    audio->SetListenerPosition({1, 2, 3}, {0, 0, 0});
    EXPECT_FALSE(audio->GetSound("anything"));
    audio->GetNamedSounds().Clear();
    g_soundCache->StopAndClear();
    sound = nullptr;
    delete audio;
    EXPECT_EQ(g_soundCache, nullptr);
    EXPECT_EQ(GetAudio(), nullptr);
    CPManagedObject::CollectGarbage();
}

}  // namespace
