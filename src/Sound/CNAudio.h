#pragma once
#include <memory>
#include <string>

#include "core/CPPtr.h"
#include "core/CPResult.h"
#include "core/CPStringMap.h"
#include "platform/math/MathTypes.h"
#include "platform/sound/SoundTypes.h"
#include "Sound/CNSound.h"

class CNSoundCache;
namespace plat {
class SoundDevice;
class SoundListener;
class Window;
}  // namespace plat

// The audio manager: the sound device, the listener, the sound cache and the
// named sounds of Data\Sounds\Sounds.dat.
class CNAudio {
public:
    CNAudio();
    virtual ~CNAudio();
    CNAudio(const CNAudio&) = delete;
    CNAudio& operator=(const CNAudio&) = delete;

    // Sets the device up and loads the named sounds; answers 0 whatever
    // happened. Without a device the sound cache still exists, empty, and
    // hands out sounds that play nothing.
    HRESULT Init(plat::Window* window);
    void Shutdown();

    // soundName: the sound's name in Sounds.dat, for messages; empty for a
    // sound asked for by its file.
    CPPtr<CNSound> CreateSound(const std::string& fileName, bool is3D, bool forceNew,
                               const std::string& soundName = {});
    // The named sound; empty for a name Sounds.dat does not hold.
    CPPtr<CNSound> GetSound(const std::string& name);
    // Plays the named sound, from the start unless it loops and plays.
    void PlaySound(const std::string& name, bool loop);
    void StopSound(const std::string& name);

    void SetSoundPosition(CPPtr<CNSound> sound, const plat::Vec3& position, const plat::Vec3& velocity);
    void SetSoundDistances(CPPtr<CNSound> sound, float minDistance, float maxDistance);
    void SetListenerOrientation(const plat::Vec3& front, const plat::Vec3& top);
    void SetListenerPosition(const plat::Vec3& position, const plat::Vec3& velocity);

    void SetSoundVolume(float volume);
    void SetMusicVolume(float volume);

    CPStringMap<CPPtr<CNSound>>& GetNamedSounds() { return m_namedSounds; }
    CNSoundCache* GetSoundCache() const { return m_soundCache; }
    plat::SoundDevice* GetDevice() const { return m_device.get(); }

private:
    void LoadSounds();

    plat::Window* m_window = nullptr;
    std::unique_ptr<plat::SoundDevice> m_device;
    CNSoundCache* m_soundCache = nullptr;
    plat::SoundListener* m_listener = nullptr;
    plat::ListenerParams m_listenerParams;
    CPStringMap<CPPtr<CNSound>> m_namedSounds{100};
};

CNAudio* GetAudio();
