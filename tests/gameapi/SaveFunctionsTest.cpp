/*
 * Tests the script functions and CPGameData methods that save, load, describe and list the
 * thirteen save slots under Data/Saves. Each test runs in a fresh scratch directory. SetUp gives
 * its CPGameData the texts, money, mission and the coefficients read from Data/coeff.dat, and the
 * functions are called through LuaCall as a script would call them. Expected save files are built
 * field by field with CPFileWriter, scrambled with Scramble and put in a slot by WriteSlot.
 * Progress flattens every saved field into one string, so a test can check that a refused load
 * changed nothing.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "core/CPSettings.h"
#include "files/CPFileReader.h"
#include "files/CPFileWriter.h"
#include "files/CPScramble.h"
#include "game/CPGameData.h"
#include "gameapi/SaveFunctions.h"
#include "support/LuaCall.h"
#include "support/ScratchDir.h"

namespace {

using namespace GameFunctions;

// One field of a save file as a test writes it: a text or a number.
struct Field {
    // Picks which of text or number Bytes writes; the other member is ignored.
    bool isText;
    std::string text;
    std::int32_t number;
};
Field Text(std::string text) { return {true, std::move(text), 0}; }
Field Number(std::int32_t number) { return {false, {}, number}; }

// The nineteen fields of a good save, in file order.
std::vector<Field> GoodSave(std::int32_t difficult = 1)
{
    // Order: description, money, mission, three weapons, two equipment items, bumper, engine,
    // armour, super weapon, its count, mine, score, difficult flag and three upgrade levels, the
    // same order the first test reads back.
    return {Text("Mission 3: Jupiter - 10:20, 01/02/2030"),
            Number(2222), Number(3),
            Text("hmgun2"), Text(""), Text("gauss"),
            Text("repair"), Text("laser"),
            Text("bamper2"), Text("engine3"), Text("armor2"),
            Text("super2"), Number(2),
            Text("mine1"),
            Number(45), Number(difficult),
            Number(2), Number(0), Number(4)};
}

// The unscrambled bytes of the fields, as the project's writer lays them out.
std::vector<std::uint8_t> Bytes(const std::vector<Field>& fields)
{
    // Only GetBytes is used, so the result is taken from the writer's memory rather than from a
    // file.
    CPFileWriter writer("unused", false);
    for (const Field& f : fields) {
        if (f.isText) writer.WriteString(f.text);
        else writer.WriteInt(f.number);
    }
    return writer.GetBytes();
}

std::vector<std::uint8_t> Scrambled(std::vector<std::uint8_t> bytes)
{
    // Scramble works in place on the by-value copy, so the caller's vector keeps its plain bytes.
    Scramble(bytes.data(), bytes.size());
    return bytes;
}

// Everything a save holds or a load touches, as one text to compare.
std::string Progress(const CPGameData& data)
{
    const CarConfig& c = data.currentCar;
    // Money goes in with its fraction, which is why the first test puts 1234.75 back before
    // comparing.
    std::string text = std::to_string(data.money) + "|" + std::to_string(data.currentMission) + "|";
    for (const std::string* s : {&c.weapons[0], &c.weapons[1], &c.weapons[2], &c.equipment[0], &c.equipment[1],
                                 &c.bumper, &c.engine, &c.armour, &c.superWeapon, &c.mine})
        text += *s + ",";
    text += std::to_string(c.superWeaponCount) + "|";
    for (std::int32_t level : c.upgradeLevels) text += std::to_string(level) + ",";
    text += "|" + std::to_string(data.score) + "|" + (data.difficult ? "hard" : "normal") + "|";
    for (float k : {data.enemyHealthCoefficient, data.playerDamageCoefficient, data.bonusChanceCoefficient,
                    data.levelTimeCoefficient})
        text += std::to_string(k) + ",";
    return text;
}

class SaveFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global difficulty is reset so that every test starts on the normal coefficients;
        // TearDown resets it again after the test that sets it to 1.
        difficulty = 0;
        data.ReadStrings("autosave~Autosave\nmission~Mission\nmoon~Moon\nmars~Mars\njupiter~Jupiter\n"
                         "neptune~Neptune\nsaturn~Saturn\nvenus~Venus\nsave_damaged~Damaged save\n");
        // Written before LoadCoefficients so that the four coefficients come from this file; a
        // normal load later expects enemyHealthCoefficient to be 2, the first value.
        dir.Write("Data/coeff.dat", "2\n3\n4\n5\n");
        data.money = 10;
        data.currentMission = 1;
        data.currentCar.weapons = {"lgun", "", ""};
        data.LoadCoefficients();
    }
    void TearDown() override { difficulty = 0; }

    void WriteSlot(int slot, const std::vector<std::uint8_t>& plain) const
    {
        // For example, slot 7 becomes Data/Saves/save7.sav, scrambled as the game stores it.
        dir.Write("Data/Saves/save" + std::to_string(slot) + ".sav", Scrambled(plain));
    }

    ScratchDir dir;
    CPGameData data;
    LuaCall lua;
};

TEST_F(SaveFunctionsTest, ASaveReadsBackAsItWasWrittenInItsNineteenFields)
{
    // The fraction shows that the save stores only the whole part.
    data.money = 1234.75f;
    data.currentMission = 4;
    data.currentCar = {{"hmgun2", "", "gauss"}, {"repair", "laser"}, "bamper2", "engine3", "armor2", "super2", 3,
                       "mine1", {2, 0, 4}};
    // Checked again after the load: shopCar.weapons[0] must still be "shop".
    data.shopCar.weapons = {"shop", "only", ""};  // the car in the shop is not saved
    data.score = 77;
    data.difficult = true;
    EXPECT_EQ(lua.Call(SaveGame, "'save2.sav'"), Values{"true"});

    // On disk: scrambled as a whole, the fields in their order and nothing after.
    ASSERT_TRUE(dir.Exists("Data/Saves/save2.sav"));
    // The upper-case path with backslashes still reaches the file under Data/Saves; true makes the
    // reader unscramble, while the plain reader below reads the stored bytes as they are.
    CPFileReader reader("DATA\\Saves\\save2.sav", true);
    ASSERT_EQ(reader.Load(), S_OK);
    // Mission 4 maps to the Jupiter text from SetUp; the time and date follow the pattern HH:MM,
    // DD/MM/YYYY.
    EXPECT_TRUE(std::regex_match(reader.ReadString(), std::regex(R"(Mission 4: Jupiter - \d\d:\d\d, \d\d/\d\d/\d{4})")));
    EXPECT_EQ(reader.ReadInt(), 1234);  // truncated
    EXPECT_EQ(reader.ReadInt(), 4);
    for (const char* text : {"hmgun2", "", "gauss", "repair", "laser", "bamper2", "engine3", "armor2", "super2"})
        EXPECT_EQ(reader.ReadString(), text);
    EXPECT_EQ(reader.ReadInt(), 3);
    EXPECT_EQ(reader.ReadString(), "mine1");
    for (std::int32_t value : {77, 1, 2, 0, 4}) EXPECT_EQ(reader.ReadInt(), value);
    // No overrun and nothing left over means the file holds exactly these nineteen fields.
    EXPECT_FALSE(reader.IsOverrun());
    EXPECT_EQ(reader.GetRemaining(), 0u);
    CPFileReader plain("DATA\\Saves\\save2.sav", false);
    ASSERT_EQ(plain.Load(), S_OK);
    // Read without unscrambling, the first text must not begin with "Mission", which shows the
    // file is stored scrambled.
    EXPECT_NE(plain.ReadString().substr(0, 7), "Mission");

    const std::string saved = Progress(data);
    data.money = 5;
    data.currentMission = 9;
    data.currentCar = {};
    data.score = 0;
    data.difficult = false;
    // The upper-case name loads the same slot that was written in lower case.
    EXPECT_EQ(lua.Call(LoadGame, "'SAVE2.SAV'"), Values{"true"});
    EXPECT_EQ(data.money, 1234.0f);  // the whole number was saved
    data.money = 1234.75f;
    EXPECT_EQ(Progress(data), saved);
    EXPECT_EQ(data.shopCar.weapons[0], "shop");
}

TEST_F(SaveFunctionsTest, TheDescriptionNamesTheMissionItsPlanetAndTheLocalTime)
{
    // With UTC the local time equals the timegm value, so every case expects 14:05 on 21/03/2025.
    setenv("TZ", "UTC", 1);
    tzset();
    std::tm when{};
    when.tm_year = 2025 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 21;
    when.tm_hour = 14;
    when.tm_min = 5;
    const std::time_t now = timegm(&when);
    struct Case {
        const char* name;
        std::int32_t mission;
        const char* want;
    };
    // Planets: 0 is Moon, 1 and 2 Mars, 3 Jupiter, 6 Neptune, 7 Saturn and 10 Venus; 11 and -1 get
    // an empty planet. Only the exact lower-case "save13.sav" gets the autosave text.
    const Case cases[] = {
        {"save13.sav", 0, "Autosave"},  // exactly this name: the autosave's text, no date
        {"SAVE13.SAV", 0, "Mission 0: Moon - 14:05, 21/03/2025"},
        {"save1.sav", 0, "Mission 0: Moon - 14:05, 21/03/2025"},
        {"save1.sav", 1, "Mission 1: Mars - 14:05, 21/03/2025"},
        {"save1.sav", 2, "Mission 2: Mars - 14:05, 21/03/2025"},
        {"save1.sav", 3, "Mission 3: Jupiter - 14:05, 21/03/2025"},
        {"save1.sav", 6, "Mission 6: Neptune - 14:05, 21/03/2025"},
        {"save1.sav", 7, "Mission 7: Saturn - 14:05, 21/03/2025"},
        {"save1.sav", 10, "Mission 10: Venus - 14:05, 21/03/2025"},
        {"save1.sav", 11, "Mission 11:  - 14:05, 21/03/2025"},
        {"save1.sav", -1, "Mission -1:  - 14:05, 21/03/2025"},
    };
    for (const Case& c : cases) {
        data.currentMission = c.mission;
        EXPECT_EQ(data.MakeSaveDescription(c.name, now), c.want) << c.name << " " << c.mission;
    }

    // A missing key is an empty text; a text of any length is cut to what a
    // save holds, and the save loads.
    CPGameData bare;
    bare.currentMission = 0;
    // Without ReadStrings every key is missing, so the autosave text is empty and the dated form
    // loses both "Mission" and the planet.
    EXPECT_EQ(bare.MakeSaveDescription("save13.sav", now), "");
    EXPECT_EQ(bare.MakeSaveDescription("save1.sav", now), " 0:  - 14:05, 21/03/2025");
    data.texts["autosave"] = std::string(10000, 'a');
    EXPECT_EQ(data.MakeSaveDescription("save13.sav", now).size(), 4095u);
    // Cutting at 4095 bytes would split the two-byte character, so both of its bytes are dropped.
    // That leaves 4094 'm' characters, with no room for the rest of the description.
    data.texts["mission"] = std::string(4094, 'm') + "\xc3\xa9";  // a two-byte character across the cut
    EXPECT_EQ(data.MakeSaveDescription("save1.sav", now), std::string(4094, 'm'));
    // A 4095-byte description survives a save and a load of slot 13.
    ASSERT_TRUE(data.SaveGame("save13.sav"));
    ASSERT_TRUE(data.LoadGame("save13.sav"));
    EXPECT_EQ(data.GetSaveDescription(13), std::string(4095, 'a'));
    // Restores the time zone so that later tests see the system's local time.
    unsetenv("TZ");
    tzset();
}

TEST_F(SaveFunctionsTest, SlotThirteenUnderAnyCaseIsOneFile)
{
    // Upper- and lower-case names write the same file: the first save gets a dated description,
    // and the second replaces it with the autosave text.
    ASSERT_EQ(lua.Call(SaveGame, "'SAVE13.SAV'"), Values{"true"});
    EXPECT_EQ(dir.List("Data/Saves"), std::vector<std::string>{"save13.sav"});
    EXPECT_EQ(data.GetSaveDescription(13).substr(0, 11), "Mission 1: ");
    ASSERT_EQ(lua.Call(SaveGame, "'save13.sav'"), Values{"true"});
    EXPECT_EQ(dir.List("Data/Saves"), std::vector<std::string>{"save13.sav"});
    EXPECT_EQ(data.GetSaveDescription(13), "Autosave");
}

TEST_F(SaveFunctionsTest, OnlyTheDifficultFlagOneLoadsAsSet)
{
    // In difficult mode the game plays with every coefficient at 1, so a load that sets the flag
    // must reload the coefficients.
    difficulty = 1;  // the difficult game then plays with all coefficients 1
    struct Case {
        std::int32_t stored;
        bool difficult;
        float coefficient;
    };
    // Only a stored 1 sets the flag; 2, 0 and -1 load as normal, with coefficient 2 from
    // coeff.dat. The flag and the coefficient are preset to other values, so the load must write
    // both.
    for (const Case& c : {Case{1, true, 1.0f}, Case{2, false, 2.0f}, Case{0, false, 2.0f}, Case{-1, false, 2.0f}}) {
        data.difficult = !c.difficult;
        data.enemyHealthCoefficient = 7;
        WriteSlot(4, Bytes(GoodSave(c.stored)));
        ASSERT_TRUE(data.LoadGame("save4.sav")) << c.stored;
        EXPECT_EQ(data.difficult, c.difficult) << c.stored;
        EXPECT_EQ(data.enemyHealthCoefficient, c.coefficient) << c.stored;  // reloaded after the flag
    }
}

TEST_F(SaveFunctionsTest, ACutOrGarbledSaveIsRefusedAndChangesNothing)
{
    const std::vector<std::uint8_t> good = Bytes(GoodSave());
    const std::string before = Progress(data);
    auto refused = [&](const std::vector<std::uint8_t>& plain, const std::string& what) {
        WriteSlot(7, plain);
        EXPECT_EQ(lua.Call(LoadGame, "'save7.sav'"), Values{"false"}) << what;
        EXPECT_EQ(Progress(data), before) << what;
        // A refused slot is listed with the "Damaged save" text.
        EXPECT_EQ(data.GetSaveDescription(7), "Damaged save") << what;
    };
    // Every prefix of a good save, from the empty file up to one byte short, is refused.
    for (std::size_t n = 0; n < good.size(); ++n)
        refused(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)),
                "cut at " + std::to_string(n));

    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    refused(longer, "a byte after the last field");

    struct Garble {
        std::size_t field;
        Field value;
    };
    // Field indexes are zero-based; the message shows them one-based. Index 13 is the mine's name,
    // and a number there is read as a text length longer than the data that follows.
    const Garble garbles[] = {
        {0, Text(std::string(4096, 'x'))},  // a text of 4 KB
        {3, Text(std::string(5000, 'w'))},
        {13, Number(1000)},                 // the mine's name longer than what is left
        {18, Text("ab")},                   // a text where the last number stands
    };
    // Each garble starts from a fresh good save and changes one field.
    for (const Garble& g : garbles) {
        std::vector<Field> fields = GoodSave();
        fields[g.field] = g.value;
        refused(Bytes(fields), "field " + std::to_string(g.field + 1));
    }
    // Lengths that run past the data, whatever the bytes after them.
    for (std::uint32_t length : {0x7fffffffu, 0xffffffffu, 0x80000000u, 1000u}) {
        std::vector<std::uint8_t> bad = good;
        // Replaces the first four bytes, low byte first, which the message names as the
        // description's length.
        for (int i = 0; i < 4; ++i) bad[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
        refused(bad, "description length " + std::to_string(length));
    }
    // Random bytes of save-like sizes.
    std::mt19937 random(32);
    for (int i = 0; i < 200; ++i) {
        std::vector<std::uint8_t> noise(random() % 200);
        for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(random());
        WriteSlot(7, noise);
        EXPECT_FALSE(data.LoadGame("save7.sav")) << "noise " << i;
    }
    // Slot 8 was never written, so the load fails and, as checked next, changes nothing.
    EXPECT_FALSE(data.LoadGame("save8.sav"));  // a missing slot
    EXPECT_EQ(Progress(data), before);

    // The longest text a save holds still loads.
    std::vector<Field> fields = GoodSave();
    // 4095 bytes is the longest description that still loads.
    fields[0] = Text(std::string(4095, 'x'));
    WriteSlot(7, Bytes(fields));
    EXPECT_EQ(lua.Call(LoadGame, "'save7.sav'"), Values{"true"});
    EXPECT_EQ(data.GetSaveDescription(7), std::string(4095, 'x'));
}

TEST_F(SaveFunctionsTest, NamesOtherThanTheThirteenSlotsAreRefused)
{
    // A file outside Data/Saves that path-like names must not reach.
    dir.Write("config.cfg", "kept");
    WriteSlot(1, Bytes(GoodSave()));
    const std::string before = Progress(data);
    // These are Lua source: an empty text, nil, a table, the number 14, slots outside 1 to 13, a
    // leading zero, extra characters, backslash paths (escaped once for C++ and once for Lua), an
    // embedded zero byte and an absolute path.
    const char* const refused[] = {"''", "nil", "{}", "'save0.sav'", "'save14.sav'", "'save01.sav'", "'save1'",
                                   "'save1.sav.sav'", "'save 1.sav'", "'save-1.sav'", "'save+1.sav'",
                                   "'..\\\\config.cfg'", "'..\\\\..\\\\save1.sav'", "'Saves\\\\save1.sav'",
                                   "'save1.sav\\0x'", "'save100.sav'", "'savex.sav'", "14", "'/tmp/save1.sav'"};
    for (const char* name : refused) {
        EXPECT_EQ(lua.Call(SaveGame, name), Values{"false"}) << name;
        EXPECT_EQ(lua.Call(LoadGame, name), Values{"false"}) << name;
    }
    EXPECT_EQ(Progress(data), before);
    EXPECT_EQ(dir.Read("config.cfg"), "kept");
    EXPECT_EQ(dir.List("Data/Saves"), std::vector<std::string>{"save1.sav"});
    // No refused name created anything under Data.
    EXPECT_EQ(dir.List("Data"), (std::vector<std::string>{"Saves", "coeff.dat"}));

    struct Case {
        const char* name;
        int slot;
    };
    // SaveSlotOfName ignores letter case, and slot numbers run to two digits.
    for (const Case& c : {Case{"save1.sav", 1}, Case{"SAVE13.SAV", 13}, Case{"Save9.Sav", 9}, Case{"save10.sav", 10},
                          Case{"save13.sav", 13}})
        EXPECT_EQ(CPGameData::SaveSlotOfName(c.name), c.slot) << c.name;
}

TEST_F(SaveFunctionsTest, GetSavesListsThirteenSlots)
{
    // A count of 13, then a table with one entry per slot, empty for slots that have no file.
    const Values empty = {"13", "{,,,,,,,,,,,,}"};
    EXPECT_EQ(lua.Call(GetSaves), empty);  // no folder
    dir.Write("Data/Saves/readme.txt", "not a save");
    EXPECT_EQ(lua.Call(GetSaves), empty);  // an empty folder

    WriteSlot(2, Bytes(GoodSave()));
    WriteSlot(13, Bytes(GoodSave()));
    std::vector<std::uint8_t> cut = Bytes(GoodSave());
    cut.resize(cut.size() - 1);
    WriteSlot(5, cut);
    const std::string d = "Mission 3: Jupiter - 10:20, 01/02/2030";
    // Slots 2 and 13 show their descriptions, the cut slot 5 shows "Damaged save", and every other
    // slot is empty.
    EXPECT_EQ(lua.Call(GetSaves), (Values{"13", "{," + d + ",,,Damaged save,,,,,,,," + d + "}"}));
}

TEST_F(SaveFunctionsTest, AFailedSaveLeavesTheOldFileWhole)
{
    WriteSlot(3, Bytes(GoodSave()));
    const std::string old = dir.Read("Data/Saves/save3.sav");

    // A full disk.
    rlimit saved{};
    // Limiting the file size to 16 bytes makes writing the save fail; SIGXFSZ is ignored so that
    // the process gets a write error instead of being killed.
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 16;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Values written = lua.Call(SaveGame, "'save3.sav'");
    // The limit and the signal handler are restored before the expectations, so a failure cannot
    // leave them in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(written, Values{"false"});
    EXPECT_EQ(dir.Read("Data/Saves/save3.sav"), old);
    // The failed save leaves no other file behind in the folder.
    EXPECT_EQ(dir.List("Data/Saves"), std::vector<std::string>{"save3.sav"});

    // An item name no save could hold back.
    data.currentCar.weapons[1] = std::string(5000, 'g');
    EXPECT_EQ(lua.Call(SaveGame, "'save3.sav'"), Values{"false"});
    EXPECT_EQ(dir.Read("Data/Saves/save3.sav"), old);
}

TEST_F(SaveFunctionsTest, TheSavesFolderIsMadeWhenMissing)
{
    EXPECT_FALSE(dir.Exists("Data/Saves"));
    EXPECT_EQ(lua.Call(SaveGame, "'save6.sav'"), Values{"true"});
    EXPECT_EQ(dir.List("Data/Saves"), std::vector<std::string>{"save6.sav"});

    // A file where the folder should be: nothing is written.
    ScratchDir other;
    // With a plain file where the folder should be, the save fails and leaves that file's contents
    // unchanged.
    other.Write("Data/Saves", "a file");
    EXPECT_EQ(lua.Call(SaveGame, "'save6.sav'"), Values{"false"});
    EXPECT_EQ(other.Read("Data/Saves"), "a file");
}

TEST_F(SaveFunctionsTest, MoneyBeyondWholeNumbersSavesSaturated)
{
    struct Case {
        float money;
        std::int32_t saved;
    };
    // Money is cut toward zero; NaN saves as 0, infinity and 3e9 save as the largest int32, and
    // -1e30 saves as the smallest.
    const Case cases[] = {
        {1234.75f, 1234},
        {-3.9f, -3},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<std::int32_t>::max()},
        {-1e30f, std::numeric_limits<std::int32_t>::min()},
        {3e9f, std::numeric_limits<std::int32_t>::max()},
    };
    for (const Case& c : cases) {
        data.money = c.money;
        ASSERT_TRUE(data.SaveGame("save1.sav"));
        CPFileReader reader("Data\\Saves\\save1.sav", true);
        ASSERT_EQ(reader.Load(), S_OK);
        // Skips the description to reach the money field.
        reader.ReadString();
        EXPECT_EQ(reader.ReadInt(), c.saved) << c.money;
    }
}

}  // namespace
