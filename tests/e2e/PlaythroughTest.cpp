// The demo played through its menus on the real program, at the normal
// difficulty, with the shipped levels, missions and scripts: a driver added
// to the levels' script stands in for the player and brings the fights on
// at once. The test watches, on what the program writes, the music play in
// the mission, an enemy's plasma burst quietly, a rocket's EMP, a giant
// walker thrown apart in a gib explosion, the weapon in hand upgraded by
// the pickups it takes and a model's vertex effect drawn.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/DemoSession.h"
#include "support/Sanitizers.h"
#include "support/SoundCapture.h"

namespace {

using namespace demo;

const std::string kGameDir = VEXMOOR_GAME_DIR;

// Put before the levels' own script: it writes down each command the
// level's script takes and, in the level's own updates, plays the driver.
// Once the car is in place the driver sets before it a tank and a heavy
// walker that shoot at it, and a mine under a giant walker; then it drops
// a weapon upgrade on the car four times, a second apart.
const char* const kDriver = R"lua(local driverOut = io.open("driver.txt", "w")
local function note(...) driverOut:write(string.format(...), "\n") driverOut:flush() end
local driverLevel, driverTime, driverStep = nil, 0, 0
local getCommand, update = GetCurrentCommand, Update
GetCurrentCommand = function(object)
  local command = getCommand(object)
  if command == "add_object" then
    driverLevel, driverTime, driverStep = StringToPointer(GetCurrentParams(object)), 0, 0
  elseif command == "delete_object" or command == "release_all" then
    driverLevel = nil
  end
  return command
end
Update = function()
  if driverLevel then
    driverTime = driverTime + GetDeltaTime()
    local px, py = GetPlayerPosition()
    if driverStep == 0 and driverTime > 1 then
      driverStep = 1
      Shot("mine1", driverLevel, px + 3, py - 14, 0, 0, 0, 0)
    elseif driverStep == 1 and driverTime > 1.5 then
      driverStep = 2
      AddEnemy("walker3", px + 3, py - 15)
      AddEnemy("tankjr", px + 9, py - 24)
      AddEnemy("walker_2", px - 6, py - 16)
      note("staged at %.1f %.1f", px, py)
    elseif driverStep >= 2 and driverStep < 6 and driverTime > driverStep then
      driverStep = driverStep + 1
      SetBonus2(px, py, "laser_u")
      note("upgrade dropped")
    end
  end
  return update()
end
)lua";

// What the wave output has written so far: its rate and its 16-bit stereo
// samples (the header is made whole only at the end, so the data is found
// by its tag).
struct Wave {
    std::uint32_t rate = 0;
    std::vector<std::int16_t> samples;
    std::size_t Frames() const { return samples.size() / 2; }
};

Wave ReadWave()
{
    std::ifstream in(WaveOutputPath(), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wave wave;
    const std::string head(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 256)));
    const std::size_t fmt = head.find("fmt "), data = head.find("data");
    if (fmt == std::string::npos || data == std::string::npos || fmt + 24 > head.size()) return wave;
    auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])); };
    wave.rate = byte(fmt + 12) | byte(fmt + 13) << 8 | byte(fmt + 14) << 16 | byte(fmt + 15) << 24;
    for (std::size_t at = data + 8; at + 1 < bytes.size(); at += 2)
        wave.samples.push_back(static_cast<std::int16_t>(byte(at) | byte(at + 1) << 8));
    return wave;
}

// The loudness of the output over the seconds after a frame; -1 while it
// has not played them yet.
double Loudness(const Wave& wave, std::size_t from, double seconds)
{
    const std::size_t frames = static_cast<std::size_t>(seconds * wave.rate);
    if (wave.rate == 0 || from + frames > wave.Frames()) return -1;
    double sum = 0;
    for (std::size_t i = from * 2; i < (from + frames) * 2; ++i) sum += std::pow(wave.samples[i] / 32768.0, 2);
    return std::sqrt(sum / static_cast<double>(frames * 2));
}

class PlaythroughTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session.Available()) GTEST_SKIP() << "Xvfb could not start";
        if (kUnderSanitizers) GTEST_SKIP() << "relative mouse motion under the sanitizers";
        const std::string game = kGameDir + "/Data/Scripts/";
        session.Folder().Write("Data/Scripts/level.lua", kDriver + ReadWholeFile(game + "level.lua"));
        // The first mission names also the kinds that the driver places (a
        // kind gets its model from the mission that names it).
        std::string mission = ReadWholeFile(kGameDir + "/Data/Levels/moon1.mis");
        const std::size_t kinds = mission.find("tankjr,25 ");
        ASSERT_NE(kinds, std::string::npos) << mission;
        mission.insert(kinds + 9, ";walker_2,1;walker3,1");
        session.Folder().Write("Data/Levels/moon1.mis", mission);
        // The effects at no volume: what the output holds is the music.
        session.Folder().Write("config.cfg", "screenWidth = 640\r\nscreenHeight = 480\r\nfullScreen = 0\r\nbloom = 0\r\n"
                                             "mouse = 0\r\nsoundVolume = 0\r\nmusicVolume = 1\r\n");
        conf = session.Folder().Path() + "/alsoft.conf";
        session.Folder().Write("alsoft.conf", "[general]\nchannels = stereo\nsample-type = int16\nhrtf = false\n"
                                              "[wave]\nfile = " + WaveOutputPath() + "\n");
    }
    void TearDown() override { unlink(WaveOutputPath().c_str()); }

    std::string Text(const char* file) const { return session.Folder().Exists(file) ? session.Folder().Read(file) : ""; }

    DemoSession session{{"Scripts", "Levels"}};
    std::string conf;
};

TEST_F(PlaythroughTest, TheFirstMissionPlayedShowsItsMusicBlastsUpgradesAndEffects)
{
    ASSERT_TRUE(session.Start({"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf, "VEXMOOR_LOG=verbose"}))
        << session.Output();
    ASSERT_TRUE(session.PlayNewGame()) << session.Output();
    ASSERT_TRUE(session.WaitForFile("driver.txt", "staged", 120)) << Text("driver.txt") << session.Output();
    const Wave atStart = ReadWave();
    const std::size_t mission = atStart.Frames() + atStart.rate;

    // Each thing as the program writes it down: the first launch of a
    // record, the first effect drawn, an upgrade, the music.
    struct Sight {
        const char* what;
        std::string line;  // in the program's log; none for the music
        bool seen;
    } sights[] = {{"the heavy walker's plasma bursting quietly", "First launch of \"plazma_burst\"", false},
                  {"the tank's rocket bursting in an EMP", "First launch of \"emp1\"", false},
                  {"the giant walker's pieces", "First launch of \"gib_explosion\"", false},
                  {"a vertex effect", "First vertex effect drawn", false},
                  {"the weapon upgraded by the pickups", " upgraded to level 2", false},
                  {"the music in the mission", "", false}};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    for (int left = std::size(sights); left > 0 && std::chrono::steady_clock::now() < end;) {
        const std::string output = session.Output();
        for (Sight& s : sights) {
            if (s.seen) continue;
            if (!s.line.empty())
                s.seen = output.find(s.line) != std::string::npos;
            else
                s.seen = Loudness(ReadWave(), mission, 2) > 0.02;
            if (s.seen) --left;
        }
        usleep(200000);
    }
    for (const Sight& s : sights) EXPECT_TRUE(s.seen) << s.what << "\n" << Text("driver.txt");
}

}  // namespace
