// The car's weapons on the real program: the shipped jeep script and key
// bindings, the first level with its mission running. Left Ctrl held fires
// the gauss gun of the demo car's first slot, whose beam shows on screen;
// E switches to the light gun, which fires many times a second. A
// "gamemenu" probe script writes down what the game tells the in-game
// display: "update_game_interface" for every shot the car fires and every
// frame of a magazine's refill.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/ScreenShot.h"
#include "support/ScratchDir.h"
#include "support/Xvfb.h"

namespace {

namespace fs = std::filesystem;

const std::string kGameDir = VEXMOOR_GAME_DIR;
const std::string kProgram = kGameDir + "/vexmoor";

// Loads the level and its mission straight away, beside the probe's model.
const char* const kMain = R"(ActivateObject(LoadRenderObject("gamemenu.rdf", 20), 100)
InitLevel("level1")
LoadMissionInfo("level1.mis")
StartLevel()
local running = true
while running do
  while SetNextCommand(globalObject) do
    if GetCurrentCommand(globalObject) == "release_all" then
      running = false
    end
  end
  if running then
    Update()
  end
end
)";

const char* const kProbe = R"(-- Writes every command the in-game display would get.
local out = io.open("gamemenu.txt", "w")
local running = true
while running do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    if command ~= "change_money" then
      out:write("cmd ", command, "\n")
    end
    if command == "release_all" then
      running = false
    end
  end
  out:flush()
  if running then
    Update()
  end
end
out:close()
)";

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The gauss beam, drawn additively: near white over the ground.
bool Beam(plat::Color c) { return Red(c) > 190 && Green(c) > 190 && Blue(c) > 190; }

// Beam pixels of a shot where the shot before had none: the car stands
// still, so only what its weapon throws is new.
int NewBeamPixels(const Screen& before, const Screen& now)
{
    if (before.width != now.width || before.height != now.height) return 0;
    int n = 0;
    for (std::size_t i = 0; i < now.pixels.size(); ++i)
        if (Beam(now.pixels[i]) && !Beam(before.pixels[i])) ++n;
    return n;
}

class JeepWeaponsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!x.Available()) GTEST_SKIP() << "Xvfb could not start";
        // The shipped Data, the probe's model and script added, its own main.
        const std::string game = kGameDir + "/Data";
        dir.LinkFolder(game, "Data", {"Scripts", "Meshes"});
        dir.Write("Data/Scripts/list.dat", ReadWholeFile(game + "/Scripts/list.dat") + "gamemenu t_level\n");
        dir.Write("Data/Scripts/main.lua", kMain);
        dir.Write("Data/Scripts/gamemenu.lua", kProbe);
        dir.Write("Data/Meshes/gamemenu.rdf", "mesh = level1.msh\n[level1]\nscript = gamemenu\n");
        dir.Write("config.cfg", "screenWidth = 640\r\nscreenHeight = 480\r\nfullScreen = 0\r\nbloom = 0\r\n");
        // The bindings as the game ships them.
        dir.Write("Actions.cfg", ReadWholeFile(game + "/Actions.cfg"));
    }

    std::string Probe() const { return dir.Exists("gamemenu.txt") ? dir.Read("gamemenu.txt") : ""; }
    int Shots() const { return Count(Probe(), "cmd update_game_interface\n"); }

    // Waits until the probe counts at least n shots.
    bool WaitForShots(int n, double seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Shots() >= n) return true;
            usleep(100000);
        }
        return false;
    }

    void Xdotool(const std::vector<std::string>& args)
    {
        int rc = 0;
        const std::string output = x.Xdotool(args, &rc);
        ASSERT_EQ(rc, 0) << output;
    }

    XvfbServer x{640, 480};
    ScratchDir dir;
};

TEST_F(JeepWeaponsTest, TheFireKeyFiresTheGaussGunAndTheWeaponKeySwitchesToTheLightGun)
{
    TestProcess game({kProgram}, dir.Path(), GameEnvironment({x.DisplayEnv(), "-SDL_VIDEODRIVER"}));
    ASSERT_TRUE(game.WaitForOutput("Main loop started", 60)) << game.Output();
    const std::string window = x.WindowId("Vexmoor");
    ASSERT_FALSE(window.empty());
    const auto started = std::chrono::steady_clock::now();
    while (Probe().find("cmd init_game_interface") == std::string::npos &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(120))
        usleep(200000);
    ASSERT_NE(Probe().find("cmd init_game_interface"), std::string::npos) << Probe() << game.Output();
    Xdotool({"windowfocus", "--sync", window});
    sleep(1);
    // Nothing fired yet.
    EXPECT_EQ(Shots(), 0) << Probe();
    const Screen before = GrabScreen(x);
    ASSERT_FALSE(before.Empty());

    // Ctrl held: the gauss gun fires; its beam races ahead of the car. Its
    // magazine pays three shots, then refills for 15 seconds, and the
    // display hears of it every frame meanwhile.
    Xdotool({"keydown", "Control_L"});
    const bool fired = WaitForShots(1, 60);
    int beam = 0;
    for (int i = 0; i < 8 && fired; ++i) beam = std::max(beam, NewBeamPixels(before, GrabScreen(x)));
    const bool reloading = WaitForShots(20, 60);
    Xdotool({"keyup", "Control_L"});
    ASSERT_TRUE(fired) << Probe() << game.Output();
    EXPECT_GT(beam, 100) << "no beam on screen";
    ASSERT_TRUE(reloading) << Probe() << game.Output();

    // E: the next weapon, the light gun, full; the gauss gun's refill no
    // longer reaches the display.
    Xdotool({"key", "e"});
    sleep(1);
    const int idle = Shots();
    sleep(1);
    EXPECT_EQ(Shots(), idle) << "still the gauss gun";

    // Ctrl again: the light gun fires eight shots a second, one message each.
    Xdotool({"keydown", "Control_L"});
    const bool light = WaitForShots(idle + 10, 60);
    Xdotool({"keyup", "Control_L"});
    EXPECT_TRUE(light) << Probe() << game.Output();
    sleep(1);
    const int after = Shots();
    sleep(1);
    EXPECT_EQ(Shots(), after) << "fires on with the key up";

    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(90), 0) << game.Output();
    EXPECT_NE(game.Output().find("Shutdown complete"), std::string::npos) << game.Output();
}

}  // namespace
