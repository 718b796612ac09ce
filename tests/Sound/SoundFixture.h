#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/CPManagedObject.h"
#include "core/CPSettings.h"
#include "Sound/CNAudio.h"
#include "Sound/CNSoundCache.h"
#include "Sound/CPMusic.h"
#include "support/SoundCapture.h"

inline double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A game folder of its own under the temporary folder, made the working
// folder: Data\Sounds holds the WAV files and Sounds.dat, Data\Music the
// tracks.
class SoundFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldDir = std::filesystem::current_path();
        m_dir = std::filesystem::path(testing::TempDir()) /
                ("vexmoor-sound-" + std::to_string(getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir / "Data" / "Sounds");
        std::filesystem::create_directories(m_dir / "Data" / "Music");
        std::filesystem::current_path(m_dir);
        channels = 2;
        frequency = 22050;
        bitrate = 8;
        soundVolume = 1.0f;
        musicVolume = 1.0f;
    }

    void TearDown() override
    {
        CPManagedObject::CollectGarbage();
        std::filesystem::current_path(m_oldDir);
        std::filesystem::remove_all(m_dir);
    }

    void Sound(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        WriteFile("Data/Sounds/" + name, bytes);
    }
    void Music(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        WriteFile("Data/Music/" + name, bytes);
    }

    std::filesystem::path m_dir;
    std::filesystem::path m_oldDir;
};

// The audio manager on the folder's sounds (written before StartAudio),
// the listener at the origin looking along +z with its top at -y, as the
// shell sets it.
class AudioFolderTest : public SoundFolderTest {
protected:
    void StartAudio()
    {
        audio = new CNAudio();
        audio->Init(nullptr);
        audio->SetListenerPosition({0, 0, 0}, {0, 0, 0});
        audio->SetListenerOrientation({0, 0, 1}, {0, -1, 0});
    }

    void TearDown() override
    {
        delete audio;
        audio = nullptr;
        CPManagedObject::CollectGarbage();
        SoundFolderTest::TearDown();
    }

    // Closes the output and reads what it played.
    Recording Finish()
    {
        audio->GetNamedSounds().Clear();
        delete audio;
        audio = nullptr;
        CPManagedObject::CollectGarbage();
        Recording r;
        EXPECT_TRUE(ReadWaveOutput(r));
        return r;
    }

    CNAudio* audio = nullptr;
};

// Waits until the sound has played out.
inline void WaitWhilePlaying(CNSound& sound)
{
    for (int i = 0; i < 1000 && sound.IsPlaying(); ++i) Sleep(0.01);
}

inline double Seconds(const Recording& r, std::pair<std::size_t, std::size_t> region)
{
    return static_cast<double>(region.second - region.first) / r.rate;
}
