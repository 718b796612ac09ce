/*
 * Checks the game-data script functions by calling each through LuaCall with argument text and
 * comparing the values it returns as strings. The fixture fills a CPGameData with one small
 * catalogue per item kind plus a few texts. The functions read and change that data, the enemy
 * table and files in the working directory without being passed them. Each test sets fields
 * directly, calls functions, then checks the returned values or the fields and files they changed.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/CPSettings.h"
#include "files/CPScramble.h"
#include "game/CPEnemyTable.h"
#include "game/CPGameData.h"
#include "gameapi/MissionFunctions.h"
#include "gameapi/ScoreFunctions.h"
#include "gameapi/ShopFunctions.h"
#include "support/LuaCall.h"
#include "support/ScratchDir.h"

namespace {

using namespace GameFunctions;


class GameDataFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        difficulty = 0;
        // Each row is semicolon fields whose last one is compared with the current mission when
        // names on sale are listed. The values 0, 1, 3, 15 and 99 let the listing test bring lgun,
        // gauss and late into sale step by step while never stays out.
        ReadCatalogue("lgun;w_l;100;1;0.5;2;3.5;4;5;6.5;7;wd_l;0\n"
                      "mgun;w_m;200;1;0;1;1;1;1;1;1;wd_m;1\n"
                      "gauss;w_g;300;1;0;1;1;1;1;1;1;wd_g;3\n"
                      "late;w_x;300;1;0;1;1;1;1;1;1;wd_x;15\n"
                      "never;w_n;300;1;0;1;1;1;1;1;1;wd_n;99\n",
                      data.weapons);
        ReadCatalogue("mine1;m_1;50;1;0.5;0.25;20;1.5;4;40;md_1;0\n", data.mines);
        ReadCatalogue("super;s_1;1000;sd_1;0\n", data.superWeapons);
        ReadCatalogue("bamper1;b_1;30;12.5;bd_1;0\nbamper2;b_2;60;20;bd_2;2\n", data.bumpers);
        ReadCatalogue("repair;e_1;10;2;ed_1;0\nlaser;e_2;20;1;ed_2;0\ndamage;e_3;30;1;ed_3;0\n", data.equipment);
        ReadCatalogue("armor1;a_1;20;100;ad_1;0\n", data.armour);
        ReadCatalogue("engine1;d_1;40;30;1;0.5;0.25;0.125;dd_1;0\n", data.engines);
        // Only the light gun's text keys resolve, so every other record's text fields come back as
        // empty strings.
        data.texts["w_l"] = "Light gun";
        data.texts["wd_l"] = "A small gun";
        data.texts["noname"] = "Nobody";
    }
    // The global difficulty setting outlives a test, and the difficulty test changes it, so it is
    // reset here as well as in SetUp.
    void TearDown() override { difficulty = 0; }

    // Files the functions write by relative path, such as Data/scores.dat, are looked for here.
    ScratchDir dir;
    // The script functions reach this object without being passed it. A CPGameData built later in
    // a test, as in the AutoSetting cases, takes its place for the calls that follow.
    CPGameData data;
    CPEnemyTable enemies;
    LuaCall lua;
};

TEST_F(GameDataFunctionsTest, RecordsComeInFieldOrderWithTheirTexts)
{
    struct Case {
        lua_CFunction f;
        const char* name;
        Values want;
    };
    // Text keys come back as their texts, or empty when a key has none, and the numbers come back
    // as written, such as 0.5 and 6.5. A name not in the catalogue, nil or a table gives no values
    // at all.
    const Case cases[] = {
        {GetWeaponInfo, "'lgun'", {"Light gun", "100", "1", "0.5", "2", "3.5", "4", "5", "6.5", "7", "A small gun", "0"}},
        {GetMineInfo, "'mine1'", {"", "50", "1", "0.5", "0.25", "20", "1.5", "4", "40", "", "0"}},
        {GetSuperWeaponInfo, "'super'", {"", "1000", "", "0"}},
        {GetBumperInfo, "'bamper1'", {"", "30", "12.5", "", "0"}},
        {GetEquipmentInfo, "'repair'", {"", "10", "2", "", "0"}},
        {GetArmorInfo, "'armor1'", {"", "20", "100", "", "0"}},
        {GetEngineInfo, "'engine1'", {"", "40", "30", "1", "0.5", "0.25", "0.125", "", "0"}},
        {GetWeaponInfo, "'nothing'", {}},
        {GetBumperInfo, "nil", {}},
        {GetArmorInfo, "{}", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lua.Call(c.f, c.name), c.want);
    }
    EXPECT_TRUE(data.texts.Find("m_1"));  // a key looked up and missing is added
}

TEST_F(GameDataFunctionsTest, NamesOnSaleFollowTheMissionTheFlagAndTheCar)
{
    data.currentMission = 1;
    data.shopCar.weapons = {"mgun", "", "mgun"};
    data.shopCar.equipment = {"laser", ""};
    data.shopCar.bumper = "bamper1";
    // mgun's mission is 1, yet it is left out because the car in the shop carries it. The same
    // holds for laser among the equipment and bamper1 among the bumpers, while bamper2 waits for
    // mission 2.
    EXPECT_EQ(lua.Call(GetWeaponNames), (Values{"1", "{lgun}"}));
    EXPECT_EQ(lua.Call(GetEquipmentNames), (Values{"2", "{repair,damage}"}));
    EXPECT_EQ(lua.Call(GetBumperNames), (Values{"0", "{}"}));
    EXPECT_EQ(lua.Call(GetMineNames), (Values{"1", "{mine1}"}));
    EXPECT_EQ(lua.Call(GetArmorNames), (Values{"1", "{armor1}"}));
    EXPECT_EQ(lua.Call(GetEngineNames), (Values{"1", "{engine1}"}));
    data.currentMission = 3;
    // gauss, whose mission is 3, joins at mission 3: a name goes on sale at its own mission, not
    // after it.
    EXPECT_EQ(lua.Call(GetWeaponNames), (Values{"2", "{lgun,gauss}"}));
    data.difficult = true;  // everything up to mission 15
    data.currentMission = 0;
    EXPECT_EQ(lua.Call(GetWeaponNames), (Values{"3", "{lgun,gauss,late}"}));
    EXPECT_EQ(lua.Call(GetSuperWeaponNames), (Values{"1", "{super}"}));
    // With 99 super weapons on the car, super is no longer offered.
    data.shopCar.superWeaponCount = 99;
    EXPECT_EQ(lua.Call(GetSuperWeaponNames), (Values{"0", "{}"}));
}

TEST_F(GameDataFunctionsTest, CarInfoRoundTripsAndCommitCarriesTheUpgrades)
{
    // Levels set before SetCarInfo so their clearing shows.
    data.shopCar.upgradeLevels = {2, 3, 4};
    // The arguments in order are three weapons, two equipment slots, bumper, engine, armor, super
    // weapon, its count as text, and mine. nil reads back as an empty name and '12.7' as 12.
    lua.Call(SetCarInfo, "'lgun', 'mgun', nil, 'repair', '', 'bamper1', 'engine1', 'armor1', 'super', '12.7', 'mine1'");
    EXPECT_EQ(lua.Call(GetCarInfo),
              (Values{"lgun", "mgun", "", "repair", "", "bamper1", "engine1", "armor1", "super", "12", "mine1"}));
    EXPECT_EQ(data.shopCar.upgradeLevels, (std::array<std::int32_t, 3>{}));
    // Non-zero levels on the current car show that the commit copies the shop car's zeroed levels
    // over them.
    data.currentCar.upgradeLevels = {4, 4, 4};
    lua.Call(CommitCarSettings);
    EXPECT_EQ(lua.Call(GetRealCarInfo), lua.Call(GetCarInfo));
    EXPECT_EQ(data.currentCar.upgradeLevels, (std::array<std::int32_t, 3>{}));
    // The name lookup is case-sensitive.
    EXPECT_EQ(lua.Call(IsValidGameDataName, "'bamper2'"), Values{"true"});
    EXPECT_EQ(lua.Call(IsValidGameDataName, "'Bamper2'"), Values{"false"});
}

TEST_F(GameDataFunctionsTest, MoneyMissionAndKills)
{
    const struct {
        const char* set;
        const char* get;
    } money[] = {{"99.9", "99"},         {"-5.5", "-5"},          {"1e30", "2147483647"},
                 {"-1e30", "-2147483648"}, {"0/0", "0"},            {"1/0", "2147483647"},
                 {"'12.7'", "12"}};
    // For example, 1e30 is past the 32-bit top and reads back as 2147483647, -5.5 is cut toward
    // zero to -5, and NaN from 0/0 gives 0.
    for (const auto& m : money) {
        lua.Call(SetMoney, m.set);
        EXPECT_EQ(lua.Call(GetMoney), Values{m.get}) << m.set;
    }
    // Integer arguments that are no number or beyond 32 bits: 0, or held
    // at the ends of the range.
    const struct {
        const char* set;
        const char* mission;
        const char* kills;
    } whole[] = {{"4.9", "4", "4"},
                 {"-3.5", "-3", "-3"},
                 {"0/0", "0", "0"},
                 {"1e12", "2147483647", "2147483647"},
                 {"-1/0", "-2147483648", "-2147483648"}};
    for (const auto& w : whole) {
        lua.Call(SetCurrentMission, w.set);
        EXPECT_EQ(lua.Call(GetCurrentMission), Values{w.mission}) << w.set;
        lua.Call(SetKills, w.set);
        // Kills stored by SetKills are read back through GetScore.
        EXPECT_EQ(lua.Call(GetScore), Values{w.kills}) << w.set;
    }
}

TEST_F(GameDataFunctionsTest, AutoSettingWalksDownFromTheMissionsLastPreset)
{
    // The fitted car is sold back: budget 50 + 300.
    data.ReadShop("lgun\nmgun\ngauss\nlgun;gauss\n");  // prices 100, 200, 300, 400
    // At mission 1 the walk starts at preset 2, gauss for 300. The 350 budget pays for it, leaving
    // 50 with gauss fitted again.
    data.currentMission = 1;
    data.money = 50;
    data.shopCar.weapons[0] = "gauss";
    lua.Call(AutoSetting);
    EXPECT_EQ(data.shopCar.weapons[0], "gauss");
    EXPECT_FLOAT_EQ(data.money, 50);

    struct Case {
        std::int32_t mission;
        std::size_t presetCount;
        float money;
        const char* fitted;  // weapon 1 afterwards
        float moneyAfter;
    };
    // With 250, preset 2 at 300 is too dear, so preset 1, mgun at 200, is fitted and 50 remains.
    // At mission 5 the walk starts at the last preset, 3, whose first weapon is lgun; its 400
    // leaves 600.
    const Case cases[] = {
        {1, 4, 1000, "gauss", 700},  // looks at presets 2, 1, 0
        {1, 4, 250, "mgun", 50},
        {1, 4, 50, "", 50},          // none affordable: nothing changes
        {0, 4, 1000, "", 1000},      // mission 0: nothing to walk
        {5, 4, 1000, "lgun", 600},   // fewer presets than the mission asks: from the last
        {2000000000, 4, 1000, "lgun", 600},
        {5, 0, 1000, "", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mission);
        // Each case gets fresh data so nothing fitted or spent carries over. Its empty car sells
        // back for nothing, so the budget is just its money.
        CPGameData fresh;
        // The prices match those of the catalogue the shop presets were read against.
        ReadCatalogue("lgun;k;100\nmgun;k;200\ngauss;k;300\n", fresh.weapons);
        // Takes the first presetCount of the presets read into data above.
        fresh.shopPresets.assign(data.shopPresets.begin(), data.shopPresets.begin() + c.presetCount);
        fresh.currentMission = c.mission;
        fresh.money = c.money;
        lua.Call(AutoSetting);
        EXPECT_EQ(fresh.shopCar.weapons[0], c.fitted);
        EXPECT_FLOAT_EQ(fresh.money, c.moneyAfter);
    }
}

TEST_F(GameDataFunctionsTest, ScoresEnterAtTheirPlaceAndIndicesOutsideTheTableNameNothing)
{
    // Entering needs a score above the table's lowest, 200 at place 11: 200 stays out and 201 gets
    // in.
    EXPECT_EQ(lua.Call(IsInTable, "200"), Values{"false"});
    EXPECT_EQ(lua.Call(IsInTable, "201"), Values{"true"});
    EXPECT_EQ(lua.Call(AddScore, "200"), Values{"-1"});
    // The natural call with a score that did not enter writes nothing.
    lua.Call(SetScoreLine, "'x', 200, -1");
    EXPECT_FALSE(dir.Exists("Data/scores.dat"));
    // Valid places run from 1 to 11. Anything else, including values beyond 32 bits, gives an
    // empty name with score 0.
    for (const char* outside : {"-1", "12", "1e12", "-1e12"})
        EXPECT_EQ(lua.Call(GetScoreLine, outside), (Values{"", "0"})) << outside;
    EXPECT_EQ(lua.Call(GetScoreLine, "11"), (Values{"PLAYER", "200"}));

    dir.Write("Data/keep.txt", "");
    // 3700.9 beats the top score of 3500 and gets place 1, but the table itself is unchanged until
    // SetScoreLine writes the line.
    EXPECT_EQ(lua.Call(AddScore, "3700.9"), Values{"1"});
    EXPECT_EQ(lua.Call(GetScoreLine, "1"), (Values{"PLAYER", "3500"}));  // a copy until written
    // The name passes through the texts table, so noname shows as Nobody. The score is cut to
    // 3700, and the old first entry moves down to place 2.
    lua.Call(SetScoreLine, "'noname', 3700.9, 1");
    EXPECT_EQ(lua.Call(GetScoreLine, "1"), (Values{"Nobody", "3700"}));
    EXPECT_EQ(lua.Call(GetScoreLine, "2"), (Values{"PLAYER", "3500"}));
    // NoName is not a text key, so it is kept as typed, and writing to a place already held
    // overwrites that line.
    lua.Call(SetScoreLine, "'NoName', 10, 11");
    EXPECT_EQ(lua.Call(GetScoreLine, "11"), (Values{"NoName", "10"}));
    // A name typed on and on keeps its first 64 bytes.
    std::string typed;
    // 500 copies of ab make 1000 bytes.
    for (int i = 0; i < 500; ++i) typed += "ab";
    lua.Call(SetScoreLine, "'" + typed + "', 5, 10");
    EXPECT_EQ(lua.Call(GetScoreLine, "10"), (Values{typed.substr(0, 64), "5"}));
    // The cut keeps whole characters: one of two or three bytes that would
    // straddle the 64th byte goes whole.
    auto repeat = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += text;
        return out;
    };
    const struct {
        std::string typed, kept;
    } names[] = {
        {"a" + repeat("\xc3\xa9", 40), "a" + repeat("\xc3\xa9", 31)},           // é: 63 bytes kept
        {repeat("\xc3\xa9", 40), repeat("\xc3\xa9", 32)},                       // ends on the 64th byte
        {"a" + repeat("\xe2\x82\xac", 30), "a" + repeat("\xe2\x82\xac", 21)},  // €: 64 bytes kept
        {"ab" + repeat("\xe2\x82\xac", 30), "ab" + repeat("\xe2\x82\xac", 20)},  // 62 bytes kept
        {"\xf0\x9f\x9a\x97" + repeat("x", 61) + "\xf0\x9f\x9a\x97", "\xf0\x9f\x9a\x97" + repeat("x", 60)},
    };
    // For the € case after ab: 2 + 3 × 20 = 62 ≤ 64 while 2 + 3 × 21 = 65, so 20 are kept. In the
    // last case, 4 bytes plus 60 x make 64, so the 61st x and the closing 4 bytes go.
    for (const auto& name : names) {
        lua.Call(SetScoreLine, "'" + name.typed + "', 6, 10");
        EXPECT_EQ(lua.Call(GetScoreLine, "10"), (Values{name.kept, "6"})) << name.typed;
    }

    // A second data object read back from the scores file shows the writes reached the disk.
    CPGameData reread;
    ASSERT_TRUE(reread.LoadScores());
    EXPECT_EQ(reread.highScores[1].name, "Nobody");
    EXPECT_EQ(reread.highScores[1].score, 3700);
}

TEST_F(GameDataFunctionsTest, DifficultyFlagAndSettingAreApart)
{
    // The damage coefficient checked below is taken from this file: the 3.0 seen when the flag is
    // cleared comes from it.
    dir.Write("DATA/coeff.dat", "2\n3\n4\n5\n");
    lua.Call(SetDifficulty, "1");
    // SetDifficulty writes the global setting, which GetDifficulty reads back as a boolean. It is
    // unrelated to the flag that GetDifficult returns as a number.
    EXPECT_EQ(difficulty, 1);
    EXPECT_EQ(lua.Call(GetDifficulty), Values{"true"});
    EXPECT_EQ(lua.Call(GetDifficult), Values{"0"});
    lua.Call(SetDifficult, "0");  // 0 is true for a script
    EXPECT_EQ(lua.Call(GetDifficult), Values{"1"});
    EXPECT_FLOAT_EQ(data.playerDamageCoefficient, 1.0f);
    lua.Call(SetDifficult, "false");
    EXPECT_FLOAT_EQ(data.playerDamageCoefficient, 3.0f);
    lua.Call(SetDifficulty, "0");
    EXPECT_EQ(lua.Call(GetDifficulty), Values{"false"});

    // The setting is held to its range, 0 to 1, as config.cfg is read with.
    const struct {
        const char* arg;
        int want;
    } settings[] = {{"2", 1}, {"1.9", 1}, {"1e308", 1}, {"1/0", 1}, {"-1", 0}, {"-1e308", 0}, {"0/0", 0}, {"0.5", 0}};
    for (const auto& c : settings) {
        // Starting from the opposite value makes a call that changes nothing fail.
        difficulty = 1 - c.want;
        lua.Call(SetDifficulty, c.arg);
        EXPECT_EQ(difficulty, c.want) << c.arg;
    }
}

TEST_F(GameDataFunctionsTest, EnemiesAndCheckpointRecords)
{
    // The first field holds both the name and the first value, and the quotes around the last
    // field are dropped.
    enemies.Read("walker 30;Walker;4;walker.tga;\"Slow\"\n");
    EXPECT_EQ(lua.Call(GetEnemyData, "'walker'"), (Values{"30", "Walker", "4", "walker.tga", "Slow"}));
    // An unknown name gives zeros and empty strings rather than no values.
    EXPECT_EQ(lua.Call(GetEnemyData, "'ghost'"), (Values{"0", "", "0", "", ""}));
    // A table argument raises a Lua error, and Call hands its message back as the first value.
    EXPECT_NE(lua.Call(GetEnemyData, "{}")[0].find("string expected"), std::string::npos);

    // GetCheckPointInfo returns the three values after each line's first number, then that number
    // last. The first line's trailing fields do not appear in the record.
    dir.Write("Data/Levels/a.mis", "12.5 1 2 3 walker,100 10\n1 4 5 6\n");
    lua.Call(LoadMissionInfo, "'a.mis'");
    EXPECT_EQ(lua.Call(GetCheckPointsCount), Values{"2"});
    EXPECT_EQ(lua.Call(GetCheckPointInfo, "0"), (Values{"1", "2", "3", "12.5"}));
    // Index 1.9 is cut to 1.
    EXPECT_EQ(lua.Call(GetCheckPointInfo, "1.9"), (Values{"4", "5", "6", "1"}));
    for (const char* outside : {"-1", "2", "1e12", "-1e12"})
        EXPECT_EQ(lua.Call(GetCheckPointInfo, outside), Values{}) << outside;
    // A missing file leaves no checkpoints rather than keeping the previous mission's.
    lua.Call(LoadMissionInfo, "'missing.mis'");
    EXPECT_EQ(lua.Call(GetCheckPointsCount), Values{"0"});
}

}  // namespace
