#include "core/CPSettings.h"

#include <algorithm>
#include <cstdio>

#include "core/CPLog.h"
#include "files/CPFileWriter.h"
#include "files/StringUtils.h"
#include "platform/system/FileSystem.h"

int screenWidth = 640;
int screenHeight = 480;
int screenBPP = 16;
int fullScreen = 0;
int statistic = 0;
int bboxes = 0;
int channels = 2;
int frequency = 22050;
int bitrate = 8;
float soundVolume = 0.5f;
float musicVolume = 0.5f;
float mouse = 0.0f;
float brightness = 0.5f;
int difficulty = 0;
int dxt5 = 0;
int bloom = 0;
int fsaa = 0;
int lowtex = 0;
int quality = 0;
int aniso = 0;

CPSettings* CPSettings::s_instance = nullptr;

namespace {

constexpr int kSettingCount = 20;
// Each dator is also held here until the main loop ends.
CPPtr<CPDatorBase> g_holders[kSettingCount];

}  // namespace

CPSettings::CPSettings()
{
    s_instance = this;
    RegisterSettings();
}

CPSettings::~CPSettings()
{
    ReleaseGlobals();
    m_settings.Clear();
    if (s_instance == this) s_instance = nullptr;
}

void CPSettings::Register(std::string_view key, const CPPtr<CPDatorBase>& dator)
{
    m_settings[key] = dator;
}

void CPSettings::RegisterSettings()
{
    struct IntSetting {
        const char* key;
        int* variable;
        int value;
    };
    struct FloatSetting {
        const char* key;
        float* variable;
        float value;
    };
    // In registration order; the two tables interleave as the keys do.
    const IntSetting first[] = {{"screenWidth", &screenWidth, kDefaultScreenWidth}, {"screenHeight", &screenHeight, kDefaultScreenHeight},
                                {"screenBPP", &screenBPP, 16},      {"fullScreen", &fullScreen, 0},
                                {"statistic", &statistic, 0},       {"bboxes", &bboxes, 0},
                                {"channels", &channels, 2},         {"frequency", &frequency, 22050},
                                {"bitrate", &bitrate, 8}};
    const FloatSetting middle[] = {{"soundVolume", &soundVolume, 0.5f},
                                   {"musicVolume", &musicVolume, 0.5f},
                                   {"mouse", &mouse, 0.0f},
                                   {"brightness", &brightness, 0.5f}};
    const IntSetting last[] = {{"difficulty", &difficulty, 0}, {"dxt5", &dxt5, 0}, {"bloom", &bloom, 0},
                               {"fsaa", &fsaa, 0},             {"lowtex", &lowtex, 0}, {"quality", &quality, 0},
                               {"aniso", &aniso, 0}};
    int holder = 0;
    auto add = [&](const char* key, CPDatorBase* dator) {
        g_holders[holder++] = dator;
        Register(key, g_holders[holder - 1]);
    };
    for (const IntSetting& s : first) {
        *s.variable = s.value;
        add(s.key, new CPDator<int>(s.variable));
    }
    for (const FloatSetting& s : middle) {
        *s.variable = s.value;
        add(s.key, new CPDator<float>(s.variable));
    }
    for (const IntSetting& s : last) {
        *s.variable = s.value;
        add(s.key, new CPDator<int>(s.variable));
    }
}

void CPSettings::LoadConfig(std::string_view fileName)
{
    std::FILE* file = plat::OpenFile(fileName, "rb");
    if (!file) return;  // the defaults stay
    std::string line;
    bool atEnd = false;
    while (!atEnd) {
        line.clear();
        int c;
        while ((c = std::getc(file)) != EOF && c != '\n')
            if (line.size() < kMaxLineLength) line += static_cast<char>(c);
        atEnd = c == EOF;
        ParseLine(line);
    }
    std::fclose(file);
}

void CPSettings::ParseLine(std::string_view line)
{
    if (line.empty()) return;
    int mode = 0;
    if (line[0] == '+') mode = 1;
    else if (line[0] == '-') mode = -1;
    if (mode != 0) line.remove_prefix(1);

    std::string key, value;
    const std::size_t equals = line.find('=');
    if (line.empty() || equals == std::string_view::npos) {
        key = line;
        value = std::to_string((mode + 1) / 2);
    } else {
        key = line.substr(0, equals);
        value = line.substr(equals + 1);
    }
    Trim(key);
    Trim(value);
    ApplySetting(key, value, mode);
}

void CPSettings::ApplySetting(std::string_view key, std::string_view value, int /*mode*/)
{
    CPDatorBase* dator = Find(key);
    if (!dator) return;
    if (!dator->IsList()) dator->Set(value);
}

void CPSettings::SaveConfig(std::string_view fileName)
{
    CPFileWriter writer(std::string(fileName), false);
    m_settings.ForEach([&](const std::string& key, CPPtr<CPDatorBase>& dator) {
        const std::string line = key + " = " + dator->ToString() + "\r\n";
        writer.Write(line.data(), line.size());
    });
    if (FAILED(writer.Save())) GetLog()->Write(0, "Cannot write %.*s\n", static_cast<int>(fileName.size()), fileName.data());
}

void CPSettings::FallBackFromBadScreenSize(int largestWidth, int largestHeight)
{
    auto check = [](const char* key, int& value, int fallback, int largest) {
        largest = largest > 0 ? std::min(largest, kMaxDeviceSide) : kMaxDeviceSide;
        if (value >= 1 && value <= largest) return;
        GetLog()->Write(kLogWarning, "config.cfg: %s = %d is outside 1..%d; the default %d is used\n", key, value,
                        largest, fallback);
        value = fallback;
    };
    check("screenWidth", screenWidth, kDefaultScreenWidth, largestWidth);
    check("screenHeight", screenHeight, kDefaultScreenHeight, largestHeight);
}

CPDatorBase* CPSettings::Find(std::string_view key)
{
    CPPtr<CPDatorBase>* dator = m_settings.Find(key);
    return dator ? dator->Get() : nullptr;
}

void CPSettings::ReleaseGlobals()
{
    for (CPPtr<CPDatorBase>& holder : g_holders) holder = nullptr;
}
