/*
 * Exercises the game-data layer through its public calls: catalogue parsing, the start-up files
 * read by Load, the high-score table and its scrambled save file, car prices and weapon upgrades,
 * mission files and the enemy table. Most file tests write inputs into a ScratchDir and then call
 * Load, LoadPlayer, LoadCoefficients, LoadScores or LoadMissionInfo on a fresh CPGameData, so each
 * case starts from the object's defaults. The helpers at the top build expected score tables and
 * the scores.dat byte layout by hand, so a saved file can be compared byte for byte after
 * Unscramble. The global difficulty setting is shared state that is reset around each
 * GameDataTest, and the mission tests install a preloader that records enemy kinds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/CPApplication.h"
#include "core/CPKernel.h"
#include "core/CPSettings.h"
#include "files/CPScramble.h"
#include "game/CPEnemyTable.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPlayer.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "support/ScratchDir.h"

namespace {

// The table a fresh CPGameData is expected to hold: twelve descending scores, each under the name
// PLAYER, as the tests check.
const std::int32_t kDefaultScores[] = {4000, 3500, 3000, 2500, 2000, 1800, 1600, 1400, 1200, 1000, 500, 200};

// Pulls just the scores out of the table so whole tables can be compared with EXPECT_EQ against a
// plain vector.
std::vector<std::int32_t> Scores(const CPGameData& data)
{
    std::vector<std::int32_t> scores;
    for (const ScoreEntry& entry : data.highScores) scores.push_back(entry.score);
    return scores;
}

// Copies kDefaultScores into a vector so it compares directly with the result of Scores.
std::vector<std::int32_t> DefaultScores()
{
    return {std::begin(kDefaultScores), std::end(kDefaultScores)};
}

// The scores.dat layout built by hand: per entry a u32 name length, the
// name's bytes, an i32 score, all little-endian.
std::vector<std::uint8_t> ScoreBytes(const std::vector<std::pair<std::string, std::int32_t>>& entries)
{
    std::vector<std::uint8_t> bytes;
    // Appends v least significant byte first; the same lambda writes both the length and the
    // score, the score cast to u32 so a negative one keeps its two's-complement bytes.
    auto u32 = [&bytes](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    for (const auto& [name, score] : entries) {
        u32(static_cast<std::uint32_t>(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
        u32(static_cast<std::uint32_t>(score));
    }
    return bytes;
}

// Takes the bytes by value and scrambles the copy in place, giving what a saved scores.dat holds
// for that layout.
std::vector<std::uint8_t> Scrambled(std::vector<std::uint8_t> bytes)
{
    Scramble(bytes.data(), bytes.size());
    return bytes;
}

// Twelve entries named prefix0 to prefix11 with scores from 9000 down to 7900 in steps of 100, so
// entry 11 scores 9000 - 1100.
std::vector<std::pair<std::string, std::int32_t>> Table(const std::string& prefix)
{
    std::vector<std::pair<std::string, std::int32_t>> entries;
    for (int i = 0; i < 12; ++i) entries.emplace_back(prefix + std::to_string(i), 9000 - 100 * i);
    return entries;
}

// ---- Catalogues ------------------------------------------------------------

// A line of n fields: name, display key, price, n - 5 numbers, description
// key and unlock mission, with two fields too many.
std::string FullLine(const std::string& name, int fieldCount)
{
    // For fieldCount 13 this gives 3 leading fields, 8 numbers of 2.5 and the two closing fields,
    // 13 in all, before extra and 99.
    std::string line = name + ";key_" + name + ";120";
    for (int i = 0; i < fieldCount - 5; ++i) line += ";2.5";
    return line + ";desc_" + name + ";7;extra;99";
}

template <class T>
void CheckCatalogue(int fieldCount)
{
    CPCatalogue<T> catalogue;
    // Four lines: the full one, one with only two fields, one whose quoted name and key hold a
    // semicolon, and a repeat of the name full that stops after the price.
    const std::string text = FullLine("full", fieldCount) + "\n" +
                             "short;key_short\n"
                             "\"quo;ted\";\"a;b\";5\n" +
                             "full;again;300\n";
    ReadCatalogue(text, catalogue);

    // All four lines become items, the repeat included, since items keeps file order.
    ASSERT_EQ(catalogue.items.size(), 4u);
    EXPECT_EQ(catalogue.items[0].first, "full");
    EXPECT_EQ(catalogue.items[0].second.price, 120);
    EXPECT_EQ(catalogue.items[0].second.descriptionKey, "desc_full");
    EXPECT_EQ(catalogue.items[0].second.unlockMission, 7);
    // A line with only a name and a key: everything else empty or 0.
    const T* shortItem = catalogue.Find("short");
    ASSERT_TRUE(shortItem);
    EXPECT_EQ(shortItem->displayKey, "key_short");
    EXPECT_EQ(shortItem->price, 0);
    EXPECT_EQ(shortItem->descriptionKey, "");
    EXPECT_EQ(shortItem->unlockMission, 0);
    // Quotes keep a ";" inside the field.
    const T* quoted = catalogue.Find("quo;ted");
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->displayKey, "a;b");
    EXPECT_EQ(quoted->price, 5);
    // A repeated name: listed twice, the map holds the later line.
    EXPECT_EQ(catalogue.items[3].first, "full");
    // Only three distinct names, so the map has three entries while items has four.
    EXPECT_EQ(catalogue.byName.Size(), 3u);
    EXPECT_EQ(catalogue.Find("full")->price, 300);
    // The later full line has no unlock field, so its 0 replaces the 7 from the first line rather
    // than merging the two.
    EXPECT_EQ(catalogue.Find("full")->unlockMission, 0);
    EXPECT_TRUE(catalogue.Lists("quo;ted"));
    EXPECT_FALSE(catalogue.Lists("missing"));
}

TEST(CatalogueTest, EveryLayoutReadsShortLongQuotedAndRepeatedLines)
{
    // The count per type is how many fields that catalogue's layout takes; FullLine pads each line
    // with the numbers needed so the description key and unlock mission fall in the right columns
    // for every type.
    CheckCatalogue<WeaponInfo>(13);
    CheckCatalogue<MineInfo>(12);
    CheckCatalogue<SuperWeaponInfo>(5);
    CheckCatalogue<BumperInfo>(6);
    CheckCatalogue<EquipmentInfo>(6);
    CheckCatalogue<ArmorInfo>(6);
    CheckCatalogue<EngineInfo>(10);
}

TEST(CatalogueTest, NumbersLandInTheirFields)
{
    CPCatalogue<WeaponInfo> weapons;
    // Every number in the line is distinct, so a field read from the wrong column shows up as a
    // mismatch.
    ReadCatalogue("g;k;10;2;0.5;3;4.5;5.5;6;7.5;8.5;d;4\n", weapons);
    const WeaponInfo& w = *weapons.Find("g");
    EXPECT_EQ(w.ammoPerShot, 2);
    EXPECT_FLOAT_EQ(w.float2, 0.5f);
    EXPECT_EQ(w.integer3, 3);
    EXPECT_FLOAT_EQ(w.damage, 4.5f);
    EXPECT_FLOAT_EQ(w.reloadRate, 5.5f);
    EXPECT_EQ(w.capacity, 6);
    EXPECT_FLOAT_EQ(w.fireRate, 7.5f);
    EXPECT_FLOAT_EQ(w.float8, 8.5f);

    CPCatalogue<MineInfo> mines;
    ReadCatalogue("m;k;10;2;0.5;1.5;3;4.5;5.5;6.5;d;4\n", mines);
    const MineInfo& m = *mines.Find("m");
    EXPECT_EQ(m.ammoPerMine, 2);
    EXPECT_EQ(m.capacity, 3);
    EXPECT_FLOAT_EQ(m.dropRate, 4.5f);
    EXPECT_FLOAT_EQ(m.triggerRadius, 5.5f);
    EXPECT_FLOAT_EQ(m.float7, 6.5f);

    CPCatalogue<EngineInfo> engines;
    ReadCatalogue("e;k;10;30;1;0.5;0.25;0.125;d;4\n", engines);
    const EngineInfo& e = *engines.Find("e");
    // carParams starts at the fourth field, right after the price; only entries 0 and 2 are
    // checked here.
    EXPECT_FLOAT_EQ(e.carParams[0], 30.0f);
    EXPECT_FLOAT_EQ(e.carParams[2], 0.5f);
    EXPECT_FLOAT_EQ(e.heatingRate, 0.25f);
    EXPECT_FLOAT_EQ(e.coolingRate, 0.125f);
    EXPECT_EQ(e.descriptionKey, "d");
}

// ---- Start-up files ----------------------------------------------------------

class GameDataTest : public ::testing::Test {
protected:
    // difficulty is a global that the coefficient test changes; resetting it on both ends keeps it
    // from leaking into other tests.
    void SetUp() override { difficulty = 0; }
    void TearDown() override { difficulty = 0; }

    ScratchDir dir;
};

TEST_F(GameDataTest, WithoutFilesEverythingKeepsItsStart)
{
    CPGameData data;
    // Set first so the test shows Load resets the score to 0 even with no files present.
    data.score = 5;
    data.Load();
    EXPECT_EQ(Scores(data), DefaultScores());
    for (const ScoreEntry& entry : data.highScores) EXPECT_EQ(entry.name, "PLAYER");
    EXPECT_EQ(data.score, 0);
    EXPECT_EQ(data.weapons.items.size(), 0u);
    EXPECT_TRUE(data.shopPresets.empty());
    EXPECT_FLOAT_EQ(data.enemyHealthCoefficient, 1.0f);
    EXPECT_FLOAT_EQ(data.levelTimeCoefficient, 1.0f);
    // With no strings.txt, an unknown key reads as an empty string.
    EXPECT_EQ(data.GetText("anything"), "");
}

TEST_F(GameDataTest, ARecordFileThatYieldsNoRecordsIsNamedInAWarning)
{
    // An empty record file and one holding only a comment and a blank line both count as yielding
    // no records.
    dir.Write("Data/w_info.dat", "");
    dir.Write("Data/shop.dat", "// presets to come\n\n");
    dir.Write("Data/strings.txt", "k_one~One\n");
    dir.Write("Data/e_info.dat", "repair;e;1;2;d;0\n");
    CPGameData data;
    testing::internal::CaptureStderr();
    data.Load();
    const std::string log = testing::internal::GetCapturedStderr();
    // The expected warning text names each path with a backslash separator.
    for (const char* file : {"Data\\w_info.dat", "Data\\shop.dat"})
        EXPECT_NE(log.find(std::string(file) + " holds no records"), std::string::npos) << file << ": " << log;
    // Files that did yield records must not be mentioned anywhere in the log.
    for (const char* file : {"strings.txt", "e_info.dat"}) EXPECT_EQ(log.find(file), std::string::npos) << log;
    EXPECT_EQ(data.GetText("k_one"), "One");
}

TEST_F(GameDataTest, ShopPresetsTakeNoneAsEmptyAndASuperWeaponOnlyWithCharges)
{
    struct Case {
        const char* line;
        CarConfig want;
    };
    // Preset fields run three weapons, two equipment slots, bumper, engine, armour, the
    // super-weapon count and the mine; the super-weapon name is no field, and the expected name is
    // super for a count of 2 and empty for 0 and -3.
    CarConfig full;
    full.weapons = {"a", "b", "c"};
    full.equipment = {"d", "e"};
    full.bumper = "f";
    full.engine = "g";
    full.armour = "h";
    full.superWeaponCount = 2;
    full.superWeapon = "super";
    full.mine = "i";
    CarConfig withCharges;
    withCharges.superWeaponCount = 2;
    withCharges.superWeapon = "super";
    // A negative count is kept as read, but the expected super-weapon name stays empty.
    CarConfig negative;
    negative.superWeaponCount = -3;
    // A line with a single field fills the first weapon slot and leaves every other field at its
    // default.
    CarConfig firstOnly;
    firstOnly.weapons[0] = "a";
    const Case cases[] = {
        {"none;none;none;none;none;none;none;none;0;none", CarConfig{}},
        {"none;none;none;none;none;none;none;none;2;none", withCharges},
        {"a;b;c;d;e;f;g;h;2;i", full},
        {"none;none;none;none;none;none;none;none;-3;none", negative},
        {"a", firstOnly},
        {"\"none\";none", CarConfig{}},  // quoted, still the word "none"
    };
    std::string text;
    // All cases go into one shop.dat, one per line, so preset i must come from line i.
    for (const Case& c : cases) text += std::string(c.line) + "\n";
    dir.Write("Data/shop.dat", text);
    CPGameData data;
    data.Load();
    ASSERT_EQ(data.shopPresets.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const CarConfig& got = data.shopPresets[i];
        const CarConfig& want = cases[i].want;
        SCOPED_TRACE(cases[i].line);
        EXPECT_EQ(got.weapons, want.weapons);
        EXPECT_EQ(got.equipment, want.equipment);
        EXPECT_EQ(got.bumper, want.bumper);
        EXPECT_EQ(got.engine, want.engine);
        EXPECT_EQ(got.armour, want.armour);
        EXPECT_EQ(got.superWeapon, want.superWeapon);
        EXPECT_EQ(got.superWeaponCount, want.superWeaponCount);
        EXPECT_EQ(got.mine, want.mine);
        EXPECT_EQ(got.upgradeLevels, want.upgradeLevels);
    }
}

TEST_F(GameDataTest, PlayerFileFillsBothCarsLineByLine)
{
    CPGameData data;
    // Both cars get a bumper before loading, so the test shows LoadPlayer clears fields the file
    // does not set rather than keeping them.
    data.shopCar.bumper = data.currentCar.bumper = "old";
    // Three lines fill only the weapon slots; the middle one is the word none, which loads as an
    // empty name.
    dir.Write("DATA/player.dat", "lgun\nnone\nmgun\n");
    data.LoadPlayer();
    const std::array<std::string, 3> weapons = {"lgun", "", "mgun"};
    for (const CarConfig* car : {&data.shopCar, &data.currentCar}) {
        EXPECT_EQ(car->weapons, weapons);
        EXPECT_EQ(car->mine, "");
        EXPECT_EQ(car->bumper, "");
        EXPECT_EQ(car->superWeaponCount, 0);
        EXPECT_EQ(car->upgradeLevels, (std::array<std::int32_t, 3>{}));
    }

    // Line order in player.dat: three weapons, mine, armour, bumper, engine, super-weapon name,
    // its count, two equipment slots and three upgrade levels.
    dir.Write("DATA/player.dat",
              "a\nb\nc\nmine\narmour\nbumper\nengine\nsuper2\n5\nrepair\nnone\n1\n2\n4\n");
    data.LoadPlayer();
    const CarConfig& car = data.currentCar;
    EXPECT_EQ(car.mine, "mine");
    EXPECT_EQ(car.armour, "armour");
    EXPECT_EQ(car.bumper, "bumper");
    EXPECT_EQ(car.engine, "engine");
    EXPECT_EQ(car.superWeapon, "super2");
    EXPECT_EQ(car.superWeaponCount, 5);
    EXPECT_EQ(car.equipment, (std::array<std::string, 2>{"repair", ""}));
    EXPECT_EQ(car.upgradeLevels, (std::array<std::int32_t, 3>{1, 2, 4}));

    // No file: both cars empty.
    std::filesystem::remove(dir.Path() + "/DATA/player.dat");
    // With the file gone, LoadPlayer empties both cars instead of keeping the last load.
    data.LoadPlayer();
    EXPECT_EQ(data.shopCar.weapons[0], "");
    EXPECT_EQ(data.currentCar.engine, "");
}

TEST_F(GameDataTest, TextsKeepTheLaterLineAndAddMissingKeys)
{
    // The lines cover a repeated key, a key with no tilde, a comment line, a quoted value holding
    // a tilde and a line with two tildes.
    dir.Write("Data/strings.txt",
              "greet~Hello\n"
              "greet~Hello again\n"
              "bare\n"
              "// dropped~never\n"
              "quoted~\"a ~ tilde\"\n"
              "twice~one~two\n");
    CPGameData data;
    data.Load();
    EXPECT_EQ(data.GetText("greet"), "Hello again");
    EXPECT_EQ(data.GetText("quoted"), "a ~ tilde");
    // Only the field after the first tilde is the value; a third field is dropped.
    EXPECT_EQ(data.GetText("twice"), "one");
    EXPECT_TRUE(data.texts.Find("bare"));
    EXPECT_EQ(data.GetText("bare"), "");
    EXPECT_FALSE(data.texts.Find("missing"));
    // GetText on an unknown key returns an empty string and adds the key, which is why Find
    // succeeds afterwards.
    EXPECT_EQ(data.GetText("missing"), "");
    EXPECT_TRUE(data.texts.Find("missing"));
}

TEST_F(GameDataTest, CoefficientsFollowTheSettingTheFlagAndTheFile)
{
    struct Case {
        int difficulty;
        bool flag;
        const char* file;  // null: no coeff.dat
        float want[4];
    };
    // All four coefficients become 1 only when the difficulty setting is 1 and the difficult flag
    // is set; in every other combination the file's values are used.
    const Case cases[] = {
        {0, false, "0.5\n2\n3\n4\n", {0.5f, 2, 3, 4}},
        {0, true, "0.5\n2\n3\n4\n", {0.5f, 2, 3, 4}},  // the setting off: the file counts
        {1, false, "0.5\n2\n3\n4\n", {0.5f, 2, 3, 4}},
        {1, true, "0.5\n2\n3\n4\n", {1, 1, 1, 1}},
        {0, false, nullptr, {7, 7, 7, 7}},              // no file: unchanged
        {0, false, "0.5\nabc\n", {0.5f, 7, 7, 7}},      // no number, no line: unchanged
        {0, false, "// note\n  0.25x\n\n3\n", {0.25f, 3, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        // Each case removes coeff.dat first so a file from the previous case cannot be read when
        // c.file is null.
        std::filesystem::remove(dir.Path() + "/DATA/coeff.dat");
        if (c.file) dir.Write("DATA/coeff.dat", c.file);
        difficulty = c.difficulty;
        CPGameData data;
        data.difficult = c.flag;
        // Preset to 7 so that any coefficient the load leaves alone is visible.
        data.enemyHealthCoefficient = data.playerDamageCoefficient = data.bonusChanceCoefficient =
            data.levelTimeCoefficient = 7;
        data.LoadCoefficients();
        EXPECT_FLOAT_EQ(data.enemyHealthCoefficient, c.want[0]);
        EXPECT_FLOAT_EQ(data.playerDamageCoefficient, c.want[1]);
        EXPECT_FLOAT_EQ(data.bonusChanceCoefficient, c.want[2]);
        EXPECT_FLOAT_EQ(data.levelTimeCoefficient, c.want[3]);
    }
}

// ---- High scores ---------------------------------------------------------------

TEST(ScoreSlotTest, NewScoresMakeRoomBelowEqualOnes)
{
    struct Case {
        std::int32_t score;
        std::int32_t slot;
        std::vector<std::int32_t> after;  // the table's scores once the slot is made
    };
    // MakeScoreSlot returns the slot for the new score and shifts lower entries down one, dropping
    // the last; the slot still holds the value shifted out of it, not the new score. For 1000 the
    // slot is 10, below the equal 1000 at 9; for 200, equal to the last entry, there is no slot
    // and -1.
    const Case cases[] = {
        {4001, 0, {4000, 4000, 3500, 3000, 2500, 2000, 1800, 1600, 1400, 1200, 1000, 500}},
        {200, -1, DefaultScores()},
        {201, 11, DefaultScores()},
        {1000, 10, {4000, 3500, 3000, 2500, 2000, 1800, 1600, 1400, 1200, 1000, 500, 500}},
        {3500, 2, {4000, 3500, 3000, 3000, 2500, 2000, 1800, 1600, 1400, 1200, 1000, 500}},
        {std::numeric_limits<std::int32_t>::min(), -1, DefaultScores()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        CPGameData data;
        EXPECT_EQ(data.MakeScoreSlot(c.score), c.slot);
        EXPECT_EQ(Scores(data), c.after);
    }
}

TEST(ScoreSlotTest, EntriesOutsideTheTableAreNone)
{
    CPGameData data;
    // Any index outside 0 to 11 gives a null pointer, including the largest int32.
    for (std::int32_t i : {-1, 12, std::numeric_limits<std::int32_t>::max()}) EXPECT_EQ(data.GetScoreEntry(i), nullptr);
    ASSERT_TRUE(data.GetScoreEntry(11));
    EXPECT_EQ(data.GetScoreEntry(11)->score, 200);
}

TEST_F(GameDataTest, SavedTableIsTheScrambledLayout)
{
    // Writing a file under Data makes that directory exist for SaveScores to write scores.dat
    // into.
    dir.Write("Data/keep.txt", "");
    CPGameData data;
    // Entry 3 has an empty name and entry 5 a negative score, so the layout is checked for a zero
    // length and for a score with its high bit set.
    for (int i = 0; i < 12; ++i) data.highScores[i] = {i == 3 ? std::string() : "Name" + std::to_string(i), 100 - i};
    data.highScores[5].score = -7;
    ASSERT_TRUE(data.SaveScores());

    std::vector<std::pair<std::string, std::int32_t>> entries;
    for (const ScoreEntry& entry : data.highScores) entries.emplace_back(entry.name, entry.score);
    const std::string file = dir.Read("Data/scores.dat");
    std::vector<std::uint8_t> bytes(file.begin(), file.end());
    // Unscrambled, the file must equal the hand-built layout exactly, with nothing before or after
    // the twelve entries.
    Unscramble(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, ScoreBytes(entries));

    CPGameData again;
    // A second object reads the file back, so save and load must round-trip every name and score.
    ASSERT_TRUE(again.LoadScores());
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(again.highScores[i].name, data.highScores[i].name);
        EXPECT_EQ(again.highScores[i].score, data.highScores[i].score);
    }
}

TEST_F(GameDataTest, ATableIsTakenOnlyWhenAllTwelveEntriesReadWhole)
{
    const auto table = Table("P");
    const std::vector<std::uint8_t> whole = ScoreBytes(table);
    std::vector<std::uint8_t> longName = whole;
    // The first entry's length is the little-endian u32 2 for P0; setting byte 0 to 0xff and byte
    // 3 to 0x7f makes it 0x7F0000FF, far longer than the file.
    longName[0] = 0xff;  // the first name runs past the data
    longName[3] = 0x7f;
    std::vector<std::uint8_t> trailing = whole;
    trailing.push_back(1);
    auto longTable = table;
    longTable[0].first = "P0" + std::string(200, 'x');
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool taken;
        // Only the taken cases look at firstName; the default suits every table from Table("P").
        std::string firstName = "P0";
    };
    const Case cases[] = {
        {"whole", whole, true},
        {"one byte short", std::vector<std::uint8_t>(whole.begin(), whole.end() - 1), false},
        {"eleven entries", ScoreBytes({table.begin(), table.end() - 1}), false},
        {"a name longer than the file", longName, false},
        {"empty", {}, false},
        {"bytes after the table", trailing, true},
        // A name beyond what a table keeps: its first 64 bytes.
        {"a long name", ScoreBytes(longTable), true, "P0" + std::string(62, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("Data/scores.dat", Scrambled(c.bytes));
        CPGameData data;
        data.Load();
        // Whatever the file holds, the table keeps exactly twelve entries.
        EXPECT_EQ(data.highScores.size(), 12u);
        if (c.taken) {
            EXPECT_EQ(data.highScores[0].name, c.firstName);
            EXPECT_EQ(data.highScores[11].score, 9000 - 1100);
        } else {
            // A rejected file leaves the defaults in place rather than a partly read table.
            EXPECT_EQ(Scores(data), DefaultScores());
            EXPECT_EQ(data.highScores[0].name, "PLAYER");
        }
    }
}

TEST_F(GameDataTest, AFailedSaveKeepsTheTableAndLeavesNoStrayFile)
{
    // A directory named scores.dat stands where the file would go, so the save is expected to
    // fail.
    std::filesystem::create_directories(dir.Path() + "/Data/scores.dat");
    dir.Write("Data/scores.dat/inside", "x");
    CPGameData data;
    data.highScores[0] = {"Kept", 9999};
    EXPECT_FALSE(data.SaveScores());
    EXPECT_EQ(data.highScores[0].name, "Kept");
    EXPECT_EQ(data.highScores[0].score, 9999);
    // Only scores.dat is listed under Data, so the failed save left no other file behind, and the
    // directory's content is untouched.
    EXPECT_EQ(dir.List("Data"), std::vector<std::string>{"scores.dat"});
    EXPECT_EQ(dir.Read("Data/scores.dat/inside"), "x");
}

// ---- Prices and upgrades ---------------------------------------------------------

class CarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Prices: weapon 100, equipment 10, armour 20, bumper 30, engine 40, mine 50 and
        // super-weapon 1000; big and super2 cost 2000000000, which passes the int32 range once
        // multiplied.
        ReadCatalogue("w;k;100\nbig;k;2000000000\n", data.weapons);
        ReadCatalogue("e;k;10\n", data.equipment);
        ReadCatalogue("a;k;20\n", data.armour);
        ReadCatalogue("b;k;30\n", data.bumpers);
        ReadCatalogue("d;k;40\n", data.engines);
        ReadCatalogue("m;k;50\n", data.mines);
        ReadCatalogue("super;k;1000\nsuper2;k;2000000000\n", data.superWeapons);
        // The texts the upgrade test expects in its messages: nu for a super-weapon upgrade and
        // lgu for a gun upgrade.
        data.texts["nu"] = "super up";
        data.texts["lgu"] = "gun up";
    }

    CPGameData data;
};

TEST_F(CarTest, PriceAddsEveryFittedItemAndTheChargesWide)
{
    CarConfig car;
    EXPECT_FLOAT_EQ(data.GetCarPrice(car), 0.0f);
    car.weapons = {"w", "w", ""};
    car.equipment = {"e", ""};
    car.armour = "a";
    car.bumper = "b";
    car.engine = "d";
    car.mine = "m";
    // Two w weapons at 100, e 10, a 20, b 30, d 40 and m 50 give 350; empty slots add nothing.
    EXPECT_FLOAT_EQ(data.GetCarPrice(car), 350.0f);
    car.superWeapon = "super";
    EXPECT_FLOAT_EQ(data.GetCarPrice(car), 350.0f);  // no charges, no price
    car.superWeaponCount = 3;
    // Three charges of super at 1000 add 3000 to the 350.
    EXPECT_FLOAT_EQ(data.GetCarPrice(car), 3350.0f);
    car.superWeapon = "super2";
    // Three charges at 2000000000 would be 6000000000, beyond int32; the expected charge total is
    // 2147483647.
    EXPECT_FLOAT_EQ(data.GetCarPrice(car), 350.0f + 2147483647.0f);  // saturated, not wrapped
    car.superWeapon = "unknown";
    car.weapons[2] = "nothing";
    // Names missing from the catalogues, for the super weapon or a weapon, add nothing.
    EXPECT_FLOAT_EQ(data.GetCarPrice(car), 350.0f);
}

TEST_F(CarTest, FourUpgradesChangeTheModelAtTwoAndFourThenTheSuperWeapon)
{
    g_appActive = 1;
    // A kernel, a script manager and a gamemenu script running an endless Update loop receive the
    // upgrade messages; take drains every queued command and formats it as name(first parameter);.
    CPKernel* kernel = new CPKernel();
    CPScriptManager* manager = new CPScriptManager();
    CPPtr<CPLuaScript> menu = new CPLuaScript();
    ASSERT_EQ(menu->LoadSource("gamemenu", "while true do Update() end"), 0);
    manager->AddScript(menu, {});
    ASSERT_TRUE(kernel->AddTask(menu));
    auto take = [&menu] {
        std::string log;
        while (menu->SetNextCommand()) {
            const ScriptCommand* c = menu->GetCurrentCommand();
            log += c->name + "(" + (c->params.empty() ? "" : c->params[0]) + ");";
        }
        return log;
    };

    // The player in a level holds slot 1; it takes its weapon again at the
    // levels that change it, and so fires the new one.
    ReadCatalogue("w;k;100\nhmgun;k;1\nhmgun2;k;1\nhmgun3;k;1\n", data.weapons);
    // The player is set on a level and selects slot 1, holding hmgun, so each upgrade can be seen
    // in its weapon name and fire mode.
    CPLevel* level = new CPLevel();
    CPPtr<CPPlayer> player = new CPPlayer();
    level->SetPlayer(player);
    player->weaponSlot = 1;
    data.currentCar.weapons = {"lgun", "hmgun", ""};
    data.currentCar.superWeapon = "super";
    player->SelectWeapon();
    ASSERT_EQ(player->fireMode, CPPlayer::FireModeOf("hmgun"));
    // Each step is one more upgrade of slot 1: levels 2 and 4 rename the gun and send the gun-up
    // text; once slot 1 is at 4, further upgrades keep it at 4 and move the super weapon from
    // super to super2 to super3 with the super-up text.
    const struct {
        std::int32_t level;
        const char* weapon;
        const char* super;
        const char* sent;
    } steps[] = {
        {1, "hmgun", "super", ""},
        {2, "hmgun2", "super", "mission_text2(gun up);"},
        {3, "hmgun2", "super", ""},
        {4, "hmgun3", "super", "mission_text2(gun up);"},
        {4, "hmgun3", "super2", "mission_text2(super up);"},
        {4, "hmgun3", "super3", "mission_text2(super up);"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.level);
        // Every step, including those past level 4, still counts as upgradable while the super
        // weapon can still move on.
        EXPECT_TRUE(data.CanUpgradeCurrentWeapon(1));
        data.UpgradeWeapon(1);
        EXPECT_EQ(data.currentCar.upgradeLevels[1], step.level);
        EXPECT_EQ(data.currentCar.weapons[1], step.weapon);
        EXPECT_EQ(data.currentCar.superWeapon, step.super);
        EXPECT_EQ(take(), step.sent);
        EXPECT_EQ(player->weaponName, step.weapon);
        EXPECT_EQ(player->fireMode, CPPlayer::FireModeOf(step.weapon));
    }
    // A weapon the upgrade does not rename is taken again all the same.
    player->weaponSlot = 0;
    player->weaponName.clear();
    // At level 1 the player does not take its weapon again, so the cleared name stays empty.
    data.UpgradeWeapon(0);
    EXPECT_EQ(player->weaponName, "");
    // At level 2 the player takes lgun again, though the name is unchanged.
    data.UpgradeWeapon(0);
    EXPECT_EQ(data.currentCar.weapons[0], "lgun");
    EXPECT_EQ(player->weaponName, "lgun");
    take();
    // Slot 0 goes back to 0 and the level and player are released, so the following checks depend
    // only on currentCar.
    data.currentCar.upgradeLevels[0] = 0;
    player->weaponSlot = 1;
    delete level;
    player = nullptr;
    // Slot 1 is at 4 and the super weapon is super3, which the upgrade does not move past, so no
    // upgrade is left.
    EXPECT_FALSE(data.CanUpgradeCurrentWeapon(1));
    data.UpgradeWeapon(1);  // nothing left to upgrade
    EXPECT_EQ(data.currentCar.superWeapon, "super3");
    EXPECT_EQ(take(), "");
    // Slot 0, back at level 0, can still be upgraded, so CanUpgradeAny holds.
    EXPECT_TRUE(data.CanUpgradeCurrentWeapon(0));
    EXPECT_TRUE(data.CanUpgradeAny());
    // With every slot at 4 or more and super3 fitted, nothing can be upgraded; going back to
    // super2 makes the super weapon upgradable again.
    data.currentCar.upgradeLevels = {4, 4, 5};
    EXPECT_FALSE(data.CanUpgradeAny());
    data.currentCar.superWeapon = "super2";
    EXPECT_TRUE(data.CanUpgradeAny());

    // Without a weapon the slot is -1: nothing to upgrade, nothing changes.
    const CarConfig before = data.currentCar;
    // Slots -1 and 3 lie outside the three weapon slots and change neither the levels, the super
    // weapon nor the menu's queue.
    for (std::int32_t slot : {-1, 3}) {
        EXPECT_FALSE(data.CanUpgradeCurrentWeapon(slot));
        data.UpgradeWeapon(slot);
    }
    EXPECT_EQ(data.currentCar.upgradeLevels, before.upgradeLevels);
    EXPECT_EQ(data.currentCar.superWeapon, before.superWeapon);
    EXPECT_EQ(take(), "");

    // The last reference to the script goes first, then the manager and the kernel, and garbage
    // collection comes last.
    menu = nullptr;
    delete manager;
    delete kernel;
    CPManagedObject::CollectGarbage();
}

// ---- Missions ----------------------------------------------------------------------

std::vector<std::string> g_preloaded;

// Records each enemy kind it is asked to preload and reports success, so the tests can count which
// kinds were preloaded.
bool RecordPreload(const std::string& kind)
{
    g_preloaded.push_back(kind);
    return true;
}

class MissionTest : public ::testing::Test {
protected:
    // Two named points for sources to stand on; the preload log is cleared and RecordPreload
    // installed before each test.
    void SetUp() override
    {
        points["north"] = plat::Vec3{1, 2, 3};
        points["south"] = plat::Vec3{-4, -5, 0};
        g_preloaded.clear();
        SetEnemyModelPreloader(RecordPreload);
    }
    // Removing the preloader lets later tests run without RecordPreload.
    void TearDown() override { SetEnemyModelPreloader(nullptr); }

    static std::string Ranges(const std::vector<EnemyGroup>& groups)
    {
        std::string text;
        // Each group prints as name:low-high followed by a space, which is why the expected
        // strings end in a space.
        for (const EnemyGroup& g : groups) text += g.name + ":" + std::to_string(g.low) + "-" + std::to_string(g.high) + " ";
        return text;
    }

    ScratchDir dir;
    SourcePoints points;
    CPGameData data;
};

TEST_F(MissionTest, CheckpointLinesGiveRecordsWithRunningRanges)
{
    struct Case {
        const char* line;
        std::string enemies;
        std::string bonuses;
    };
    // Weights add up as running ranges: walker,30;walker_2,70 gives 0-30 then 30-100. A missing or
    // non-numeric weight adds 0, as with a and c, and sums past int32 stop at 2147483647. A line
    // with only a value gives no groups.
    const Case cases[] = {
        {"60.5 1 2 3 walker,30;walker_2,70 25 laser_u,100", "walker:0-30 walker_2:30-100 ", "laser_u:0-100 "},
        {"1 0 0 0 walker,50 0", "walker:0-50 ", ""},
        {"1 0 0 0 a;b,10;c,x", "a:0-0 b:0-10 c:10-10 ", ""},
        {"1 0 0 0 a,2000000000;b,2000000000;c,1", "a:0-2000000000 b:2000000000-2147483647 c:2147483647-2147483647 ",
         ""},
        {"1", "", ""},
    };
    std::string text;
    for (const Case& c : cases) text += std::string(c.line) + "\n";
    data.ReadMissionInfo(text, &points);
    ASSERT_EQ(data.missionRecords.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].line);
        EXPECT_EQ(Ranges(data.missionRecords[i].enemyGroups), cases[i].enemies);
        EXPECT_EQ(Ranges(data.missionRecords[i].bonusGroups), cases[i].bonuses);
    }
    const CheckPointInfo& first = data.missionRecords[0];
    // The first four fields are the value and three integers; the field after the enemy groups is
    // the bonus chance, 25 here, and the bonus groups follow it.
    EXPECT_FLOAT_EQ(first.value, 60.5f);
    EXPECT_EQ(first.number1, 1);
    EXPECT_EQ(first.number2, 2);
    EXPECT_EQ(first.number3, 3);
    EXPECT_EQ(first.bonusChance, 25);
    EXPECT_EQ(data.enemySources.Size(), 0u);  // no "sources" line
    // Enemy types are preloaded, bonus kinds are not.
    EXPECT_EQ(std::count(g_preloaded.begin(), g_preloaded.end(), "walker"), 2);
    EXPECT_EQ(std::count(g_preloaded.begin(), g_preloaded.end(), "laser_u"), 0);
}

TEST_F(MissionTest, SourcesStandAtTheLevelsPointsUnderTheirGroup)
{
    // Lines after sources give a point name, a group key, a kind, a number and weighted enemy
    // groups; a line on a point the level does not have is dropped.
    data.ReadMissionInfo("1 0 0 0 walker,100 0\n"
                         "sources\n"
                         "north 1 0 5 walker,60;scav,40\n"
                         "south 1 1 5 tankjr,100\n"
                         "nowhere 1 1 5 walker,100\n"
                         "south 2 x 5 walker3,100\n",
                         &points);
    ASSERT_EQ(data.missionRecords.size(), 1u);
    ASSERT_EQ(data.enemySources.Size(), 2u);
    // Sources are keyed by the group field; north and south both go under 1.
    const std::vector<EnemySource>& one = *data.enemySources.Find("1");
    ASSERT_EQ(one.size(), 2u);  // in file order; the unknown point is left out
    EXPECT_FLOAT_EQ(one[0].position.x, 1);
    EXPECT_FLOAT_EQ(one[0].position.z, 3);
    // A kind field of 0 reads as false and 1 as true.
    EXPECT_FALSE(one[0].kind);
    EXPECT_EQ(Ranges(one[0].enemyGroups), "walker:0-60 scav:60-100 ");
    EXPECT_FLOAT_EQ(one[1].position.y, -5);
    EXPECT_TRUE(one[1].kind);
    // The last line's kind field is x, and the test expects its source's kind set.
    EXPECT_TRUE(data.enemySources.Find("2")->front().kind);
    EXPECT_NE(std::find(g_preloaded.begin(), g_preloaded.end(), "tankjr"), g_preloaded.end());
    EXPECT_EQ(std::find(g_preloaded.begin(), g_preloaded.end(), "nowhere"), g_preloaded.end());

    // Without a level there are no points, so no sources.
    data.ReadMissionInfo("1\nsources\nnorth 1 0 5 walker,100\n", nullptr);
    EXPECT_EQ(data.missionRecords.size(), 1u);
    EXPECT_EQ(data.enemySources.Size(), 0u);
}

TEST_F(MissionTest, AMissingFileLeavesNoRecordsAndNoSources)
{
    dir.Write("Data/Levels/test.mis", "1 0 0 0 walker,100 0\n2\nsources\nnorth 1 0 0 walker,100\n");
    // LoadMissionInfo reads the named file from Data/Levels.
    data.LoadMissionInfo("test.mis", &points);
    EXPECT_EQ(data.missionRecords.size(), 2u);
    EXPECT_EQ(data.enemySources.Size(), 1u);
    // A missing file clears the records and sources of the previous load instead of keeping them.
    data.LoadMissionInfo("other.mis", &points);
    EXPECT_EQ(data.missionRecords.size(), 0u);
    EXPECT_EQ(data.enemySources.Size(), 0u);
    // Through the level's points, of which there are none yet.
    data.LoadMissionInfo("test.mis");
    EXPECT_EQ(data.missionRecords.size(), 2u);
    EXPECT_EQ(data.enemySources.Size(), 0u);
}

// ---- Enemy table -----------------------------------------------------------------------

TEST(EnemyTableTest, LinesGiveRecordsTheLaterWinning)
{
    ScratchDir dir;
    // Get returns this instance right after it is constructed.
    CPEnemyTable table;
    EXPECT_EQ(CPEnemyTable::Get(), &table);
    // Before the file exists Load fails and the table stays empty.
    EXPECT_FALSE(table.Load("data\\enemies.dat"));
    EXPECT_EQ(table.Size(), 0u);
    // Each line is a name, a space, then five semicolon-separated fields read in the order
    // numberA, textD, numberB, textC, textE; quotes let a field hold spaces.
    dir.Write("data/enemies.dat",
              "walker 1;one;2;three;four\n"
              "walker 5;\"five six\";7;eight;nine extra\n"
              "lonely\n"
              "spaced 1.5;\"a b\";2.5;c;\"d e\"\n"
              "short 3\n");
    // The path is given with a backslash, yet the file written as data/enemies.dat is found.
    EXPECT_TRUE(table.Load("data\\enemies.dat"));
    struct Case {
        const char* name;
        float a;
        const char* d;
        float b;
        const char* c;
        const char* e;
    };
    const Case cases[] = {
        {"walker", 5, "five six", 7, "eight", "nine"},  // the later line; a blank ends the data
        {"lonely", 0, "", 0, "", ""},
        {"spaced", 1.5f, "a b", 2.5f, "c", "d e"},
        {"short", 3, "", 0, "", ""},
        {"missing", 0, "", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Get on a name with no line returns an entry with every field zero or empty.
        const EnemyInfo& info = table.Get(c.name);
        EXPECT_FLOAT_EQ(info.numberA, c.a);
        EXPECT_EQ(info.textD, c.d);
        EXPECT_FLOAT_EQ(info.numberB, c.b);
        EXPECT_EQ(info.textC, c.c);
        EXPECT_EQ(info.textE, c.e);
    }
    EXPECT_TRUE(table.Find("missing"));  // the lookup added it
}

}  // namespace
