// The demo's options, keys and save slots played through with the mouse
// and the keyboard: what the player changes reaches config.cfg and
// Actions.cfg, a saved game survives a restart, and a damaged save is shown
// as such and loads nothing.
#include <gtest/gtest.h>

#include <signal.h>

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
#include "support/Poll.h"
#include "support/DemoSession.h"
#include "support/Sanitizers.h"
#include "support/SaveFile.h"
#include "support/TimedScript.h"

namespace {

using namespace demo;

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
        if (!session.Available()) GTEST_SKIP() << "Xvfb could not start";
        if (kUnderSanitizers) {
            // Relative mouse motion does not reach the slowed program's cursor
            // on this display (see the menu's test); the functions behind these
            // menus are covered by the script-function tests.
            GTEST_SKIP() << "relative mouse motion under the sanitizers";
        }
    }

    const ScratchDir& dir() const { return session.Folder(); }

    void WriteSave(int slot, std::vector<std::uint8_t> plain) const
    {
        Scramble(plain.data(), plain.size());
        dir().Write("Data/Saves/save" + std::to_string(slot) + ".sav", plain);
    }

    // Started and past the intro, on the main menu.
    void Start() { ASSERT_TRUE(session.Start()) << session.Output(); }

    // From the main menu: the whole shutdown, both files written.
    void Exit() { EXPECT_EQ(session.ExitFromMainMenu(), 0) << session.Output(); }

    // From the shop: its Menu, then Exit.
    void ExitFromShop()
    {
        ASSERT_TRUE(session.Click(kShopMenu)) << session.Output();
        Exit();
    }

    // "Load" from the main menu or "Save" from the shop: the slots.
    void OpenSlots(const Box& button)
    {
        session.Click(button);
        ASSERT_TRUE(session.WaitForLook(SaveRow(13), ShownLook)) << session.Output();
    }

    // From the main menu: the slot loaded, on in the shop.
    void LoadSlot(int slot)
    {
        ASSERT_NO_FATAL_FAILURE(OpenSlots(kLoad));
        session.Click(SaveRow(slot));
        ASSERT_TRUE(session.WaitForLook(kShopMissions, ShownLook)) << session.Output();
    }

    // From the shop: saved into the slot, then back to the shop.
    void SaveSlot(int slot)
    {
        ASSERT_NO_FATAL_FAILURE(OpenSlots(kShopSave));
        session.Click(SaveRow(slot));
        ASSERT_TRUE(session.WaitForFile("Data/Saves/save" + std::to_string(slot) + ".sav", "", 20)) << session.Output();
        session.Key("Escape");
        ASSERT_TRUE(session.WaitForLook(kShopMissions, ShownLook)) << session.Output();
    }

    DemoSession session{{"Scripts"}};
};

TEST_F(SavesTest, OptionsAndANewKeyReachTheFilesAtExit)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    session.Click(kOptions);
    ASSERT_TRUE(session.WaitForLook(kOptionsKeys, ShownLook)) << session.Output();
    // Music from 0.5 up two tenths, sound down one.
    session.Click(kOptionsMusicUp);
    session.Click(kOptionsMusicUp);
    session.Click(kOptionsSoundDown);

    // The first action (Accelerate, W) gets Q, written at once.
    session.Click(kOptionsKeys);
    ASSERT_TRUE(session.WaitForLook(kFirstKey, ShownLook)) << session.Output();
    session.Click(kFirstKey);
    session.Key("q");
    EXPECT_TRUE(session.WaitForFile("Actions.cfg", "forward;Accelerate;Q\r\n", 60)) << dir().Read("Actions.cfg");

    // Esc goes back from the keys to the options, Back to the menu.
    session.Key("Escape");
    ASSERT_TRUE(session.WaitForLook(kOptionsBack, ShownLook)) << session.Output();
    session.Click(kOptionsBack);
    ASSERT_NO_FATAL_FAILURE(Exit());

    const std::string config = dir().Read("config.cfg");
    EXPECT_NE(config.find("musicVolume = 0.7\r\n"), std::string::npos) << config;
    EXPECT_NE(config.find("soundVolume = 0.4\r\n"), std::string::npos) << config;
    const std::string actions = dir().Read("Actions.cfg");
    EXPECT_NE(actions.find("forward;Accelerate;Q\r\n"), std::string::npos) << actions;
    EXPECT_NE(actions.find("backward;Brake / reverse;S\r\n"), std::string::npos) << actions;
}

TEST_F(SavesTest, AGameSavedLoadsAfterARestartAndSavesTheSame)
{
    WriteSave(1, SaveBytes("Mission 5: Neptune - 10:00, 01/01/2030", 4321, 5));

    // Load slot 1, play a while, leave the mission and save into slot 2.
    ASSERT_NO_FATAL_FAILURE(Start());
    // The menu is drawn (New game shows): one look is enough.
    EXPECT_LT(BoxPixels(session.Shot(), kFirstRow, ShownLook) * 2, kFirstRow.w * kFirstRow.h)
        << "Continue shown before a game is under way";
    ASSERT_NO_FATAL_FAILURE(LoadSlot(1));
    session.Click(kShopMissions);
    ASSERT_TRUE(session.WaitForLook(Mission(1), ShownLook)) << session.Output();
    session.Click(Mission(1));
    // The level plays once the in-game display's panel shows.
    const Screen play = WaitForRegion(session.X(), 8, 410, 408, 416, PanelEdge, 600);
    ASSERT_GT(CountPixels(play, 8, 410, 408, 416, PanelEdge), 600) << "the mission never started";
    session.Key("Escape");
    ASSERT_TRUE(session.WaitForLook(kShopMissions, ShownLook)) << session.Output();
    ASSERT_NO_FATAL_FAILURE(SaveSlot(2));
    ASSERT_NO_FATAL_FAILURE(ExitFromShop());

    // Restarted: load slot 2, save into slot 3.
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(LoadSlot(2));
    ASSERT_NO_FATAL_FAILURE(SaveSlot(3));
    ASSERT_NO_FATAL_FAILURE(ExitFromShop());

    const SaveFile first = ReadSaveFile("Data\\Saves\\save1.sav");
    const SaveFile second = ReadSaveFile("Data\\Saves\\save2.sav");
    const SaveFile third = ReadSaveFile("Data\\Saves\\save3.sav");
    ASSERT_TRUE(second.read && third.read);
    EXPECT_EQ(second.money, third.money);
    EXPECT_EQ(second.mission, third.mission);
    EXPECT_EQ(second.car, third.car);
    // What was loaded is what was played and saved; the shop takes the car
    // as its own, and a car set in the shop starts without upgrades.
    EXPECT_EQ(second.mission, 5);
    EXPECT_EQ(second.car, first.car);
    EXPECT_EQ(second.upgrades, (std::vector<std::int32_t>{0, 0, 0}));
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
    ASSERT_NE(dir().Read("Data/strings.txt").find("save_damaged~Damaged save"), std::string::npos);

    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(OpenSlots(kLoad));
    // The descriptions' part of the rows (the slot numbers differ), once
    // the rows are written.
    int same12 = 0, same13 = 0, total = 0;
    PollUntil([&] {
        const Screen shot = session.Shot();
        if (shot.width < 640) return false;
        same12 = same13 = total = 0;
        for (int y = 0; y < 28; ++y)
            for (int x0 = 64; x0 < 610; ++x0) {
                const plat::Color row1 = shot.At(x0, SaveRow(1).y + y);
                ++total;
                same12 += row1 == shot.At(x0, SaveRow(2).y + y);
                same13 += row1 == shot.At(x0, SaveRow(3).y + y);
            }
        return same12 == total && same13 < total;
    }, 60);
    ASSERT_GT(total, 0) << "no shot of the slots";
    EXPECT_EQ(same12, total) << "slot 1 does not show the damaged text";
    EXPECT_LT(same13, total) << "slot 1 looks like an empty slot";

    // Slot 2 loads; slot 1 then changes nothing.
    session.Click(SaveRow(2));
    ASSERT_TRUE(session.WaitForLook(kShopMissions, ShownLook)) << session.Output();
    ASSERT_TRUE(session.Click(kShopMenu)) << session.Output();
    ASSERT_NO_FATAL_FAILURE(OpenSlots(kLoad));
    session.Click(SaveRow(1));
    EXPECT_TRUE(session.Game().WaitForOutput("save1.sav is damaged", 90)) << session.Output();
    session.Key("Escape");
    // The game under way goes on.
    ASSERT_TRUE(session.WaitForLook(kContinue, ShownLook)) << session.Output();
    session.Click(kContinue);
    ASSERT_TRUE(session.WaitForLook(kShopMissions, ShownLook)) << session.Output();
    ASSERT_NO_FATAL_FAILURE(SaveSlot(3));
    ASSERT_NO_FATAL_FAILURE(ExitFromShop());

    const SaveFile third = ReadSaveFile("Data\\Saves\\save3.sav");
    ASSERT_TRUE(third.read);
    EXPECT_EQ(third.money, 2222);
    EXPECT_EQ(third.mission, 4);
    EXPECT_EQ(third.car, ReadSaveFile("Data\\Saves\\save2.sav").car);
    EXPECT_EQ(dir().Read("Data/Saves/save1.sav").size(), cut.size());  // left as it was
}

TEST_F(SavesTest, TheShopAutosavesIntoSlotThirteenOnTheWayToAMissionAndAfterItIsWon)
{
    // The level's script, winning the mission two seconds in as its last
    // checkpoint would.
    session.Folder().Write("Data/Scripts/level.lua",
                           TimedScript("2", R"(SendCommandByName("main", "level_done", ""))"));

    ASSERT_NO_FATAL_FAILURE(Start());
    session.Click(kNewGame);
    ASSERT_TRUE(session.WaitForLook(kShopMissions, ShownLook)) << session.Output();
    session.Click(kShopMissions);
    ASSERT_TRUE(session.WaitForFile("Data/Saves/save13.sav", "", 90)) << session.Output();
    const SaveFile before = ReadSaveFile("Data\\Saves\\save13.sav");
    ASSERT_TRUE(before.read);
    EXPECT_EQ(before.mission, 0);
    ASSERT_TRUE(session.WaitForLook(Mission(1), ShownLook)) << session.Output();
    session.Click(Mission(1));
    // Won: back in the shop, the next mission open and autosaved.
    SaveFile after;
    PollUntil([&] {
        after = ReadSaveFile("Data\\Saves\\save13.sav");
        return after.mission == 1;
    }, 120);
    ASSERT_TRUE(session.WaitForLook(kShopMissions, ShownLook)) << session.Output();
    ASSERT_NO_FATAL_FAILURE(ExitFromShop());
    ASSERT_TRUE(after.read);
    EXPECT_EQ(after.description, "Autosave");
    EXPECT_EQ(after.mission, 1);
    // The car as the mission left it: the level refilled the empty super
    // weapon with three charges, and the shop took the car over from there.
    std::vector<std::string> played = before.car;
    played[9] = "3";
    EXPECT_EQ(after.car, played);
    EXPECT_EQ(after.money, 2000);  // the new game's money, nothing bought
}

}  // namespace
