// The demo's music as a player hears it: the menus' track from the end of
// the intro, at the volume the options set, the missions' track in a
// mission, the menus' again back in the shop. The game plays into OpenAL's wave output, its sound effects turned
// down to nothing, so that what is recorded is the music alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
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

// Frames the wave output has written so far (its header is made whole only
// at the end, so the data chunk is found by its tag), and its rate.
struct Progress {
    int rate = 0;
    std::size_t frames = 0;
};

Progress WaveProgress()
{
    std::ifstream in(WaveOutputPath(), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Progress progress;
    const std::string head(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(bytes.size(), 256)));
    const std::size_t fmt = head.find("fmt "), data = head.find("data");
    if (fmt == std::string::npos || data == std::string::npos || fmt + 24 > head.size()) return progress;
    auto byte = [&](std::size_t at) { return static_cast<std::uint32_t>(static_cast<unsigned char>(head[at])); };
    progress.rate = static_cast<int>(byte(fmt + 12) | byte(fmt + 13) << 8 | byte(fmt + 14) << 16 | byte(fmt + 15) << 24);
    const std::size_t frameBytes = byte(fmt + 20) | byte(fmt + 21) << 8;
    if (frameBytes > 0 && bytes.size() > data + 8) progress.frames = (bytes.size() - data - 8) / frameBytes;
    return progress;
}

// The beat of the music between two frames: each track's hi-hat sounds
// louder on the left, so the difference of the channels is the hi-hat
// alone; its loudness in 10 ms windows repeats once a beat, found as the
// lag between 0.3 and 0.7 s that matches best.
double Beat(const Recording& r, std::size_t begin, std::size_t end)
{
    const std::size_t window = static_cast<std::size_t>(r.rate / 100);
    std::vector<double> loudness;
    for (std::size_t at = begin; at + window <= std::min(end, r.Frames()); at += window) {
        double sum = 0.0;
        for (std::size_t i = at; i < at + window; ++i) sum += (r.left[i] - r.right[i]) * (r.left[i] - r.right[i]);
        loudness.push_back(sum);
    }
    double mean = 0.0;
    for (double v : loudness) mean += v / static_cast<double>(loudness.size());
    int best = 0;
    double bestMatch = 0.0;
    for (int lag = 30; lag <= 70; ++lag) {
        double match = 0.0;
        for (std::size_t i = 0; i + static_cast<std::size_t>(lag) < loudness.size(); ++i)
            match += (loudness[i] - mean) * (loudness[i + static_cast<std::size_t>(lag)] - mean);
        if (match > bestMatch) bestMatch = match, best = lag;
    }
    return best / 100.0;
}

class GameMusicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session.Available()) GTEST_SKIP() << "Xvfb could not start";
        if (kUnderSanitizers) GTEST_SKIP() << "relative mouse motion under the sanitizers";
        // The effects (and the intro's sound) at no volume, the music at full.
        session.Folder().Write("config.cfg", "screenWidth = 640\r\nscreenHeight = 480\r\nfullScreen = 0\r\nbloom = 0\r\n"
                                             "mouse = 0\r\nsoundVolume = 0\r\nmusicVolume = 1\r\n");
        conf = session.Folder().Path() + "/alsoft.conf";
        session.Folder().Write("alsoft.conf", "[general]\nchannels = stereo\nsample-type = int16\nhrtf = false\n"
                                              "[wave]\nfile = " + WaveOutputPath() + "\n");
    }

    // The frame the output has reached once seconds more have been played.
    std::size_t PlayOn(double seconds)
    {
        const Progress now = WaveProgress();
        const std::size_t until = now.frames + static_cast<std::size_t>(seconds * now.rate);
        bool played = false;
        for (int i = 0; i < 600 && !played; ++i) {
            played = now.rate > 0 && WaveProgress().frames >= until;
            if (!played) usleep(100000);
        }
        EXPECT_TRUE(played) << "the sound output stopped";
        return until;
    }

    DemoSession session;
    std::string conf;
};

TEST_F(GameMusicTest, TheMenusAndTheMissionsPlayTheirOwnTracks)
{
    ASSERT_TRUE(session.Start({"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + conf})) << session.Output();
    // Each stretch is played on until the end of what is measured of it
    // below, and no longer.
    const std::size_t menu = WaveProgress().frames;
    PlayOn(5.5);
    // The music turned down in the options to half: at once quieter.
    ASSERT_TRUE(session.Click(kOptions)) << session.Output();
    ASSERT_TRUE(session.WaitForLook(kOptionsKeys, ShownLook)) << session.Output();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(session.Click(kOptionsMusicDown)) << session.Output();
    ASSERT_TRUE(session.Click(kOptionsBack)) << session.Output();
    ASSERT_TRUE(session.WaitForLook(kNewGame, ShownLook)) << session.Output();
    const std::size_t quieter = WaveProgress().frames;
    PlayOn(3);

    ASSERT_TRUE(session.PlayNewGame()) << session.Output();
    const Screen play = WaitForRegion(session.X(), kPanelEdge.x, kPanelEdge.y, kPanelEdge.x + kPanelEdge.w,
                                      kPanelEdge.y + kPanelEdge.h, PanelEdge, 600, 240);
    ASSERT_GT(BoxPixels(play, kPanelEdge, PanelEdge), 600) << "no mission\n" << session.Output();
    const std::size_t mission = WaveProgress().frames;
    PlayOn(5.5);

    session.Key("Escape");
    ASSERT_TRUE(session.WaitForLook(kShopMissions, ShownLook)) << session.Output();
    const std::size_t shop = WaveProgress().frames;
    PlayOn(5.5);
    ASSERT_TRUE(session.Click(kShopMenu)) << session.Output();
    ASSERT_EQ(session.ExitFromMainMenu(), 0) << session.Output();

    Recording r;
    ASSERT_TRUE(ReadWaveOutput(r));
    // Each stretch past the cross-fade (a second out, a second in): the
    // menus' beat is 0.6 s, the missions' 0.4 s, and each is heard.
    const struct {
        const char* where;
        std::size_t from;
        double beat;
    } stretches[] = {{"the main menu", menu, 0.6}, {"the mission", mission, 0.4}, {"the shop", shop, 0.6}};
    // Half the setting is (1 - 0.5)^4 x -70 dB, -4.4 dB: 0.60 of the loudness.
    const double loud = r.Rms(2, menu + r.At(2.5), menu + r.At(5)), soft = r.Rms(2, quieter + r.At(0.5), quieter + r.At(3));
    EXPECT_NEAR(soft / loud, 0.60, 0.12) << "the music did not follow its volume";
    for (const auto& s : stretches) {
        const std::size_t begin = s.from + r.At(2.5), end = s.from + r.At(5.5);
        ASSERT_LT(end, r.Frames()) << s.where;
        EXPECT_GT(r.Rms(2, begin, end), 0.02) << "no music in " << s.where;
        EXPECT_NEAR(Beat(r, begin, end), s.beat, 0.03) << "another track in " << s.where;
    }
}

}  // namespace
