// The demo's options, keys and save slots played through with the mouse
// and the keyboard: what the player changes reaches config.cfg and
// Actions.cfg, a saved game survives a restart, and a damaged save is shown
// as such and loads nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/CPFileReader.h"
#include "files/CPFileWriter.h"
#include "files/CPScramble.h"
#include "platform/graphics/GraphicsTypes.h"
#include "support/DemoView.h"
#include "support/Process.h"
#include "support/ScreenShot.h"
#include "support/ScratchDir.h"
#include "support/Xvfb.h"

namespace {

namespace fs = std::filesystem;
using demo::HoverLook;
using demo::NormalLook;

const std::string kGameDir = VEXMOOR_GAME_DIR;
const std::string kProgram = kGameDir + "/vexmoor";

// A button on the 640 × 480 screen.
struct Box {
    int x, y, w, h;
};
// The main menu's buttons.
constexpr Box MenuButton(int top)
{
    return {demo::kButtonLeft, top, demo::kButtonRight - demo::kButtonLeft, demo::kButtonHeight};
}
constexpr Box kPlay = MenuButton(demo::kPlayTop), kLoad = MenuButton(demo::kLoadTop),
              kSave = MenuButton(demo::kSaveTop), kOptions = MenuButton(demo::kOptionsTop),
              kExit = MenuButton(demo::kExitTop);
// The options.
constexpr Box kSoundDown{290, 60, 40, 36}, kMusicUp{450, 106, 40, 36}, kKeys{220, 300, 200, 40},
    kOptionsBack{220, 360, 200, 40};
// The keys: the first action's key.
constexpr Box kFirstKey{320, 6, 300, 25};
// The save slots: slot i (from 1) at 38 + 30 (i - 1).
Box Slot(int i) { return {20, 38 + 30 * (i - 1), 600, 28}; }

// What a save holds that a player would notice, read with the game's reader.
struct Save {
    bool read = false;
    std::string description;
    std::int32_t money = 0, mission = 0;
    std::vector<std::string> car;  // the items, the super weapon count and the upgrades as text
};

Save ReadSave(const std::string& path)
{
    Save save;
    CPFileReader reader(path, true);
    if (FAILED(reader.Load())) return save;
    save.description = reader.ReadString();
    save.money = reader.ReadInt();
    save.mission = reader.ReadInt();
    for (int i = 0; i < 9; ++i) save.car.push_back(reader.ReadString());
    save.car.push_back(std::to_string(reader.ReadInt()));
    save.car.push_back(reader.ReadString());
    reader.ReadInt();  // the score
    reader.ReadInt();  // the difficult flag
    for (int i = 0; i < 3; ++i) save.car.push_back(std::to_string(reader.ReadInt()));
    save.read = !reader.IsOverrun() && reader.GetRemaining() == 0;
    return save;
}

// A save as the game writes it, unscrambled.
std::vector<std::uint8_t> SaveBytes(const std::string& description, std::int32_t money, std::int32_t mission)
{
    CPFileWriter writer("unused", false);
    writer.WriteString(description);
    writer.WriteInt(money);
    writer.WriteInt(mission);
    for (const char* item : {"mgun", "", "gauss", "repair", "", "bamper2", "engine2", "armor2", "super"})
        writer.WriteString(item);
    writer.WriteInt(2);
    writer.WriteString("mine1");
    for (std::int32_t value : {40, 0, 1, 0, 3}) writer.WriteInt(value);
    return writer.GetBytes();
}

class SavesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!x.Available()) GTEST_SKIP() << "Xvfb could not start";
#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature)
#if defined(__SANITIZE_ADDRESS__) || __has_feature(address_sanitizer)
        // Relative mouse motion does not reach the slowed program's cursor
        // on this display (see the menu's test); the functions behind these
        // menus are covered by the script-function tests.
        GTEST_SKIP() << "relative mouse motion under the sanitizers";
#endif
#endif
        // The shipped Data, entry by entry, so that the saves stay in this
        // folder and not in the built game's.
        fs::create_directories(dir.Path() + "/Data/Saves");
        for (const fs::directory_entry& entry : fs::directory_iterator(kGameDir + "/Data")) {
            const std::string name = entry.path().filename();
            if (name != "Saves") fs::create_symlink(entry.path(), dir.Path() + "/Data/" + name);
        }
        dir.Write("config.cfg", "screenWidth = 640\r\nscreenHeight = 480\r\nfullScreen = 0\r\nbloom = 0\r\nmouse = 0\r\n");
        dir.Write("Actions.cfg", dir.Read("Data/Actions.cfg"));
    }

    void WriteSave(int slot, std::vector<std::uint8_t> plain) const
    {
        Scramble(plain.data(), plain.size());
        dir.Write("Data/Saves/save" + std::to_string(slot) + ".sav", plain);
    }

    void Xdotool(const std::vector<std::string>& args)
    {
        int rc = 0;
        const std::string output = x.Xdotool(args, &rc);
        ASSERT_EQ(rc, 0) << output;
    }

    int Count(const Screen& shot, const Box& b, bool (*test)(plat::Color))
    {
        return CountPixels(shot, b.x, b.y, b.x + b.w, b.y + b.h, test);
    }

    // Waits for the screen to show the box in a look over at least half of it.
    bool WaitForLook(const Box& b, bool (*test)(plat::Color), int tries = 60)
    {
        const Screen shot = WaitForRegion(x, b.x, b.y, b.x + b.w, b.y + b.h, test, (b.w * b.h + 1) / 2, tries);
        if (shot.width >= 640 && Count(shot, b, test) * 2 >= b.w * b.h) return true;
        SaveShotIfAsked(shot, "VEXMOOR_SCREENSHOT");  // what a failed wait saw
        return false;
    }

    // Moves onto the button until it lights (a move can land short on a
    // busy machine), then clicks it.
    void Click(const Box& b)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            x.MoveCursorTo(b.x + b.w / 3, b.y + b.h / 2);
            if (WaitForLook(b, HoverLook, 12)) break;
        }
        Xdotool({"click", "1"});
        usleep(300000);
    }

    // Started and past the intro, on the main menu.
    void Start()
    {
        game = std::make_unique<TestProcess>(std::vector<std::string>{kProgram}, dir.Path(),
                                             GameEnvironment({x.DisplayEnv(), "-SDL_VIDEODRIVER", "-VEXMOOR_LOG"}));
        ASSERT_TRUE(game->WaitForOutput("Main loop started", 60)) << game->Output();
        window = x.WindowId("Vexmoor");
        ASSERT_FALSE(window.empty()) << game->Output();
        Xdotool({"windowfocus", "--sync", window, "key", "space"});
        ASSERT_TRUE(WaitForLook(kPlay, NormalLook)) << game->Output();
    }

    // Exit on the main menu: the whole shutdown, both files written.
    void Exit()
    {
        ASSERT_TRUE(WaitForLook(kExit, NormalLook)) << game->Output();
        Click(kExit);
        EXPECT_EQ(game->Wait(60), 0) << game->Output();
    }

    // From the main menu, "Load" or "Save": the slots.
    void OpenSlots(const Box& button)
    {
        Click(button);
        ASSERT_TRUE(WaitForLook(Slot(13), NormalLook)) << game->Output();
    }

    // From the main menu: the slot loaded, back on the main menu with Save.
    void LoadSlot(int slot)
    {
        ASSERT_NO_FATAL_FAILURE(OpenSlots(kLoad));
        Click(Slot(slot));
        ASSERT_TRUE(WaitForLook(kSave, NormalLook)) << game->Output();
    }

    // From the main menu: saved into the slot, then back to the main menu.
    void SaveSlot(int slot)
    {
        ASSERT_NO_FATAL_FAILURE(OpenSlots(kSave));
        Click(Slot(slot));
        ASSERT_TRUE(WaitForFile("Data/Saves/save" + std::to_string(slot) + ".sav")) << game->Output();
        Xdotool({"windowfocus", "--sync", window, "key", "Escape"});
    }

    bool WaitForFile(const std::string& path, double seconds = 20)
    {
        for (int i = 0; i < seconds * 4; ++i) {
            if (dir.Exists(path)) return true;
            usleep(250000);
        }
        return false;
    }

    XvfbServer x{640, 480};
    ScratchDir dir;
    std::unique_ptr<TestProcess> game;
    std::string window;
};

TEST_F(SavesTest, OptionsAndANewKeyReachTheFilesAtExit)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Click(kOptions);
    ASSERT_TRUE(WaitForLook(kKeys, NormalLook)) << game->Output();
    // Music from 0.5 up two tenths, sound down one.
    Click(kMusicUp);
    Click(kMusicUp);
    Click(kSoundDown);

    // The first action (Accelerate, W) gets Q.
    Click(kKeys);
    ASSERT_TRUE(WaitForLook(kFirstKey, NormalLook)) << game->Output();
    Click(kFirstKey);
    Xdotool({"windowfocus", "--sync", window, "key", "q"});
    // Written at once, and read back.
    for (int i = 0; i < 40 && dir.Read("Actions.cfg").find("forward;Accelerate;Q") == std::string::npos; ++i)
        usleep(250000);
    EXPECT_NE(dir.Read("Actions.cfg").find("forward;Accelerate;Q\r\n"), std::string::npos) << dir.Read("Actions.cfg");

    // Esc goes back from the keys to the options, Back to the menu.
    Xdotool({"windowfocus", "--sync", window, "key", "Escape"});
    ASSERT_TRUE(WaitForLook(kOptionsBack, NormalLook)) << game->Output();
    Click(kOptionsBack);
    ASSERT_NO_FATAL_FAILURE(Exit());

    const std::string config = dir.Read("config.cfg");
    EXPECT_NE(config.find("musicVolume = 0.7\r\n"), std::string::npos) << config;
    EXPECT_NE(config.find("soundVolume = 0.4\r\n"), std::string::npos) << config;
    const std::string actions = dir.Read("Actions.cfg");
    EXPECT_NE(actions.find("forward;Accelerate;Q\r\n"), std::string::npos) << actions;
    EXPECT_NE(actions.find("backward;Brake / reverse;S\r\n"), std::string::npos) << actions;
}

TEST_F(SavesTest, AGameSavedLoadsAfterARestartAndSavesTheSame)
{
    WriteSave(1, SaveBytes("Mission 5: Neptune - 10:00, 01/01/2030", 4321, 5));

    // Load slot 1, play, leave the level and save into slot 2.
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(WaitForLook(kSave, NormalLook, 2)) << "Save shown before a game is under way";
    ASSERT_NO_FATAL_FAILURE(LoadSlot(1));
    Click(kPlay);
    usleep(3000000);
    Xdotool({"windowfocus", "--sync", window, "key", "Escape"});
    ASSERT_TRUE(WaitForLook(kSave, NormalLook)) << game->Output();
    ASSERT_NO_FATAL_FAILURE(SaveSlot(2));
    ASSERT_NO_FATAL_FAILURE(Exit());

    // Restarted: load slot 2, save into slot 3.
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(LoadSlot(2));
    ASSERT_NO_FATAL_FAILURE(SaveSlot(3));
    ASSERT_NO_FATAL_FAILURE(Exit());

    const Save first = ReadSave("Data\\Saves\\save1.sav");
    const Save second = ReadSave("Data\\Saves\\save2.sav");
    const Save third = ReadSave("Data\\Saves\\save3.sav");
    ASSERT_TRUE(second.read && third.read);
    EXPECT_EQ(second.money, third.money);
    EXPECT_EQ(second.mission, third.mission);
    EXPECT_EQ(second.car, third.car);
    // What was loaded is what was played and saved.
    EXPECT_EQ(second.mission, 5);
    EXPECT_EQ(second.car, first.car);
    EXPECT_EQ(second.description.substr(0, 21), "Mission 5: Neptune - ");
}

TEST_F(SavesTest, ADamagedSaveShowsAsDamagedAndLoadsNothing)
{
    // Slot 1 cut short; slot 2 whole, its description the damaged text
    // itself, so that the two rows must look the same.
    std::vector<std::uint8_t> cut = SaveBytes("Mission 1: Mars - 10:00, 01/01/2030", 1111, 1);
    cut.resize(cut.size() - 3);
    WriteSave(1, cut);
    WriteSave(2, SaveBytes("Damaged save", 2222, 4));
    ASSERT_NE(dir.Read("Data/strings.txt").find("save_damaged~Damaged save"), std::string::npos);

    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenSlots(kLoad));
    usleep(500000);
    const Screen shot = GrabScreen(x);
    ASSERT_GE(shot.width, 640u);
    // The descriptions' part of the rows (the slot numbers differ).
    int same12 = 0, same13 = 0, total = 0;
    for (int y = 0; y < 28; ++y)
        for (int x0 = 64; x0 < 610; ++x0) {
            const plat::Color row1 = shot.At(x0, Slot(1).y + y);
            ++total;
            same12 += row1 == shot.At(x0, Slot(2).y + y);
            same13 += row1 == shot.At(x0, Slot(3).y + y);
        }
    EXPECT_EQ(same12, total) << "slot 1 does not show the damaged text";
    EXPECT_LT(same13, total) << "slot 1 looks like an empty slot";

    // Slot 2 loads; slot 1 then changes nothing.
    Click(Slot(2));
    ASSERT_TRUE(WaitForLook(kSave, NormalLook)) << game->Output();
    ASSERT_NO_FATAL_FAILURE(OpenSlots(kLoad));
    Click(Slot(1));
    EXPECT_TRUE(game->WaitForOutput("save1.sav is damaged", 20)) << game->Output();
    Xdotool({"windowfocus", "--sync", window, "key", "Escape"});
    ASSERT_TRUE(WaitForLook(kSave, NormalLook)) << game->Output();
    ASSERT_NO_FATAL_FAILURE(SaveSlot(3));
    ASSERT_NO_FATAL_FAILURE(Exit());

    const Save third = ReadSave("Data\\Saves\\save3.sav");
    ASSERT_TRUE(third.read);
    EXPECT_EQ(third.money, 2222);
    EXPECT_EQ(third.mission, 4);
    EXPECT_EQ(third.car, ReadSave("Data\\Saves\\save2.sav").car);
    EXPECT_EQ(dir.Read("Data/Saves/save1.sav").size(), cut.size());  // left as it was
}

TEST_F(SavesTest, ACompleteLevelIsAutosavedIntoSlotThirteen)
{
    // The level's script, finishing the level two seconds in as its last
    // checkpoint would.
    fs::remove(dir.Path() + "/Data/Scripts");
    fs::create_directories(dir.Path() + "/Data/Scripts");
    for (const fs::directory_entry& entry : fs::directory_iterator(kGameDir + "/Data/Scripts"))
        if (entry.path().filename() != "level.lua")
            fs::create_symlink(entry.path(), fs::path(dir.Path()) / "Data" / "Scripts" / entry.path().filename());
    dir.Write("Data/Scripts/level.lua", R"(
local level = nil
local t = 0
local running = true
while running do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    if command == "add_object" then
      level = StringToPointer(GetCurrentParams(globalObject))
      t = 0
    elseif command == "delete_object" and level then
      Release(level)
      level = nil
    elseif command == "release_all" then
      running = false
      if level then Release(level) end
    end
  end
  t = t + GetDeltaTime()
  if level and t > 2 and t < 100 then
    t = 100
    SendCommandByName("main", "level_done", "")
  end
  if running then Update() end
end
)");

    ASSERT_NO_FATAL_FAILURE(Start());
    Click(kPlay);
    ASSERT_TRUE(WaitForFile("Data/Saves/save13.sav", 60)) << game->Output();
    ASSERT_TRUE(WaitForLook(kSave, NormalLook)) << game->Output();
    ASSERT_NO_FATAL_FAILURE(Exit());
    const Save autosave = ReadSave("Data\\Saves\\save13.sav");
    ASSERT_TRUE(autosave.read);
    EXPECT_EQ(autosave.description, "Autosave");
    EXPECT_EQ(autosave.mission, 0);
    EXPECT_EQ(autosave.car.front(), "lgun");  // the starting car of player.dat
}

}  // namespace
