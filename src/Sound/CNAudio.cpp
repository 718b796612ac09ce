/*
 * Owns the sound device, its 3D listener and the sound cache, and plays the named sounds listed in
 * Sounds.dat. The cache exists from construction with no device, so sounds can be asked for before
 * Init and after a failed Init. Init sets up the device, output format and listener in turn, and
 * only then loads the named sounds. Every Init failure is logged and the game goes on with silent
 * sounds.
 */
#include "Sound/CNAudio.h"

#include "core/CPLog.h"
#include "core/CPSettings.h"
#include "files/CPFileReader.h"
#include "files/CPLineReader.h"
#include "files/CPTokenizer.h"
#include "files/RecordFaults.h"
#include "files/StringUtils.h"
#include "platform/sound/SoundDevice.h"
#include "Sound/CNSoundCache.h"
#include "Sound/CPMusic.h"

namespace {

CNAudio* s_audio = nullptr;

void LogAudioError(int line, int result)
{
    LogPlatformError("Sound\\NAudio", line, plat::SoundResultName(result), plat::SoundResultDescription(result));
}

}  // namespace

CNAudio* GetAudio()
{
    return s_audio;
}

CNAudio::CNAudio()
{
    // GetAudio returns this instance from here on.
    s_audio = this;
    // Until a device exists the cache hands out sounds that play nothing,
    // so its users never meet a missing cache.
    m_soundCache = new CNSoundCache(nullptr);
}

CNAudio::~CNAudio()
{
    Shutdown();
    m_namedSounds.Clear();
    if (s_audio == this) s_audio = nullptr;
}

HRESULT CNAudio::Init(plat::Window* window)
{
    // Volumes are applied before the device is made, so they hold even if no device is opened.
    CNSound::SetGlobalVolume(soundVolume);
    if (g_music) g_music->SetVolume(musicVolume);

    m_window = window;
    int result = plat::SoundOk;
    m_device = plat::SoundDevice::Create(result);
    if (!m_device) {
        LogAudioError(__LINE__, result);
        // S_OK even on failure: the game runs without sound rather than stopping.
        return S_OK;
    }

    result = m_device->SetCooperativeLevel(window);
    if (result != plat::SoundOk) {
        LogAudioError(__LINE__, result);
        return S_OK;
    }

    // The device-less cache is replaced by one on the new device; sounds it handed out are not
    // moved.
    delete m_soundCache;
    m_soundCache = new CNSoundCache(m_device.get());

    // A format the output cannot take would leave the game without its named
    // sounds: take the nearest one it can, and say so.
    int usedChannels = channels, usedFrequency = frequency, usedBits = bitrate;
    // The requested values are changed to ones the device supports; when they differ, the settings
    // take the used values and the change is logged.
    plat::SoundDevice::NearestSupported(usedChannels, usedFrequency, usedBits);
    if (usedChannels != channels || usedFrequency != frequency || usedBits != bitrate) {
        GetLog()->Write(0, "Sound settings channels %d, frequency %d, bitrate %d cannot be used; using %d, %d, %d\n",
                        channels, frequency, bitrate, usedChannels, usedFrequency, usedBits);
        channels = usedChannels;
        frequency = usedFrequency;
        bitrate = usedBits;
    }
    result = m_device->SetPrimaryFormat(plat::MakePcmFormat(channels, frequency, bitrate));
    if (result != plat::SoundOk) {
        LogAudioError(__LINE__, result);
        return S_OK;
    }

    // The listener is asked for first; its parameters are read only if that worked.
    result = m_device->GetListener(m_listener);
    if (result == plat::SoundOk) result = m_listener->GetAllParameters(m_listenerParams);
    if (result != plat::SoundOk) {
        LogAudioError(__LINE__, result);
        return S_OK;
    }

    // Named sounds are loaded only once the device, format and listener are ready.
    LoadSounds();
    return S_OK;
}

void CNAudio::LoadSounds()
{
    const char* const fileName = "Data\\Sounds\\Sounds.dat";
    CPFileReader reader(fileName, false);
    if (FAILED(reader.Load())) {
        GetLog()->Write(kLogWarning, "%s could not be read; the game has no named sounds\n", fileName);
        return;
    }
    CPLineReader lines(reader.GetData(), reader.GetDataSize());
    RecordFaults faults(fileName);
    std::string line;
    bool any = false;
    while (lines.ReadLine(line)) {
        any = true;
        CPTokenizer tokens(line, ";", true);
        std::string name, wavName, flag, extra;
        tokens.NextToken(name);
        tokens.NextToken(wavName);
        tokens.NextToken(flag);
        // The flag is compared without regard to case, so "3D" and "3d" both make a 3D sound.
        const bool is3D = ToLowerCopy(flag) == "3d";
        // A line counts as well formed only with a WAV name, a flag of "3d" or none, and no fourth
        // field.
        faults.Add(!wavName.empty() && (is3D || flag.empty()) && !tokens.NextToken(extra), line);
        // A line that names no WAV file has no sound to make.
        if (wavName.empty()) continue;
        // "door;door.wav;3d" files a 3D sound under "door"; a repeated name replaces the earlier
        // sound.
        m_namedSounds[name] = CreateSound(wavName, is3D, true, name);
    }
    // An empty file gets its own message instead of a fault report.
    if (!any) LogNoRecords(fileName);
    else faults.Report();
}

void CNAudio::Shutdown()
{
    // The listener goes first, then the cache, and the device last, since both are made from it.
    m_listener = nullptr;
    delete m_soundCache;
    m_soundCache = nullptr;
    m_device.reset();
}

CPPtr<CNSound> CNAudio::CreateSound(const std::string& fileName, bool is3D, bool forceNew,
                                    const std::string& soundName)
{
    // After Shutdown there is no cache, so an empty sound is returned.
    if (!m_soundCache) return {};
    return m_soundCache->GetSound(fileName, is3D, forceNew, soundName);
}

CPPtr<CNSound> CNAudio::GetSound(const std::string& name)
{
    // An unknown name gives an empty sound, which the callers below check for.
    return m_namedSounds[name];
}

void CNAudio::PlaySound(const std::string& name, bool loop)
{
    CPPtr<CNSound> sound = GetSound(name);
    if (!sound) return;
    // A one-shot request on a playing sound restarts it from the beginning; a looping request
    // plays it on as it is.
    if (sound->IsPlaying() && !loop) {
        sound->Stop();
        sound->Rewind();
    }
    sound->Play(0, loop ? plat::PlayLooping : 0);
}

void CNAudio::StopSound(const std::string& name)
{
    CPPtr<CNSound> sound = GetSound(name);
    if (!sound) return;
    sound->Stop();
    sound->Rewind();
}

void CNAudio::SetSoundPosition(CPPtr<CNSound> sound, const plat::Vec3& position, const plat::Vec3& velocity)
{
    if (!sound || !sound->Get3DBuffer()) return;
    plat::Sound3DParams& params = sound->Get3DParams();
    // All parameters are read first so that only position and velocity change.
    sound->Get3DBuffer()->GetAllParameters(params);
    params.position = position;
    params.velocity = velocity;
    sound->Get3DBuffer()->SetAllParameters(params);
}

void CNAudio::SetSoundDistances(CPPtr<CNSound> sound, float minDistance, float maxDistance)
{
    if (!sound || !sound->Get3DBuffer()) return;
    plat::Sound3DParams& params = sound->Get3DParams();
    // As with position, the other 3D parameters keep their current values.
    sound->Get3DBuffer()->GetAllParameters(params);
    params.minDistance = minDistance;
    params.maxDistance = maxDistance;
    sound->Get3DBuffer()->SetAllParameters(params);
}

void CNAudio::SetListenerOrientation(const plat::Vec3& front, const plat::Vec3& top)
{
    if (!m_listener) return;
    // The listener's parameters are read back before the change so that only the front and top
    // vectors change.
    m_listener->GetAllParameters(m_listenerParams);
    m_listenerParams.front = front;
    m_listenerParams.top = top;
    m_listener->SetAllParameters(m_listenerParams);
}

void CNAudio::SetListenerPosition(const plat::Vec3& position, const plat::Vec3& velocity)
{
    if (!m_listener) return;
    // Position and velocity are set the same way, keeping the orientation.
    m_listener->GetAllParameters(m_listenerParams);
    m_listenerParams.position = position;
    m_listenerParams.velocity = velocity;
    m_listener->SetAllParameters(m_listenerParams);
}

void CNAudio::SetSoundVolume(float volume)
{
    soundVolume = volume;
    // The setting and every sound follow the new volume at once.
    CNSound::SetGlobalVolume(volume);
}

void CNAudio::SetMusicVolume(float volume)
{
    musicVolume = volume;
    // The setting changes even while no music object exists.
    if (g_music) g_music->SetVolume(volume);
}
