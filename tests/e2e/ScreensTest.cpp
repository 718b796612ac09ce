// The demo's screens as a player meets them at 640 × 480: where Esc leads
// from each of them (with an Actions.cfg cut in half), the options' bloom switch, the shop's rows and hints
// after a sale, its smart bombs, the missions' numbers on the save slots,
// what a pickup brought shown on the display, the keys rebound with Esc
// and a key another action had, what the screens say once the whole game is
// won, and the screens' layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/DemoSession.h"
#include "support/Poll.h"
#include "support/Sanitizers.h"
#include "support/SaveFile.h"

namespace {

using namespace demo;

// The display over a level: the line of what a pickup brought, under the
// mission's word.
constexpr Box kPickupLine{60, 148, 520, 28};
// The tree at the lower left of the scene behind the main menu, bright
// enough to glow.
constexpr Box kTree{10, 280, 180, 160};
// The shop's hint line, under Buy and Sell.
constexpr Box kShopHint{100, 384, 440, 24};

// The level's script of the pickup test: once the test leaves a file named
// "drop" in the game folder, a bonus of one more smart bomb falls where the
// car stands.
const char* const kDroppingLevel = R"(
local level = nil
local running = true
while running do
  while SetNextCommand(globalObject) do
    local command = GetCurrentCommand(globalObject)
    if command == "add_object" then
      level = StringToPointer(GetCurrentParams(globalObject))
    elseif command == "delete_object" and level then
      Release(level)
      level = nil
    elseif command == "release_all" then
      running = false
      if level then Release(level) end
    end
  end
  local drop = level and io.open("drop", "r")
  if drop then
    drop:close()
    os.remove("drop")
    local x, y = GetPlayerPosition()
    SetBonus2(x, y, "super_bonus")
  end
  if running then Update() end
end
)";

// Put before a shipped screen's script: every text it sets, as
// "name text", and every text it sets from the strings table, as
// "name =key", one a line in probe.txt of the game folder.
const char* const kTextProbe = R"(do
  local function note(text)
    local out = io.open("probe.txt", "a")
    out:write(text, "\n")
    out:close()
  end
  local setText, setTextString = SetText, SetTextString
  SetText = function(face, name, text)
    note(tostring(name) .. " " .. tostring(text))
    setText(face, name, text)
  end
  SetTextString = function(face, name, key)
    note(tostring(name) .. " =" .. tostring(key))
    setTextString(face, name, key)
  end
end
)";

// Put before the shipped level's script: once the test leaves a file named
// "finish" in the game folder, the mission is won.
const char* const kFinishing = R"(do
  local update = Update
  Update = function()
    local finish = io.open("finish", "r")
    if finish then
      finish:close()
      os.remove("finish")
      SendCommandByName("main", "level_done", "")
    end
    update()
  end
end
)";

// A piece of a shot: the box of the pixels in a region that differ from the
// region's background (its colour at the region's right end), as drawn.
struct Patch {
    int w = 0, h = 0;
    std::vector<plat::Color> pixels;
};

Patch CutDrawn(const Screen& s, const Box& b)
{
    const plat::Color background = s.At(b.x + b.w - 1, b.y + b.h / 2);
    int x0 = b.x + b.w, y0 = b.y + b.h, x1 = b.x, y1 = b.y;
    for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x)
            if (s.At(x, y) != background) {
                x0 = std::min(x0, x), y0 = std::min(y0, y);
                x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
            }
    Patch patch;
    if (x1 <= x0) return patch;
    patch.w = x1 - x0, patch.h = y1 - y0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) patch.pixels.push_back(s.At(x, y));
    return patch;
}

// Whether an exact copy of the patch stands anywhere in the region.
bool Holds(const Screen& s, const Box& b, const Patch& patch)
{
    for (int y = b.y; y + patch.h <= b.y + b.h; ++y)
        for (int x = b.x; x + patch.w <= b.x + b.w; ++x) {
            bool same = true;
            for (int i = 0; i < patch.h && same; ++i)
                for (int j = 0; j < patch.w && same; ++j)
                    same = s.At(x + j, y + i) == patch.pixels[static_cast<std::size_t>(i * patch.w + j)];
            if (same) return true;
        }
    return false;
}

// The mean of the red of a box's pixels.
double MeanRed(const Screen& s, const Box& b)
{
    double sum = 0.0;
    for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x) sum += Red(s.At(x, y));
    return sum / (b.w * b.h);
}

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!session.Available()) GTEST_SKIP() << "Xvfb could not start";
        if (kUnderSanitizers) {
            // Relative mouse motion does not reach the slowed program's cursor
            // on this display (see the menu's test).
            GTEST_SKIP() << "relative mouse motion under the sanitizers";
        }
    }

    // Esc, then the screen it leads to: a button that only that screen has
    // lights under the cursor and is clicked. The button must light in a
    // grab taken after the cursor has moved onto it, so a screen left again
    // at once does not pass (Esc handled at its press and again at its
    // release fails here).
    void EscTo(const Box& button, const char* screen)
    {
        session.Key("Escape");
        ASSERT_TRUE(session.WaitForLook(button, ShownLook)) << "Esc did not lead to " << screen << "\n"
                                                            << session.Output();
        ASSERT_TRUE(session.Click(button)) << "Esc led past " << screen << "\n" << session.Output();
    }

    // The display's panel over a level.
    bool WaitForMission()
    {
        const Screen play = WaitForRegion(session.X(), kPanelEdge.x, kPanelEdge.y, kPanelEdge.x + kPanelEdge.w,
                                          kPanelEdge.y + kPanelEdge.h, PanelEdge, 600, 240);
        return BoxPixels(play, kPanelEdge, PanelEdge) > 600;
    }

    void Open(const Box& button, const Box& shown)
    {
        ASSERT_TRUE(session.Click(button)) << session.Output();
        ASSERT_TRUE(session.WaitForLook(shown, ShownLook)) << session.Output();
    }

    // The shipped script with the text probe before it.
    void Probe(const std::string& script)
    {
        const std::string path = "Data/Scripts/" + script;
        session.Folder().Write(path, kTextProbe + session.Folder().Read(path));
    }
    std::string Probed() const { return session.Folder().Exists("probe.txt") ? session.Folder().Read("probe.txt") : ""; }
    // Waits until the probe has noted the line (after the first from of its
    // characters).
    bool Noted(const std::string& line, std::size_t from = 0, double seconds = 60) const
    {
        return PollUntil([&] { return Probed().find(line + "\n", from) != std::string::npos; }, seconds);
    }

    DemoSession session{{"Scripts"}};
};

TEST_F(ScreensTest, EscGoesBackOneScreenFromEveryScreen)
{
    // With an Actions.cfg cut in half: the menu's line is among those lost.
    const std::string shipped = session.Folder().Read("Actions.cfg");
    const std::string cut = shipped.substr(0, shipped.size() / 2);
    ASSERT_EQ(cut.find("menu;"), std::string::npos) << cut;
    session.Folder().Write("Actions.cfg", cut);
    ASSERT_TRUE(session.Start()) << session.Output();
    // The score table first: its script then hears every key from here on.
    ASSERT_NO_FATAL_FAILURE(Open(kScores, kScoresBack));
    // Scores → main menu, whose Options open the options.
    ASSERT_NO_FATAL_FAILURE(EscTo(kOptions, "the main menu"));
    ASSERT_TRUE(session.WaitForLook(kOptionsKeys, ShownLook)) << session.Output();
    // Keys → options (their sound up and down, back as it was).
    ASSERT_NO_FATAL_FAILURE(Open(kOptionsKeys, kFirstKey));
    ASSERT_NO_FATAL_FAILURE(EscTo(kOptionsSoundUp, "the options"));
    ASSERT_TRUE(session.Click(kOptionsSoundDown));
    // Options → main menu; the load slots → main menu.
    ASSERT_NO_FATAL_FAILURE(EscTo(kLoad, "the main menu"));
    ASSERT_TRUE(session.WaitForLook(SaveRow(13), ShownLook)) << session.Output();
    ASSERT_NO_FATAL_FAILURE(EscTo(kNewGame, "the main menu"));

    // A new game's shop: the save slots → shop, the missions → shop.
    ASSERT_TRUE(session.WaitForLook(kShopMissions, ShownLook)) << session.Output();
    ASSERT_NO_FATAL_FAILURE(Open(kShopSave, SaveRow(13)));
    ASSERT_NO_FATAL_FAILURE(EscTo(ShopTab(2), "the shop"));
    ASSERT_NO_FATAL_FAILURE(Open(kShopMissions, Mission(1)));
    ASSERT_NO_FATAL_FAILURE(EscTo(ShopTab(1), "the shop"));
    // Shop → main menu, whose Continue goes back to the shop.
    ASSERT_NO_FATAL_FAILURE(EscTo(kContinue, "the main menu"));

    // A mission → shop, unsaved; the shop → main menu, and out.
    ASSERT_TRUE(session.WaitForLook(kShopMissions, ShownLook)) << session.Output();
    ASSERT_NO_FATAL_FAILURE(Open(kShopMissions, Mission(1)));
    ASSERT_TRUE(session.Click(Mission(1))) << session.Output();
    ASSERT_TRUE(WaitForMission()) << "no mission\n" << session.Output();
    // The cursor is left where the mission's row was, over the shop's
    // middle tabs: the last tab is clear of it.
    ASSERT_NO_FATAL_FAILURE(EscTo(ShopTab(7), "the shop"));
    session.Key("Escape");
    EXPECT_EQ(session.ExitFromMainMenu(), 0) << session.Output();
    // The cut file is named, and written back whole, with no line of junk.
    EXPECT_NE(session.Output().find("Actions.cfg: 1 of its"), std::string::npos) << session.Output();
    EXPECT_NE(session.Output().find("Actions.cfg lacks "), std::string::npos) << session.Output();
    EXPECT_EQ(session.Folder().Read("Actions.cfg"), shipped);
}

TEST_F(ScreensTest, TheBloomSwitchLightsTheSceneAtOnceAndIsKept)
{
    ASSERT_TRUE(session.Start()) << session.Output();
    const Screen before = session.Shot();
    ASSERT_GE(before.width, 640u);

    // Switched on in the options: back on the main menu, the tree glows.
    ASSERT_NO_FATAL_FAILURE(Open(kOptions, kOptionsBloom));
    ASSERT_TRUE(session.Click(kOptionsBloom));
    ASSERT_NO_FATAL_FAILURE(Open(kOptionsBack, kNewGame));
    const Screen after = session.ShotWhen([&](const Screen& s) { return MeanRed(s, kTree) > MeanRed(before, kTree) + 12; });
    SaveShotIfAsked(after, "VEXMOOR_SCREENSHOT");
    ASSERT_GE(after.width, 640u);
    EXPECT_GT(MeanRed(after, kTree), MeanRed(before, kTree) + 12) << "no glow";

    // Kept in config.cfg at the end.
    EXPECT_EQ(session.ExitFromMainMenu(), 0) << session.Output();
    const std::string config = session.Folder().Read("config.cfg");
    EXPECT_NE(config.find("bloom = 1\r\n"), std::string::npos) << config;
}

TEST_F(ScreensTest, BrightnessLightsOrDarkensTheSceneButNotTheMenuAndIsKept)
{
    ASSERT_TRUE(session.Start()) << session.Output();
    const Screen before = session.Shot();
    ASSERT_GE(before.width, 640u);

    // Up five tenths to its most: back on the main menu, the scene behind
    // it is brighter and the buttons (which the scene shows through a
    // little) nearly as they were.
    ASSERT_NO_FATAL_FAILURE(Open(kOptions, kOptionsBrightUp));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(session.Click(kOptionsBrightUp)) << session.Output();
    ASSERT_NO_FATAL_FAILURE(Open(kOptionsBack, kNewGame));
    const Screen brighter =
        session.ShotWhen([&](const Screen& s) { return MeanRed(s, kTree) > MeanRed(before, kTree) * 1.25; });
    SaveShotIfAsked(brighter, "VEXMOOR_SCREENSHOT_BRIGHTER");
    ASSERT_GE(brighter.width, 640u);
    EXPECT_GT(MeanRed(brighter, kTree), MeanRed(before, kTree) * 1.25) << "the scene is no brighter";
    EXPECT_LT(MeanRed(brighter, kNewGame), MeanRed(before, kNewGame) * 1.1) << "the menu changed with it";

    // Down to its least: darker than as it started.
    ASSERT_NO_FATAL_FAILURE(Open(kOptions, kOptionsBrightDown));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(session.Click(kOptionsBrightDown)) << session.Output();
    ASSERT_NO_FATAL_FAILURE(Open(kOptionsBack, kNewGame));
    const Screen darker = session.ShotWhen([&](const Screen& s) { return MeanRed(s, kTree) < MeanRed(before, kTree) * 0.75; });
    ASSERT_GE(darker.width, 640u);
    EXPECT_LT(MeanRed(darker, kTree), MeanRed(before, kTree) * 0.75) << "the scene is no darker";

    // Kept in config.cfg at the end, at its least.
    EXPECT_EQ(session.ExitFromMainMenu(), 0) << session.Output();
    const std::string config = session.Folder().Read("config.cfg");
    EXPECT_NE(config.find("brightness = 0.05"), std::string::npos) << config;
}

TEST_F(ScreensTest, ASaleLeavesTheShopsRowsInPlaceAndTheNextChoiceClearsItsHint)
{
    ASSERT_TRUE(session.Start()) << session.Output();
    ASSERT_NO_FATAL_FAILURE(Open(kNewGame, kShopMissions));
    ASSERT_TRUE(session.WaitForLook(ShopItem(1), ShownLook)) << session.Output();

    // The light gun sold: "Sold" shows, and it goes back on sale without
    // moving the machine gun out of the first row.
    ASSERT_NO_FATAL_FAILURE(Open(ShopPlace(1), kShopSell));
    ASSERT_TRUE(session.Click(kShopSell));
    const Screen sold = WaitForRegion(session.X(), kShopHint.x, kShopHint.y, kShopHint.x + kShopHint.w,
                                      kShopHint.y + kShopHint.h, TextWhite, 20);
    EXPECT_GT(BoxPixels(sold, kShopHint, TextWhite), 20) << "no hint after the sale";
    ASSERT_TRUE(session.WaitForLook(ShopItem(2), ShownLook)) << "the light gun is not back on sale";

    // The first row chosen: the hint goes, and Buy buys the machine gun.
    ASSERT_NO_FATAL_FAILURE(Open(ShopItem(1), kShopBuy));
    const Screen chosen = session.ShotWhen([&](const Screen& s) { return BoxPixels(s, kShopHint, TextWhite) == 0; });
    ASSERT_GE(chosen.width, 640u);
    EXPECT_EQ(BoxPixels(chosen, kShopHint, TextWhite), 0) << "the sale's hint stays";
    ASSERT_TRUE(session.Click(kShopBuy));
    ASSERT_NO_FATAL_FAILURE(Open(kShopMissions, Mission(1)));
    ASSERT_TRUE(session.WaitForFile("Data/Saves/save13.sav", "", 20)) << session.Output();
    const SaveFile leaving = ReadSaveFile("Data\\Saves\\save13.sav");
    ASSERT_TRUE(leaving.read);
    EXPECT_EQ(leaving.car[0], "mgun");
    EXPECT_EQ(leaving.money, 2000 + 150 - 400);
    session.Key("Escape");
    ASSERT_TRUE(session.WaitForLook(kShopMenu, ShownLook)) << session.Output();
    ASSERT_TRUE(session.Click(kShopMenu));
    EXPECT_EQ(session.ExitFromMainMenu(), 0) << session.Output();
}

TEST_F(ScreensTest, SmartBombsBoughtAddToTheThreeEveryCarIsGiven)
{
    ASSERT_TRUE(session.Start()) << session.Output();
    ASSERT_NO_FATAL_FAILURE(Open(kNewGame, kShopMissions));
    ASSERT_NO_FATAL_FAILURE(Open(ShopTab(3), ShopItem(1)));

    // One bought, sold back, and a sale of the three given refused; then
    // one bought again: four on the car, 1500 paid.
    ASSERT_NO_FATAL_FAILURE(Open(ShopItem(1), kShopBuy));
    ASSERT_TRUE(session.Click(kShopBuy));
    ASSERT_NO_FATAL_FAILURE(Open(ShopPlace(1), kShopSell));
    ASSERT_TRUE(session.Click(kShopSell));
    ASSERT_TRUE(session.Click(kShopSell));
    ASSERT_NO_FATAL_FAILURE(Open(ShopItem(1), kShopBuy));
    ASSERT_TRUE(session.Click(kShopBuy));
    ASSERT_NO_FATAL_FAILURE(Open(kShopMissions, Mission(1)));
    ASSERT_TRUE(session.WaitForFile("Data/Saves/save13.sav", "", 20)) << session.Output();
    const SaveFile leaving = ReadSaveFile("Data\\Saves\\save13.sav");
    ASSERT_TRUE(leaving.read);
    EXPECT_EQ(leaving.money, 500);
    EXPECT_EQ(leaving.car[8], "super");
    EXPECT_EQ(leaving.car[9], "4");

    // The mission keeps the four: left, and the car saved as it came back.
    ASSERT_TRUE(session.Click(Mission(1))) << session.Output();
    ASSERT_TRUE(WaitForMission()) << "no mission\n" << session.Output();
    session.Key("Escape");
    ASSERT_NO_FATAL_FAILURE(Open(kShopSave, SaveRow(13)));
    ASSERT_TRUE(session.Click(SaveRow(1)));
    ASSERT_TRUE(session.WaitForFile("Data/Saves/save1.sav", "", 20)) << session.Output();
    const SaveFile played = ReadSaveFile("Data\\Saves\\save1.sav");
    ASSERT_TRUE(played.read);
    EXPECT_EQ(played.car[9], "4");
    EXPECT_EQ(played.money, 500);
    session.Key("Escape");
    ASSERT_TRUE(session.WaitForLook(kShopMenu, ShownLook)) << session.Output();
    ASSERT_TRUE(session.Click(kShopMenu));
    EXPECT_EQ(session.ExitFromMainMenu(), 0) << session.Output();
}

TEST_F(ScreensTest, TheSaveSlotsNumberTheMissionsAsTheMissionsScreenDoes)
{
    // Slot 1 holds the first mission's game (index 0), slot 2 the third's,
    // as the game describes them; no "1" stands in either description.
    SaveFile first;
    first.description = "Mission 0: Moon - 20:00, 03/03/2030";
    first.car = {"lgun", "", "", "", "", "bamper1", "engine1", "armor1", "super", "3", "mine1"};
    SaveFile third = first;
    third.description = "Mission 2: Mars - 20:00, 03/03/2030";
    third.mission = 2;
    session.Folder().Write("Data/Saves/save1.sav", SaveFileBytes(first));
    session.Folder().Write("Data/Saves/save2.sav", SaveFileBytes(third));

    // The first reads "Mission 1", the third "Mission 3": slot 1's
    // description holds the "1" its slot number is drawn with, slot 2's not.
    ASSERT_TRUE(session.Start()) << session.Output();
    ASSERT_NO_FATAL_FAILURE(Open(kLoad, SaveRow(13)));
    auto number = [](int slot) { return Box{SaveRow(slot).x + 12, SaveRow(slot).y + 3, 32, 22}; };
    auto description = [](int slot) { return Box{SaveRow(slot).x + 44, SaveRow(slot).y + 3, 540, 22}; };
    const Screen shot = session.ShotWhen([&](const Screen& s) {
        const Patch drawn = CutDrawn(s, number(1));
        return drawn.w * drawn.h > 20 && Holds(s, description(1), drawn);
    });
    SaveShotIfAsked(shot, "VEXMOOR_SCREENSHOT");
    ASSERT_GE(shot.width, 640u);
    const Patch one = CutDrawn(shot, number(1));
    ASSERT_GT(one.w * one.h, 20) << "no slot number";
    EXPECT_TRUE(Holds(shot, description(1), one)) << "the first mission's save does not read \"Mission 1\"";
    EXPECT_FALSE(Holds(shot, description(2), one)) << "the third mission's save reads a 1";

    // What the game writes stays as it was: a new game saved in slot 3 is
    // described from 0.
    session.Key("Escape");
    ASSERT_NO_FATAL_FAILURE(Open(kNewGame, kShopMissions));
    ASSERT_NO_FATAL_FAILURE(Open(kShopSave, SaveRow(13)));
    ASSERT_TRUE(session.Click(SaveRow(3)));
    ASSERT_TRUE(session.WaitForFile("Data/Saves/save3.sav", "", 20)) << session.Output();
    EXPECT_EQ(ReadSaveFile("Data\\Saves\\save3.sav").description.substr(0, 18), "Mission 0: Moon - ");
    session.Key("Escape");
    ASSERT_TRUE(session.WaitForLook(kShopMenu, ShownLook)) << session.Output();
    ASSERT_TRUE(session.Click(kShopMenu));
    EXPECT_EQ(session.ExitFromMainMenu(), 0) << session.Output();
}

TEST_F(ScreensTest, APickupsTextShowsOnTheDisplay)
{
    session.Folder().Write("Data/Scripts/level.lua", kDroppingLevel);
    ASSERT_TRUE(session.Start()) << session.Output();
    ASSERT_NO_FATAL_FAILURE(Open(kNewGame, kShopMissions));
    ASSERT_NO_FATAL_FAILURE(Open(kShopMissions, Mission(1)));
    ASSERT_TRUE(session.Click(Mission(1))) << session.Output();
    ASSERT_TRUE(WaitForMission()) << "no mission\n" << session.Output();
    const Screen before = session.Shot();
    EXPECT_LT(BoxPixels(before, kPickupLine, TextWhite), 100) << "the pickup's line is taken before any pickup";

    // The bonus under the car is collected at once, and its text shows.
    session.Folder().Write("drop", "");
    const Screen after = WaitForRegion(session.X(), kPickupLine.x, kPickupLine.y, kPickupLine.x + kPickupLine.w,
                                       kPickupLine.y + kPickupLine.h, TextWhite, 300, 120);
    SaveShotIfAsked(after, "VEXMOOR_SCREENSHOT");
    EXPECT_GT(BoxPixels(after, kPickupLine, TextWhite), 300) << "no pickup text\n" << session.Output();
    session.Key("Escape");
    ASSERT_TRUE(session.WaitForLook(kShopMenu, ShownLook)) << session.Output();
    ASSERT_TRUE(session.Click(kShopMenu));
    EXPECT_EQ(session.ExitFromMainMenu(), 0) << session.Output();
}

// The keys rebound as a player does it: Esc at "Press a key" keeps the old
// key and still goes back afterwards; a key another action had moves, and
// the hint line names the action left without one; the menu's key stays
// Esc. A screen shown under the resting cursor lights the button there at
// once: the options' Keys under the cursor that clicked Options.
TEST_F(ScreensTest, KeysAreReboundWithEscCancellingAndAKeyTakenMoved)
{
    Probe("keys.lua");
    ASSERT_TRUE(session.Start()) << session.Output();
    const std::string shipped = session.Folder().Read("Actions.cfg");
    ASSERT_NE(shipped.find("forward;Accelerate;W\r\n"), std::string::npos) << shipped;
    ASSERT_NE(shipped.find("menu;Menu;Esc\r\n"), std::string::npos) << shipped;

    ASSERT_TRUE(session.Click(kOptions)) << session.Output();
    EXPECT_TRUE(session.WaitForLook(kOptionsKeys, HoverLook, 60)) << "the button under the cursor is not lit";
    ASSERT_NO_FATAL_FAILURE(Open(kOptionsKeys, kFirstKey));

    // Accelerate's key clicked, then Esc: nothing changes, nothing is written.
    ASSERT_TRUE(session.Click(kFirstKey));
    ASSERT_TRUE(Noted("hint =keys_waiting")) << Probed();
    session.Key("Escape");
    ASSERT_TRUE(Noted("hint =keys_cancelled")) << Probed();
    EXPECT_EQ(session.Folder().Read("Actions.cfg"), shipped);
    // Esc goes back as before: to the options, and in again.
    ASSERT_NO_FATAL_FAILURE(EscTo(kOptionsSoundUp, "the options"));
    ASSERT_TRUE(session.Click(kOptionsSoundDown));
    ASSERT_NO_FATAL_FAILURE(Open(kOptionsKeys, kFirstKey));

    // S, the brake's: Accelerate takes it, the brake is left without a key.
    std::size_t from = Probed().size();
    ASSERT_TRUE(session.Click(kFirstKey));
    ASSERT_TRUE(Noted("hint =keys_waiting", from)) << Probed();
    session.Key("s");
    ASSERT_TRUE(session.WaitForFile("Actions.cfg", "forward;Accelerate;S\r\n")) << session.Folder().Read("Actions.cfg");
    EXPECT_NE(session.Folder().Read("Actions.cfg").find("backward;Brake / reverse;undefined\r\n"), std::string::npos);
    EXPECT_TRUE(Noted("hint Brake / reverse has no key now", from)) << Probed();

    // The menu's key: a click says it stays on Esc and waits for nothing,
    // so that the next key is no binding but the keys screen's own: Esc
    // after it leaves the keys and the options.
    from = Probed().size();
    ASSERT_TRUE(session.Click(KeyRow(16)));
    ASSERT_TRUE(Noted("hint =keys_menu_esc", from)) << Probed();
    session.Key("m");
    ASSERT_NO_FATAL_FAILURE(EscTo(kOptionsSoundUp, "the options"));
    EXPECT_EQ(Probed().find("hint =keys_waiting", from), std::string::npos) << Probed();
    EXPECT_NE(session.Folder().Read("Actions.cfg").find("menu;Menu;Esc\r\n"), std::string::npos);
    ASSERT_TRUE(session.Click(kOptionsSoundDown));
    session.Key("Escape");
    EXPECT_EQ(session.ExitFromMainMenu(), 0) << session.Output();
}

// The whole game won (a save before the last mission, which the test's
// level script wins): the score table does not say the game is over but
// that it is won; a save made after it reads "Game won", not a twelfth
// mission; and the first mission played again is the first mission on the
// display, with its own words and no target arrows.
TEST_F(ScreensTest, AfterTheWholeGameIsWonTheScreensSaySo)
{
    SaveFile last;
    last.description = "Mission 10: Venus - 20:00, 03/03/2030";
    last.money = 9000;
    last.mission = 10;
    last.car = {"lgun", "rlauncher", "firethrower", "", "", "bamper1", "engine1", "armor1", "super", "3", "mine1"};
    session.Folder().Write("Data/Saves/save1.sav", SaveFileBytes(last));
    const std::string level = session.Folder().Read("Data/Scripts/level.lua");
    session.Folder().Write("Data/Scripts/level.lua", kFinishing + level);
    for (const char* script : {"scores.lua", "saves.lua", "gamemenu.lua"}) Probe(script);

    ASSERT_TRUE(session.Start()) << session.Output();
    ASSERT_NO_FATAL_FAILURE(Open(kLoad, SaveRow(13)));
    ASSERT_TRUE(session.Click(SaveRow(1)));
    ASSERT_TRUE(session.PlayMission(11)) << session.Output();
    ASSERT_TRUE(WaitForMission()) << "no mission\n" << session.Output();
    session.Folder().Write("finish", "");

    // The score table: won, not over.
    ASSERT_TRUE(Noted("hint =scores_game_won", 0, 120)) << Probed() << session.Output();
    EXPECT_EQ(Probed().find("scores_game_over"), std::string::npos) << Probed();

    // Back in the shop, saved into slot 2: the slot reads "Game won" and the
    // time; the file keeps the game's own description.
    ASSERT_NO_FATAL_FAILURE(EscTo(kShopSave, "the shop"));
    ASSERT_TRUE(session.WaitForLook(SaveRow(13), ShownLook)) << session.Output();
    std::size_t from = Probed().size();
    ASSERT_TRUE(session.Click(SaveRow(2)));
    ASSERT_TRUE(session.WaitForFile("Data/Saves/save2.sav", "", 20)) << session.Output();
    ASSERT_TRUE(Noted("hint =save_done", from)) << Probed();
    const std::string saved = Probed().substr(from);
    EXPECT_NE(saved.find("slot2 Game won - "), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Mission 12"), std::string::npos) << saved;
    EXPECT_EQ(ReadSaveFile("Data\\Saves\\save2.sav").description.substr(0, 15), "Mission 11:  - ");

    // The first mission again: the first mission's words on the display.
    session.Key("Escape");
    from = Probed().size();
    ASSERT_TRUE(session.PlayMission(1)) << session.Output();
    ASSERT_TRUE(WaitForMission()) << "no mission\n" << session.Output();
    EXPECT_TRUE(Noted("mission Drive to the next checkpoint", from, 60)) << Probed().substr(from);
    EXPECT_EQ(Probed().find("mission Go to the next checkpoint", from), std::string::npos) << Probed().substr(from);
    session.Key("Escape");
    ASSERT_TRUE(session.WaitForLook(kShopMenu, ShownLook)) << session.Output();
    ASSERT_TRUE(session.Click(kShopMenu));
    EXPECT_EQ(session.ExitFromMainMenu(), 0) << session.Output();
}

// The layouts at 640 × 480: the keys screen has its title; the shop's line
// of numbers of its widest weapons (the Gauss gun, the twin light gun; all
// are on sale in a hard game) ends clear of the screen's right edge.
TEST_F(ScreensTest, TheScreensFitSixHundredAndFortyByFourHundredAndEighty)
{
    ASSERT_TRUE(session.Start()) << session.Output();
    ASSERT_NO_FATAL_FAILURE(Open(kOptions, kOptionsKeys));
    ASSERT_NO_FATAL_FAILURE(Open(kOptionsKeys, kFirstKey));
    const Box title{240, 2, 160, 28};
    const Screen keys = session.ShotWhen([&](const Screen& s) { return BoxPixels(s, title, TextWhite) > 40; });
    SaveShotIfAsked(keys, "VEXMOOR_SCREENSHOT_KEYS");
    EXPECT_GT(BoxPixels(keys, title, TextWhite), 40) << "the keys screen has no title";
    session.Key("Escape");
    ASSERT_TRUE(session.WaitForLook(kOptionsDifficulty, ShownLook)) << session.Output();
    ASSERT_TRUE(session.Click(kOptionsDifficulty));
    ASSERT_NO_FATAL_FAILURE(Open(kOptionsBack, kNewGame));
    ASSERT_NO_FATAL_FAILURE(Open(kNewGame, kShopMissions));

    const Box numbers{326, 276, 314, 30};
    const Box edge{620, 276, 20, 30};
    for (int row : {8, 4}) {
        SCOPED_TRACE("weapon row " + std::to_string(row));
        ASSERT_NO_FATAL_FAILURE(Open(ShopItem(row), kShopBuy));
        const Screen shot = session.ShotWhen([&](const Screen& s) { return BoxPixels(s, numbers, TextWhite) > 100; });
        SaveShotIfAsked(shot, "VEXMOOR_SCREENSHOT_SHOP");
        EXPECT_GT(BoxPixels(shot, numbers, TextWhite), 100) << "no numbers";
        EXPECT_EQ(BoxPixels(shot, edge, TextWhite), 0) << "the numbers reach the edge";
    }
    ASSERT_TRUE(session.Click(kShopMenu));
    EXPECT_EQ(session.ExitFromMainMenu(), 0) << session.Output();
}

}  // namespace
