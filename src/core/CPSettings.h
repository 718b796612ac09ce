#pragma once
#include <string>
#include <string_view>

#include "core/CPDator.h"
#include "core/CPPtr.h"
#include "core/CPStringMap.h"

// The twenty settings, read by the parts directly; config.cfg holds them
// under these same names.
extern int screenWidth;
extern int screenHeight;
extern int screenBPP;
extern int fullScreen;
extern int statistic;
extern int bboxes;
extern int channels;
extern int frequency;
extern int bitrate;
extern float soundVolume;
extern float musicVolume;
extern float mouse;
extern float brightness;
extern int difficulty;
extern int dxt5;
extern int bloom;
extern int fsaa;
extern int lowtex;
extern int quality;
extern int aniso;

// The settings store: binds each setting to its key, reads config.cfg
// before the window opens and writes it back at exit. Created first among
// the singletons, so the defaults are in place before anything reads them.
class CPSettings {
public:
    CPSettings();
    virtual ~CPSettings();
    CPSettings(const CPSettings&) = delete;
    CPSettings& operator=(const CPSettings&) = delete;

    void Register(std::string_view key, const CPPtr<CPDatorBase>& dator);
    // The twenty keys at their defaults.
    void RegisterSettings();

    // Reads the file if it opens (never from the archives); unknown keys
    // are ignored.
    void LoadConfig(std::string_view fileName);
    // "key = value", "+key" (1), "-key" (0) or a bare key (0).
    void ParseLine(std::string_view line);
    void ApplySetting(std::string_view key, std::string_view value, int mode);
    // "key = value\r\n" for every setting, in the map's order.
    void SaveConfig(std::string_view fileName);

    // A setting outside its range falls back to its default, logged with
    // the file and the key: a value no part can take (a volume of 100, a
    // negative switch) must neither reach them nor be written back.
    // LoadConfig ends with it.
    void FallBackFromOutOfRange(std::string_view fileName);

    // A window size outside 1 up to the largest the displays show (0: not
    // known) and the device takes falls back to the default, logged with
    // its key, before the window opens: one bad line must not keep the game
    // from starting ever again, nor be written back.
    void FallBackFromBadScreenSize(int largestWidth, int largestHeight);

    CPDatorBase* Find(std::string_view key);

    // The range a setting keeps to, for those that change it while the game
    // runs; false for a key that is no setting.
    static bool GetRange(std::string_view key, double& low, double& high);

    // Drops the twenty global holders; the map keeps the dators alive.
    static void ReleaseGlobals();

    static CPSettings* Get() { return s_instance; }

    // The window size a new player gets, and the one a bad size falls back to.
    static constexpr int kDefaultScreenWidth = 640;
    static constexpr int kDefaultScreenHeight = 480;
    // The largest back buffer side the device is asked for.
    static constexpr int kMaxDeviceSide = 8192;

    // Longer lines are cut there; the rest of such a line is skipped.
    static constexpr std::size_t kMaxLineLength = 1023;

private:
    CPStringMap<CPPtr<CPDatorBase>> m_settings{100};

    static CPSettings* s_instance;
};
