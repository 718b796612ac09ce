/*
 * Defines the twenty setting globals and a table giving each its key, default and inclusive
 * bounds. RegisterSettings writes every default from the table, overriding the initialisers, and
 * binds a dator to each key. LoadConfig feeds each line through ParseLine and ApplySetting, then
 * sends values outside their bounds back to their defaults. SaveConfig walks the map to write the
 * file. Each dator is referenced twice, by g_holders and by the map, so ReleaseGlobals and the
 * map's Clear each drop one reference.
 */
#include "core/CPSettings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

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

// A setting, its default and the values it may take, bounds included. The
// window size's upper bound is also the largest the display shows
// (FallBackFromBadScreenSize).
struct SettingRow {
    const char* key;
    int* intValue;  // one of the two
    float* floatValue;
    // The default as a double, so one column serves int and float rows; RegisterSettings and
    // FallBackFromOutOfRange cast it back to the row's type.
    double value;
    // Compared after conversion to 64-bit integers for int rows; with high at the int maximum, as
    // for quality and aniso, every non-negative int passes.
    double low, high;
};

// In registration order.
const SettingRow kSettings[] = {
    {"screenWidth", &screenWidth, nullptr, CPSettings::kDefaultScreenWidth, 1, CPSettings::kMaxDeviceSide},
    {"screenHeight", &screenHeight, nullptr, CPSettings::kDefaultScreenHeight, 1, CPSettings::kMaxDeviceSide},
    // 16 picks the 16-bit formats, anything else the 32-bit ones.
    {"screenBPP", &screenBPP, nullptr, 16, 16, 32},
    {"fullScreen", &fullScreen, nullptr, 0, 0, 1},
    {"statistic", &statistic, nullptr, 0, 0, 1},
    {"bboxes", &bboxes, nullptr, 0, 0, 1},
    // The sound output takes the nearest format it offers within these.
    {"channels", &channels, nullptr, 2, 1, 8},
    {"frequency", &frequency, nullptr, 22050, 8000, 192000},
    {"bitrate", &bitrate, nullptr, 8, 8, 16},
    // Volumes are fractions of the full level: 100 is no per cent here.
    {"soundVolume", nullptr, &soundVolume, 0.5, 0, 1},
    {"musicVolume", nullptr, &musicVolume, 0.5, 0, 1},
    // The cursor moves (mouse + 1) pixels per count: from a tenth to ten.
    {"mouse", nullptr, &mouse, 0, -0.9, 9},
    {"brightness", nullptr, &brightness, 0.5, 0, 1},
    {"difficulty", &difficulty, nullptr, 0, 0, 1},
    {"dxt5", &dxt5, nullptr, 0, 0, 1},
    {"bloom", &bloom, nullptr, 0, 0, 1},
    {"fsaa", &fsaa, nullptr, 0, 0, 1},
    {"lowtex", &lowtex, nullptr, 0, 0, 1},
    // No upper bound: the renderer lowers both to what the device offers
    // (and writes the lowered anisotropy back).
    {"quality", &quality, nullptr, 0, 0, std::numeric_limits<int>::max()},
    {"aniso", &aniso, nullptr, 0, 0, std::numeric_limits<int>::max()},
};

// An integer setting is compared as an integer: through a float, 2147483646
// would round to 2147483648 and fall outside 0..2147483647.
bool InRange(const SettingRow& row)
{
    if (row.intValue) {
        const std::int64_t value = *row.intValue;
        return value >= static_cast<std::int64_t>(row.low) && value <= static_cast<std::int64_t>(row.high);
    }
    const double value = *row.floatValue;
    return value >= row.low && value <= row.high;  // NaN fails both
}

constexpr int kSettingCount = sizeof kSettings / sizeof kSettings[0];
// Adding or removing a row fails this check, keeping the table in step with the twenty globals the
// header declares.
static_assert(kSettingCount == 20);
// Each dator is also held here until the main loop ends.
CPPtr<CPDatorBase> g_holders[kSettingCount];

}  // namespace

CPSettings::CPSettings()
{
    // Set before registering, so Get works from here on; a second instance replaces the pointer.
    s_instance = this;
    RegisterSettings();
}

CPSettings::~CPSettings()
{
    // The holders are released first, so the map's Clear drops the last reference to each dator.
    ReleaseGlobals();
    m_settings.Clear();
    // Left alone when a later instance has already replaced the pointer.
    if (s_instance == this) s_instance = nullptr;
}

void CPSettings::Register(std::string_view key, const CPPtr<CPDatorBase>& dator)
{
    // A repeated key replaces the earlier dator, and the map takes its own reference.
    m_settings[key] = dator;
}

bool CPSettings::GetRange(std::string_view key, double& low, double& high)
{
    // A search of the table rather than the map, so it works before any instance exists and knows
    // only the twenty table keys.
    for (const SettingRow& row : kSettings) {
        if (key != row.key) continue;
        low = row.low;
        high = row.high;
        return true;
    }
    return false;
}

void CPSettings::RegisterSettings()
{
    int holder = 0;
    for (const SettingRow& row : kSettings) {
        CPDatorBase* dator;
        if (row.intValue) {
            *row.intValue = static_cast<int>(row.value);
            dator = new CPDator<int>(row.intValue);
        } else {
            *row.floatValue = static_cast<float>(row.value);
            dator = new CPDator<float>(row.floatValue);
        }
        // The holder takes the first reference and the map a second one, so the dator outlives
        // either alone.
        g_holders[holder] = dator;
        Register(row.key, g_holders[holder++]);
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
        // Bytes past kMaxLineLength are still read, then dropped, so the next line starts after
        // the newline.
        while ((c = std::getc(file)) != EOF && c != '\n')
            if (line.size() < kMaxLineLength) line += static_cast<char>(c);
        // A last line without a newline is still parsed; the empty string after a trailing newline
        // is ignored by ParseLine.
        atEnd = c == EOF;
        ParseLine(line);
    }
    std::fclose(file);
    // The check runs once after all lines, so when a key repeats, its last value is the one
    // checked.
    FallBackFromOutOfRange(fileName);
}

void CPSettings::ParseLine(std::string_view line)
{
    if (line.empty()) return;
    int mode = 0;
    // Example: "+bloom" gives mode 1 and value (1 + 1) / 2 = 1; "-bloom" gives (−1 + 1) / 2 = 0; a
    // bare "bloom" gives (0 + 1) / 2 = 0 by integer division.
    if (line[0] == '+') mode = 1;
    else if (line[0] == '-') mode = -1;
    if (mode != 0) line.remove_prefix(1);

    std::string key, value;
    const std::size_t equals = line.find('=');
    // With an '=', the text after it wins even when a sign was given: "+bloom = 0" sets 0.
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
    // List dators are not set from a line; mode is unused here because ParseLine has already
    // folded it into value.
    if (!dator->IsList()) dator->Set(value);
}

void CPSettings::SaveConfig(std::string_view fileName)
{
    CPFileWriter writer(std::string(fileName), false);
    m_settings.ForEach([&](const std::string& key, CPPtr<CPDatorBase>& dator) {
        const std::string line = key + " = " + dator->ToString() + "\r\n";
        writer.Write(line.data(), line.size());
    });
    // A failed save is only logged; the values in memory are unchanged.
    if (FAILED(writer.Save())) GetLog()->Write(0, "Cannot write %.*s\n", static_cast<int>(fileName.size()), fileName.data());
}

void CPSettings::FallBackFromOutOfRange(std::string_view fileName)
{
    for (const SettingRow& row : kSettings) {
        if (InRange(row)) continue;
        CPDatorBase* dator = Find(row.key);
        // The bad value is captured before the default overwrites it, so the log shows both.
        const std::string text = dator ? dator->ToString() : std::string();
        if (row.intValue) *row.intValue = static_cast<int>(row.value);
        else *row.floatValue = static_cast<float>(row.value);
        // The second ToString runs after the reset, so it prints the default the dator now points
        // at.
        GetLog()->Write(kLogWarning, "%.*s: %s = %s is outside %.10g..%.10g; the default %s is used\n",
                        static_cast<int>(fileName.size()), fileName.data(), row.key, text.c_str(), row.low, row.high,
                        dator ? dator->ToString().c_str() : "");
    }
}

void CPSettings::FallBackFromBadScreenSize(int largestWidth, int largestHeight)
{
    auto check = [](const char* key, int& value, int fallback, int largest) {
        // A largest of 0 or less means unknown and gives kMaxDeviceSide; a larger one is capped
        // there. Example: 1920 allows 1 to 1920, and 10000 gives 8192.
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
    // Calling it again does no more, since emptied holders release nothing.
    for (CPPtr<CPDatorBase>& holder : g_holders) holder = nullptr;
}
