/*
 * Keeps a list of file-name and sound pairs, searched from the front. A request with forceNew
 * appends a new sound behind the old one, so Find keeps returning the first entry. The cache
 * publishes itself in g_soundCache and clears that pointer only while it still points here.
 */
#include "Sound/CNSoundCache.h"

#include "Sound/CNAudio.h"

CNSoundCache* g_soundCache = nullptr;

CNSoundCache::CNSoundCache(plat::SoundDevice* device) : m_device(device)
{
    g_soundCache = this;
}

CNSoundCache::~CNSoundCache()
{
    m_entries.clear();
    if (g_soundCache == this) g_soundCache = nullptr;
}

CPPtr<CNSound> CNSoundCache::GetSound(const std::string& fileName, bool is3D, bool forceNew,
                                      const std::string& soundName)
{
    CPPtr<CNSound> sound = Find(fileName);
    if (sound && !forceNew) return sound;
    // The name is looked up as given, but the sound is loaded from Data\Sounds.
    sound = new CNSound(m_device, "Data\\Sounds\\" + fileName, is3D, soundName);
    m_entries.emplace_back(fileName, sound);
    // Each new 3D sound gets minimum and maximum distances of 40 and 50 from the audio manager.
    if (is3D && GetAudio()) GetAudio()->SetSoundDistances(sound, 40.0f, 50.0f);
    return sound;
}

CPPtr<CNSound> CNSoundCache::Find(const std::string& fileName)
{
    for (Entry& entry : m_entries)
        if (entry.first == fileName) return entry.second;
    return {};
}

void CNSoundCache::StopAndClear()
{
    for (Entry& entry : m_entries) entry.second->Stop();
    m_entries.clear();
}
