/*
 * Exercises CPSettings, which binds named settings to global variables that the tests read
 * directly. Registering restores the defaults. ParseLine applies one "key = value" line or a
 * "+key"/"-key" switch. LoadConfig reads a file line by line, checks each value against its range
 * and warns on stderr when a value falls back. SaveConfig writes "key = value" lines ending in
 * CRLF. Each test gets an empty scratch directory and one settings object; because the values are
 * globals, any second CPSettings object shares them. Later tests check that number text ignores
 * the locale, how integers are parsed, and the fallback for window sizes.
 */
#include <gtest/gtest.h>

#include <locale>
#include <string>

#include "core/CPSettings.h"
#include "support/ScratchDir.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    ScratchDir dir;
    CPSettings settings;

    // Reads a config.cfg of the one line into fresh settings: what the log said.
    std::string LoadLine(const char* line)
    {
        // Registering first resets the settings to their defaults, so a value left by the previous
        // case cannot pass for the one this line should produce.
        settings.RegisterSettings();
        dir.Write("config.cfg", std::string(line) + "\r\n");
        testing::internal::CaptureStderr();
        settings.LoadConfig("config.cfg");
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(SettingsTest, LineForms)
{
    struct Case {
        const char* line;
        int fullScreenAfter;
    };
    // The cases run in order on the same globals, so each expected value depends on the one
    // before. "fullScreen=7xyz" keeps the leading 7. "abc", a lone "+" and the differently cased
    // "FullScreen" each leave that 7 in place, and a bare key sets 0. ParseLine stores 7 without
    // the range check that LoadConfig applies in the later tests.
    const Case cases[] = {
        {"+fullScreen", 1}, {"-fullScreen", 0}, {"fullScreen = 1", 1}, {"fullScreen", 0},
        {"+ fullScreen \r", 1}, {"fullScreen=7xyz", 7}, {"fullScreen = abc", 7}, {"+", 7},
        {"FullScreen = 3", 7},
    };
    for (const Case& c : cases) {
        settings.ParseLine(c.line);
        EXPECT_EQ(fullScreen, c.fullScreenAfter) << c.line;
    }
    // Spaces and tabs around the key, the "=" and the value are all skipped.
    settings.ParseLine(" \tscreenWidth \t=\t 1024 \t");
    EXPECT_EQ(screenWidth, 1024);
    // The value is everything after the first "=".
    settings.ParseLine("soundVolume = 0.25 = 9");
    EXPECT_EQ(soundVolume, 0.25f);
}

TEST_F(SettingsTest, ConfigFileReadsAndWritesBack)
{
    // One file holds what a loader must survive: a repeated key, an unknown key, an empty line,
    // lines ending in LF only, a 5000-character line, and a last line with no line feed.
    dir.Write("Config.cfg",
              "screenWidth = 800\r\n+fullScreen\r\nunknownKey = 5\r\n\r\nsoundVolume = 0.25\r\n"
              "musicVolume=1.0\nscreenWidth = 1024\n" +
                  std::string(5000, 'x') + "\nbloom = 1");
    // Loading "config.cfg" finds the file written as "Config.cfg", so the name is matched without
    // regard to case.
    settings.LoadConfig("config.cfg");
    EXPECT_EQ(screenWidth, 1024);  // the later line wins
    EXPECT_EQ(fullScreen, 1);
    EXPECT_EQ(soundVolume, 0.25f);
    EXPECT_EQ(bloom, 1);  // after an overlong line, and without a final line feed

    settings.SaveConfig("config.cfg");
    // Each value is written in its shortest form, so musicVolume, read as 1.0, comes back as 1;
    // unknownKey is not written.
    EXPECT_EQ(dir.Read("Config.cfg"),
              "fullScreen = 1\r\nquality = 0\r\nbloom = 1\r\nscreenBPP = 16\r\nmusicVolume = 1\r\n"
              "lowtex = 0\r\naniso = 0\r\nmouse = 0\r\nbrightness = 0.5\r\ndxt5 = 0\r\nbitrate = 8\r\n"
              "channels = 2\r\nstatistic = 0\r\nbboxes = 0\r\nsoundVolume = 0.25\r\ndifficulty = 0\r\n"
              "screenWidth = 1024\r\nfrequency = 22050\r\nfsaa = 0\r\nscreenHeight = 480\r\n");
    // Saving to "config.cfg" replaced the existing Config.cfg instead of adding a second file.
    EXPECT_EQ(dir.List(), std::vector<std::string>{"Config.cfg"});
}

TEST_F(SettingsTest, MissingFileKeepsTheDefaults)
{
    screenHeight = 1;
    CPSettings fresh;  // registering restores the defaults
    fresh.LoadConfig("config.cfg");
    // The scratch directory holds no file, so LoadConfig changes nothing and the defaults stand,
    // including over the 1 set above.
    EXPECT_EQ(screenHeight, 480);
    EXPECT_EQ(frequency, 22050);
    EXPECT_EQ(brightness, 0.5f);
}

// A comma as the decimal point in the user's locale changes nothing.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(SettingsTest, DatorTextIsLocaleIndependent)
{
    // Installs a global locale with a comma as the decimal point and grouping by threes;
    // locale::global returns the previous locale, which is restored at the end.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    CPDatorBase* volume = settings.Find("soundVolume");
    ASSERT_NE(volume, nullptr);
    struct Case {
        const char* text;
        const char* written;
    };
    // Values are written with six significant digits and switch to an exponent when very small or
    // very large: 123456789 becomes 1.23457e+08.
    const Case cases[] = {{"0.25", "0.25"}, {"1.0", "1"},          {"0.3333333", "0.333333"},
                          {"1e-7", "1e-07"}, {"123456789", "1.23457e+08"}, {"-2.5", "-2.5"}};
    for (const Case& c : cases) EXPECT_EQ(volume->Set(c.text)->ToString(), c.written) << c.text;
    CPDatorBase* width = settings.Find("screenWidth");
    EXPECT_EQ(width->Set("12345")->ToString(), "12345");
    EXPECT_EQ(width->Add("5")->ToString(), "12350");
    // 12350 minus -2147483647 is 2147495997, which is beyond the int range, so the result is held
    // at 2147483647.
    EXPECT_EQ(width->Sub("-2147483647")->ToString(), "2147483647");
    EXPECT_TRUE(width->Equals("2147483647"));
    // The trailing space alone makes the text unequal.
    EXPECT_TRUE(width->NotEquals("2147483647 "));
    std::locale::global(previous);
}

TEST_F(SettingsTest, GlobalsReleasedTheMapKeepsTheDators)
{
    // With the globals' references released and collected, the dators must stay alive through the
    // map that ParseLine and SaveConfig use.
    CPSettings::ReleaseGlobals();
    CPManagedObject::CollectGarbage();
    settings.ParseLine("difficulty = 2");
    EXPECT_EQ(difficulty, 2);
    settings.SaveConfig("config.cfg");
    EXPECT_NE(dir.Read("config.cfg").find("difficulty = 2\r\n"), std::string::npos);
}

TEST_F(SettingsTest, SettingsOutsideTheirRangesFallBackToTheirDefaultsWithAWarning)
{
    struct Case {
        const char* line;
        const char* written;  // the line written back
    };
    const Case cases[] = {
        // A player writing per cent, and values no part can take.
        {"soundVolume = 100", "soundVolume = 0.5"},
        {"soundVolume = -1e30", "soundVolume = 0.5"},
        {"musicVolume = 1.01", "musicVolume = 0.5"},
        {"fullScreen = -1", "fullScreen = 0"},
        {"brightness = -1e+30", "brightness = 0.5"},
        {"statistic = 2", "statistic = 0"},
        {"screenBPP = 8", "screenBPP = 16"},
        {"channels = 0", "channels = 2"},
        {"frequency = 2147483647", "frequency = 22050"},
        {"bitrate = 32", "bitrate = 8"},
        {"mouse = -1", "mouse = 0"},
        {"difficulty = -3", "difficulty = 0"},
        {"aniso = -1", "aniso = 0"},
        {"quality = -2", "quality = 0"},
        {"screenWidth = 99999", "screenWidth = 640"},
        // The bounds themselves are in range.
        {"soundVolume = 1", "soundVolume = 1"},
        {"musicVolume = 0", "musicVolume = 0"},
        {"fullScreen = 1", "fullScreen = 1"},
        {"screenBPP = 32", "screenBPP = 32"},
        {"frequency = 44100", "frequency = 44100"},
        {"mouse = 9", "mouse = 9"},
        {"aniso = 4096", "aniso = 4096"},  // the renderer lowers it to the device's
    };
    for (const Case& c : cases) {
        const std::string log = LoadLine(c.line);
        // The key is the text before the first space, for example "soundVolume" from "soundVolume
        // = 100".
        const std::string key = std::string(c.line).substr(0, std::string(c.line).find(' '));
        // A case falls back exactly when the line written differs from the line read: "soundVolume
        // = 100" comes back as "soundVolume = 0.5".
        const bool fellBack = std::string(c.line) != c.written;
        EXPECT_EQ(log.find("config.cfg: " + key + " = ") != std::string::npos, fellBack) << c.line << ": " << log;
        settings.SaveConfig("config.cfg");
        // The leading LF lets the file's first line match the same "\n" + line + CRLF pattern as
        // every other line.
        const std::string written = "\n" + dir.Read("config.cfg");
        EXPECT_NE(written.find(std::string("\n") + c.written + "\r\n"), std::string::npos) << c.line << ": " << written;
    }
}

TEST_F(SettingsTest, IntegerSettingsAreReadWholeAndComparedAsIntegers)
{
    struct Case {
        const char* line;
        const char* written;  // the line written back
        const char* warning;  // what the warning says, or null for none
    };
    // An integer value is read as one whole number with its exponent, its fraction is dropped, and
    // it is held within the int range. 2147483646 comes back unchanged, not rounded to 2147483648
    // as a float would round it. The warning quotes the resulting integer, so 1e10 is reported as
    // 2147483647 and 1e-3 as 0.
    const Case cases[] = {
        // At the top of the range: kept, with no warning.
        {"quality = 2147483584", "quality = 2147483584", nullptr},
        {"quality = 2147483646", "quality = 2147483646", nullptr},
        {"quality = 2147483647", "quality = 2147483647", nullptr},
        {"aniso = 2147483600", "aniso = 2147483600", nullptr},
        // Beyond every integer: held to the largest, which has no bound here.
        {"aniso = 99999999999", "aniso = 2147483647", nullptr},
        // The number is read whole: its exponent counts, its fraction goes.
        {"screenHeight = 1e3", "screenHeight = 1000", nullptr},
        {"screenWidth = 1.024E3", "screenWidth = 1024", nullptr},
        {"screenWidth = 800.9", "screenWidth = 800", nullptr},
        {"frequency = 4.41e4", "frequency = 44100", nullptr},
        {"channels = 8e0xyz", "channels = 8", nullptr},
        {"fullScreen = 1e0", "fullScreen = 1", nullptr},
        // Outside the range, said as it is.
        {"screenHeight = 1e-3", "screenHeight = 480", "screenHeight = 0 is outside 1..8192"},
        {"screenWidth = 1e10", "screenWidth = 640", "screenWidth = 2147483647 is outside 1..8192"},
        {"frequency = 2147483646", "frequency = 22050", "frequency = 2147483646 is outside 8000..192000"},
        {"quality = -1e3", "quality = 0", "quality = -1000 is outside 0..2147483647"},
        {"bitrate = 1.6e1", "bitrate = 16", nullptr},
        {"bitrate = 1.7e1", "bitrate = 8", "bitrate = 17 is outside 8..16"},
    };
    for (const Case& c : cases) {
        const std::string log = LoadLine(c.line);
        // When no warning is expected, no "is outside" text may appear at all.
        if (c.warning)
            EXPECT_NE(log.find(std::string("config.cfg: ") + c.warning), std::string::npos) << c.line << ": " << log;
        else
            EXPECT_EQ(log.find("is outside"), std::string::npos) << c.line << ": " << log;
        settings.SaveConfig("config.cfg");
        const std::string written = "\n" + dir.Read("config.cfg");
        EXPECT_NE(written.find(std::string("\n") + c.written + "\r\n"), std::string::npos) << c.line << ": " << written;
    }
}

TEST_F(SettingsTest, BadWindowSizesFallBackToTheDefaults)
{
    struct Case {
        const char* lines;
        int largestWidth, largestHeight;  // 0: the displays cannot tell
        int width, height;
    };
    // A width wider than the largest display (1281 > 1280) falls back to 640 by itself, and the
    // height of 300 stays. With no display size known, the 1..8192 range still applies, so 1600
    // stays and 9000 falls back. A bare key or -5 stores a width that FallBackFromBadScreenSize
    // then replaces.
    const Case cases[] = {
        {"screenWidth = 1280\nscreenHeight = 1024", 1280, 1024, 1280, 1024},
        {"screenWidth = -5", 1280, 1024, 640, 480},
        {"screenWidth = 99999", 1280, 1024, 640, 480},
        {"screenWidth", 1280, 1024, 640, 480},
        {"screenWidth = 1281\nscreenHeight = 300", 1280, 1024, 640, 300},
        {"screenWidth = 1600\nscreenHeight = 0", 0, 0, 1600, 480},
        {"screenWidth = 9000", 0, 0, 640, 480},
    };
    for (const Case& c : cases) {
        settings.RegisterSettings();
        std::string lines = c.lines;
        // Splits on LF and parses every piece, including the last one, which has no LF. Looping
        // while at <= size also parses an empty piece after a final LF.
        for (std::size_t at = 0, next; at <= lines.size(); at = next + 1) {
            next = lines.find('\n', at);
            if (next == std::string::npos) next = lines.size();
            settings.ParseLine(lines.substr(at, next - at));
        }
        // The fallback runs after all lines are parsed, so it sees the width and height together.
        settings.FallBackFromBadScreenSize(c.largestWidth, c.largestHeight);
        EXPECT_EQ(screenWidth, c.width) << c.lines;
        EXPECT_EQ(screenHeight, c.height) << c.lines;
    }
}

}  // namespace
