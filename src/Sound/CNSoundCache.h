#pragma once
#include <list>
#include <string>
#include <utility>

#include "core/CPPtr.h"
#include "Sound/CNSound.h"

namespace plat {
class SoundDevice;
}

// Hands out sounds by WAV file name, reusing a loaded one unless a fresh one
// is asked for. Owned by the audio manager; without a sound device it still
// exists and its sounds play nothing.
class CNSoundCache {
public:
    using Entry = std::pair<std::string, CPPtr<CNSound>>;

    explicit CNSoundCache(plat::SoundDevice* device);
    virtual ~CNSoundCache();
    CNSoundCache(const CNSoundCache&) = delete;
    CNSoundCache& operator=(const CNSoundCache&) = delete;

    // The sound of the file in Data\Sounds, found or new.
    CPPtr<CNSound> GetSound(const std::string& fileName, bool is3D, bool forceNew, const std::string& soundName = {});
    // The first entry of exactly that name; empty when there is none.
    CPPtr<CNSound> Find(const std::string& fileName);
    void StopAndClear();

    const std::list<Entry>& GetEntries() const { return m_entries; }

private:
    std::list<Entry> m_entries;
    plat::SoundDevice* m_device;
};

extern CNSoundCache* g_soundCache;
