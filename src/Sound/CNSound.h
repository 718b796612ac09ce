#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "core/CPManagedObject.h"
#include "core/CPResult.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundTypes.h"

class CNWavFile;
namespace plat {
class SoundDevice;
}

// A volume from 0 to 1 as an attenuation in hundredths of a decibel:
// (1 − v)⁴ × −7000, truncated toward zero.
int VolumeToAttenuation(float volume);

// One sound effect: a buffer holding a whole WAV file, optionally placed in
// 3D. A sound whose buffer could not be made exists and plays nothing.
class CNSound : public CPManagedObject {
public:
    // soundName: the sound's name in Sounds.dat, for messages; empty for a
    // sound made from its file alone.
    CNSound(plat::SoundDevice* device, const std::string& path, bool is3D, const std::string& soundName = {});
    ~CNSound() override;

    std::uint32_t GetObjectSize() override { return 112; }
    std::string GetTypeName() override { return "CNSound"; }

    // Priority 0; flags 0 or plat::PlayLooping.
    HRESULT Play(std::uint32_t priority, std::uint32_t flags);
    void Stop();
    void Rewind();
    bool IsPlaying();
    void ApplyVolume();

    bool Is3D() const { return m_is3D; }
    // The 3D interface of the buffer; null for a sound that is not 3D.
    plat::SoundBuffer* Get3DBuffer() const { return m_buffer3D; }
    plat::Sound3DParams& Get3DParams() { return m_3DParams; }
    plat::SoundBuffer* GetBuffer() const { return m_buffer.get(); }

    static void SetGlobalVolume(float volume);
    static void SetPlaybackRate(float rate);
    static float GetGlobalVolume() { return s_volume; }
    static float GetPlaybackRate() { return s_playbackRate; }
    // Every sound in existence whose buffer was made.
    static const std::list<CNSound*>& GetLiveSounds() { return s_liveSounds; }

private:
    HRESULT FillBuffer(plat::SoundBuffer* buffer);
    HRESULT RestoreBuffer(plat::SoundBuffer* buffer, bool* lost);

    // The file and the sound, as messages name them.
    std::string Describe() const;
    void LogSoundError(int line, int result) const;

    std::string m_path;
    std::string m_soundName;
    std::unique_ptr<plat::SoundBuffer> m_buffer;
    std::uint32_t m_dataSize = 0;
    std::unique_ptr<CNWavFile> m_waveFile;
    bool m_is3D;
    std::uint32_t m_frequency = 0;
    plat::SoundBuffer* m_buffer3D = nullptr;
    plat::Sound3DParams m_3DParams;
    bool m_live = false;
    std::list<CNSound*>::iterator m_liveNode;

    static float s_volume;
    static float s_playbackRate;
    static std::list<CNSound*> s_liveSounds;
};
