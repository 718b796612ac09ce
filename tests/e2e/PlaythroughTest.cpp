// The demo played through its menus on the real program, at the normal
// difficulty, with the shipped levels, missions, records and scripts: a
// driver added to the levels' script stands in for the player and brings
// the fights on at once. The test watches, on what the program writes, the
// music play in the mission; the first arrival named on the display; a
// small tank and a heavy walker that stand before the car and shoot at it,
// the tank's tracers and homing rocket bursting in an EMP, the walker's
// plasma in a quiet burst; a mine that goes off under a giant walker and
// throws its pieces out in a gib explosion, the walker splashing its green
// xelth; the weapon in hand upgraded by the pickups it takes and a model's
// vertex effect drawn. Then the game is left through its menus, every
// object released.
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
#include "support/GameDir.h"
#include "support/Sanitizers.h"
#include "support/SoundCapture.h"

namespace {

using namespace demo;


// Put before the levels' own script: it writes down what the level's
// script tells the display and, in the level's own updates, plays the
// driver. Once the car is in place the driver sets before it a tank and a
// heavy walker that shoot at it, and a mine under a giant walker; then it
// drops a weapon upgrade on the car four times, a second apart.
const char* const kPlaythroughDriver = R"lua(local driverOut = io.open("driver.txt", "w")
local function note(...) driverOut:write(string.format(...), "\n") driverOut:flush() end
local driverLevel, driverTime, driverStep = nil, 0, 0
local getCommand, update, send = GetCurrentCommand, Update, SendCommandByName
SendCommandByName = function(name, command, params)
  if name == "gamemenu" and command == "mission_text" then note("display: %s", params) end
  return send(name, command, params)
end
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
      local before = GetAICount()
      AddEnemy("walker3", px + 3, py - 15)
      AddEnemy("tankjr", px + 9, py - 24)
      AddEnemy("walker_2", px - 6, py - 16)
      note("staged %d at %.1f %.1f", GetAICount() - before, px, py)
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
        session.Folder().Write("Data/Scripts/level.lua", kPlaythroughDriver + ReadWholeFile(game + "level.lua"));
        // The first mission names also the kinds that the driver places (a
        // kind gets its model from the mission that names it).
        std::string mission = ReadWholeFile(kGameDir + "/Data/Levels/moon1.mis");
        const std::size_t kinds = mission.find("scav,40 ");
        ASSERT_NE(kinds, std::string::npos) << mission;
        mission.insert(kinds + 7, ";tankjr,1;walker_2,1;walker3,1");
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

TEST_F(PlaythroughTest, TheFirstMissionPlayedShowsItsMusicFightsBlastsUpgradesAndEffects)
{
    ASSERT_TRUE(session.Start({"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf, "VEXMOOR_LOG=verbose"}))
        << session.Output();
    ASSERT_TRUE(session.PlayNewGame()) << session.Output();
    ASSERT_TRUE(session.WaitForFile("driver.txt", "staged", 120)) << Text("driver.txt") << session.Output();
    EXPECT_NE(Text("driver.txt").find("staged 3 at"), std::string::npos) << Text("driver.txt");
    const Wave atStart = ReadWave();
    const std::size_t mission = atStart.Frames() + atStart.rate;

    // Each thing as the program writes it down: the first launch of a
    // record, the first effect drawn, an upgrade, the music; a screenshot
    // of some, saved when the variable names a file.
    struct Sight {
        const char* what;
        std::string line;  // in the program's log; none for the music
        const char* shot;
        bool seen;
    } sights[] = {
        {"the mine's blast under the giant walker", "First launch of \"mine_exp1\"", nullptr, false},
        {"the giant walker's pieces", "First launch of \"gib_explosion\"", "VEXMOOR_SCREENSHOT_GIBS", false},
        {"the giant walker's green blood", "First launch of \"xelth1\"", nullptr, false},
        {"the tank's tracers", "First launch of \"trasser23_1\"", nullptr, false},
        {"the heavy walker's plasma", "First launch of \"plazma_shot2\"", "VEXMOOR_SCREENSHOT_PLASMA", false},
        {"the heavy walker's plasma bursting quietly", "First launch of \"plazma_burst\"", "VEXMOOR_SCREENSHOT_BURST",
         false},
        {"the tank's homing rocket", "First launch of \"srocket2\"", nullptr, false},
        {"the tank's rocket bursting in an EMP", "First launch of \"emp1\"", "VEXMOOR_SCREENSHOT_EMP", false},
        {"a vertex effect", "First vertex effect drawn", nullptr, false},
        {"the weapon upgraded by the pickups", " upgraded to level 2", nullptr, false},
        {"the music in the mission", "", nullptr, false},
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    for (int left = std::size(sights); left > 0 && std::chrono::steady_clock::now() < end;) {
        const std::string output = session.Output();
        for (Sight& s : sights) {
            if (s.seen) continue;
            if (!s.line.empty())
                s.seen = output.find(s.line) != std::string::npos;
            else
                s.seen = Loudness(ReadWave(), mission, 2) > 0.02;
            if (!s.seen) continue;
            --left;
            if (s.shot) SaveShotIfAsked(session.Shot(), s.shot);
        }
        usleep(200000);
    }
    for (const Sight& s : sights) EXPECT_TRUE(s.seen) << s.what << "\n" << Text("driver.txt");

    // The mission's first arrival, a walker or a scavenger, was named on
    // the display with its line from the enemy table.
    const std::string driven = Text("driver.txt");
    EXPECT_TRUE(driven.find("display: Walker: ") != std::string::npos ||
                driven.find("display: Scavenger: ") != std::string::npos)
        << driven;

    // Left through the shop and the main menu: every object released.
    session.Key("Escape");
    ASSERT_TRUE(session.WaitForLook(kShopMenu, NormalLook)) << session.Output();
    ASSERT_TRUE(session.Click(kShopMenu)) << session.Output();
    EXPECT_EQ(session.ExitFromMainMenu(), 0) << session.Output();
    EXPECT_NE(session.Output().find("Live objects in all: 0"), std::string::npos) << session.Output();
}

}  // namespace
