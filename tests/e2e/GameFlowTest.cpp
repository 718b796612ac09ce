// The demo played from the intro to the shop and back, as a player plays it:
// a new game, a weapon bought in the shop, the first mission chosen and
// played with its display until the test's own level script wins it, back
// in the shop, and out through the menu.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "files/CPFileReader.h"
#include "support/Poll.h"
#include "support/DemoSession.h"
#include "support/Sanitizers.h"
#include "support/StartingCar.h"
#include "support/TimedScript.h"

namespace {

using namespace demo;

// The level's script of these tests: it writes the mission it was told
// into level.txt and wins the mission once the test leaves a file named
// "finish" in the game folder.
const char* const kLevelScript = R"(
local level = nil
local running = true
local done = false
local function note(text)
  local out = io.open("level.txt", "a")
  out:write(text, "\n")
  out:close()
end
while running do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    if command == "add_object" then
      level = StringToPointer(GetCurrentParams(globalObject))
      done = false
    elseif command == "delete_object" and level then
      Release(level)
      level = nil
    elseif command == "mission" then
      note("mission " .. GetCurrentParams(globalObject))
    elseif command == "release_all" then
      running = false
      if level then Release(level) end
    end
  end
  if level and not done then
    local finish = io.open("finish", "r")
    if finish then
      finish:close()
      os.remove("finish")
      done = true
      SendCommandByName("main", "level_done", "")
    end
  end
  if running then Update() end
end
)";

// The car's script of the losing test: a second into the mission the car
// has a score that enters the table and is destroyed; the shipped level's
// script hears of the wreck and gives the mission up.
const std::string kDoomedCar = TimedScript("1", "SetKills(3333) KillPlayer(held)");

// The score table as the game keeps it in Data/scores.dat.
std::vector<std::pair<std::string, std::int32_t>> ReadScores(const std::string& path)
{
    std::vector<std::pair<std::string, std::int32_t>> table;
    CPFileReader reader(path, true);
    if (FAILED(reader.Load())) return table;
    for (int i = 0; i < 12; ++i) {
        std::string name = reader.ReadString();
        const std::int32_t score = reader.ReadInt();
        if (reader.IsOverrun()) break;
        table.emplace_back(name, score);
    }
    return table;
}

// What a save holds that these tests look at, read with the game's reader.
struct Save {
    bool read = false;
    std::int32_t money = 0, mission = 0;
    std::vector<std::string> weapons;
};

Save ReadSave(const std::string& path)
{
    Save save;
    CPFileReader reader(path, true);
    if (FAILED(reader.Load())) return save;
    reader.ReadString();
    save.money = reader.ReadInt();
    save.mission = reader.ReadInt();
    for (int i = 0; i < 3; ++i) save.weapons.push_back(reader.ReadString());
    save.read = !reader.IsOverrun();
    return save;
}

class GameFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session.Available()) GTEST_SKIP() << "Xvfb could not start";
        if (kUnderSanitizers) {
            // Relative mouse motion does not reach the slowed program's cursor
            // on this display (see the menu's test); the scripts' functions are
            // covered by their own tests.
            GTEST_SKIP() << "relative mouse motion under the sanitizers";
        }
        session.Folder().Write("Data/player.dat", kStartingCar);
    }

    const ScratchDir& dir() const { return session.Folder(); }

    // The display's panel over the level.
    bool MissionShown()
    {
        return CountPixels(WaitForRegion(session.X(), 8, 410, 408, 416, PanelEdge, 600), 8, 410, 408, 416,
                           PanelEdge) >= 600;
    }

    DemoSession session{{"Scripts"}};
};

TEST_F(GameFlowTest, ANewGameBuysAWeaponWinsAMissionAndComesBackToTheShop)
{
    session.Folder().Write("Data/Scripts/level.lua", kLevelScript);
    ASSERT_TRUE(session.Start()) << session.Output();
    SaveShotIfAsked(session.Shot(), "VEXMOOR_SCREENSHOT_MENU");

    // A new game opens the shop on its weapons: the machine gun is the
    // first on sale, for 400 of the 2000 a new game starts with.
    ASSERT_TRUE(session.Click(kNewGame)) << session.Output();
    ASSERT_TRUE(session.WaitForLook(kShopMissions, ShownLook)) << session.Output();
    ASSERT_TRUE(session.WaitForLook(ShopItem(1), ShownLook)) << session.Output();
    const Screen before = session.Shot();
    ASSERT_TRUE(session.Click(ShopItem(1)));
    ASSERT_TRUE(session.WaitForLook(kShopBuy, ShownLook)) << session.Output();
    ASSERT_TRUE(session.Click(kShopBuy));
    // The money's text changes, and the gun is fitted in the first free place.
    Screen after;
    PollUntil([&] {
        after = session.Shot();
        return !after.Empty() && CountChangedPixels(before, after, kShopMoney.x, kShopMoney.y,
                                                    kShopMoney.x + kShopMoney.w, kShopMoney.y + kShopMoney.h) > 20;
    }, 60);
    SaveShotIfAsked(after, "VEXMOOR_SCREENSHOT_SHOP");
    EXPECT_GT(CountChangedPixels(before, after, kShopMoney.x, kShopMoney.y, kShopMoney.x + kShopMoney.w,
                                 kShopMoney.y + kShopMoney.h),
              20)
        << "the money's text did not change";
    EXPECT_GT(BoxPixels(after, ShopPlace(2), TextWhite), BoxPixels(before, ShopPlace(2), TextWhite) + 20)
        << "nothing new in the car's second place";

    // Missions: the shop's car committed and autosaved on the way.
    ASSERT_TRUE(session.Click(kShopMissions));
    ASSERT_TRUE(session.WaitForFile("Data/Saves/save13.sav", "", 90)) << session.Output();
    const Save leaving = ReadSave("Data\\Saves\\save13.sav");
    ASSERT_TRUE(leaving.read);
    EXPECT_EQ(leaving.money, 1600);
    EXPECT_EQ(leaving.mission, 0);
    EXPECT_EQ(leaving.weapons, (std::vector<std::string>{"lgun", "mgun", ""}));
    // Only the first mission is open in a new game.
    ASSERT_TRUE(session.WaitForLook(Mission(1), ShownLook)) << session.Output();
    // The screen is drawn (the first mission shows): one look is enough.
    EXPECT_LT(BoxPixels(session.Shot(), Mission(2), ShownLook) * 2, Mission(2).w * Mission(2).h)
        << "the second mission is open";

    // The first mission: its level, told which mission it runs, and the
    // display over it.
    ASSERT_TRUE(session.Click(Mission(1)));
    ASSERT_TRUE(session.WaitForFile("level.txt", "mission 0", 60)) << session.Output();
    const Screen play = WaitForRegion(session.X(), 8, 410, 408, 416, PanelEdge, 600);
    SaveShotIfAsked(play, "VEXMOOR_SCREENSHOT");
    ASSERT_GE(play.width, 640u);
    EXPECT_GT(CountPixels(play, 8, 410, 408, 416, PanelEdge), 600) << "no display panel";
    EXPECT_GT(CountPixels(play, 20, 426, 84, 458, GunIcon), 200) << "no weapon icon";
    // Life at the top left, the time in the middle, the score at the right.
    EXPECT_GT(CountPixels(play, 20, 10, 150, 36, TextWhite), 60) << "no life";
    EXPECT_GT(CountPixels(play, 270, 10, 370, 36, TextWhite), 60) << "no time";
    EXPECT_GT(CountPixels(play, 480, 10, 600, 36, TextWhite), 60) << "no score";
    // The minimap with the player's arrow.
    EXPECT_GT(CountPixels(play, 447, 287, 594, 434, Grass), 3000) << "no minimap";
    EXPECT_GT(CountPixels(play, 447 + 53, 287 + 53, 447 + 94, 287 + 94, ArrowYellow), 10) << "no player arrow";

    // The level's script wins the mission: back in the shop, the second
    // mission open and the progress autosaved.
    dir().Write("finish", "");
    Save won;
    PollUntil([&] {
        won = ReadSave("Data\\Saves\\save13.sav");
        return won.mission == 1;
    }, 120);
    EXPECT_EQ(won.mission, 1) << session.Output();
    EXPECT_EQ(won.weapons, leaving.weapons);
    ASSERT_TRUE(session.WaitForLook(kShopMissions, ShownLook)) << session.Output();
    ASSERT_TRUE(session.Click(kShopMissions));
    ASSERT_TRUE(session.WaitForLook(Mission(2), ShownLook)) << session.Output();

    // Back to the shop, to the menu, and out.
    session.Key("Escape");
    ASSERT_TRUE(session.WaitForLook(kShopMenu, ShownLook)) << session.Output();
    ASSERT_TRUE(session.Click(kShopMenu));
    EXPECT_EQ(session.ExitFromMainMenu(), 0) << session.Output();
}

// A car with two weapons; the car's script is the shipped one. After a
// mission the car is gone but its script still hears every key: a weapon
// key pressed in the shop must not hang it (it once waited for a car that
// would never switch, and the next mission's car no longer drove).
TEST_F(GameFlowTest, WeaponKeysPressedInTheShopLeaveTheNextMissionsCarDriving)
{
    session.Folder().Write("Data/player.dat",
                           "lgun\nmgun\nnone\nmine1\narmor1\nbamper1\nengine1\nsuper\n0\nnone\nnone\n0\n0\n0\n");
    session.Folder().Write("Data/Scripts/level.lua", kLevelScript);
    ASSERT_TRUE(session.Start()) << session.Output();
    ASSERT_TRUE(session.PlayNewGame()) << session.Output();
    ASSERT_TRUE(session.WaitForFile("level.txt", "mission 0", 60)) << session.Output();
    ASSERT_TRUE(MissionShown()) << session.Output();
    dir().Write("finish", "");
    ASSERT_TRUE(PollUntil([&] { return ReadSave("Data\\Saves\\save13.sav").mission == 1; }, 120))
        << session.Output();

    // In the shop: the second weapon's key, then the first's.
    ASSERT_TRUE(session.WaitForLook(kShopMissions, ShownLook)) << session.Output();
    session.Key("2");
    session.Key("1");
    ASSERT_TRUE(session.Click(kShopMissions));
    ASSERT_TRUE(session.WaitForLook(Mission(2), ShownLook)) << session.Output();
    ASSERT_TRUE(session.Click(Mission(1)));
    ASSERT_TRUE(session.WaitForFile("level.txt", "mission 0\nmission 0", 60)) << session.Output();
    ASSERT_TRUE(MissionShown()) << session.Output();

    // Forward held: the view follows the car over the ground.
    const Screen standing = session.Shot();
    session.Hold("w");
    Screen driven;
    const bool moved = PollUntil([&] {
        driven = session.Shot();
        return CountChangedPixels(standing, driven, 0, 60, 640, 400) > 40000;
    }, 30);
    session.Release("w");
    EXPECT_TRUE(moved) << "the car did not drive";
    EXPECT_EQ(session.Output().find("Script Error"), std::string::npos) << session.Output();
    session.Key("Escape");
    ASSERT_TRUE(session.WaitForLook(kShopMenu, ShownLook)) << session.Output();
    ASSERT_TRUE(session.Click(kShopMenu));
    EXPECT_EQ(session.ExitFromMainMenu(), 0) << session.Output();
}

}  // namespace

namespace {

TEST_F(GameFlowTest, AMissionLostByTheCarsDeathEndsInTheScoreTableWithTheNameTyped)
{
    session.Folder().Write("Data/Scripts/jeep.lua", kDoomedCar);
    ASSERT_TRUE(session.Start()) << session.Output();
    ASSERT_TRUE(session.PlayNewGame()) << session.Output();

    // The car destroyed with 3333: the game is over, and the score takes
    // the third row of the default table (4000, 3500, 3000, ...), marked
    // for the name.
    ASSERT_TRUE(session.WaitForLook(kScoresBack, ShownLook, 240)) << session.Output();
    ASSERT_TRUE(session.WaitForLook(ScoreRow(3), HoverLook)) << session.Output();
    const Screen empty = session.Shot();
    session.Type("Ace");
    Screen typed;
    PollUntil([&] {
        typed = session.Shot();
        return BoxPixels(typed, ScoreName(3), TextWhite) > BoxPixels(empty, ScoreName(3), TextWhite) + 40;
    }, 60);
    SaveShotIfAsked(typed, "VEXMOOR_SCREENSHOT_SCORES");
    EXPECT_GT(BoxPixels(typed, ScoreName(3), TextWhite), BoxPixels(empty, ScoreName(3), TextWhite) + 40)
        << "the name typed does not show";

    // Enter keeps it: the row stays with the name, unmarked, and the table
    // is written.
    const std::string before = dir().Read("Data/scores.dat");
    session.Key("Return");
    PollUntil([&] { return dir().Read("Data/scores.dat") != before; }, 90);
    const auto table = ReadScores("Data\\scores.dat");
    ASSERT_EQ(table.size(), 12u);
    EXPECT_EQ(table[2], (std::pair<std::string, std::int32_t>{"Ace", 3333}));
    EXPECT_EQ(table[1].second, 3500);
    EXPECT_EQ(table[3].second, 3000);
    // The mark goes with the frames drawn after the write.
    Screen kept;
    EXPECT_TRUE(PollUntil([&] {
        kept = session.Shot();
        return kept.width >= 640u && 2 * BoxPixels(kept, ScoreRow(3), HoverLook) < ScoreRow(3).w * ScoreRow(3).h;
    }, 60)) << "the row is still marked";
    EXPECT_GT(BoxPixels(kept, ScoreName(3), TextWhite), 0);
    EXPECT_NE(BoxPixels(kept, ScoreName(3), TextWhite), BoxPixels(kept, ScoreName(2), TextWhite))
        << "the row does not show the name";

    // Back: the main menu, with no game to continue.
    ASSERT_TRUE(session.Click(kScoresBack));
    ASSERT_TRUE(session.WaitForLook(kNewGame, ShownLook)) << session.Output();
    EXPECT_LT(BoxPixels(session.Shot(), kFirstRow, ShownLook) * 2, kFirstRow.w * kFirstRow.h)
        << "a lost game can be continued";
    EXPECT_EQ(session.ExitFromMainMenu(), 0) << session.Output();
}

}  // namespace
