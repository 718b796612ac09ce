/*
 * Tests for the level name parsers, for `CPLevel::Load` and for the level source parser. Each
 * fixture test builds a `LevelFile` in memory, writes it into a scratch directory and loads it
 * into a fresh `CPLevel`. It then checks where each record ended up: checkpoints, source points,
 * the sleep grid, the static tree or the group lists. The refusal tests spoil a number or raw
 * bytes and require `Load` to fail with `Placed()` still zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/CPManagedObject.h"
#include "game/CPLevel.h"
#include "game/LevelFile.h"
#include "support/LevelScene.h"
#include "support/ScratchDir.h"
#include "LevelWriter.h"
#include "RecordingLevelAI.h"

namespace {

TEST(LevelNames, KindsCheckpointsSourcesAndGroups)
{
    // The trailing digits are cut off the name. A name with no trailing digits is kept whole, and
    // a name made only of digits leaves an empty kind.
    EXPECT_EQ(LevelKind("player7"), "player");
    EXPECT_EQ(LevelKind("players"), "players");
    EXPECT_EQ(LevelKind("src_base2"), "src_base");
    EXPECT_EQ(LevelKind("123"), "");

    // Each row gives a kind, whether parsing succeeds, and the fields expected when it does.
    // "chk_flag" parses with an empty number text and number 0, while a number past the int32
    // range is refused.
    const struct {
        const char* kind;
        bool ok;
        const char* numberText;
        std::int32_t number;
        const char* model;
    } checkpoints[] = {
        {"chk3_flag", true, "3", 3, "flag"},
        {"chk", false, "", 0, ""},           // chk12 once its digits are gone
        {"chk3_", false, "", 0, ""},         // no model after the separator
        {"chk99999999999_flag", false, "", 0, ""},
        {"chk_flag", true, "", 0, "flag"},
    };
    // When parsing fails, the output fields are not checked.
    for (const auto& c : checkpoints) {
        CheckpointName parsed;
        EXPECT_EQ(ParseCheckpointKind(c.kind, parsed), c.ok) << c.kind;
        if (!c.ok) continue;
        EXPECT_EQ(parsed.numberText, c.numberText) << c.kind;
        EXPECT_EQ(parsed.number, c.number) << c.kind;
        EXPECT_EQ(parsed.model, c.model) << c.kind;
    }

    // A key is required after "src_". Fed through `LevelKind`, "src_north2" loses its digit and
    // yields "north".
    std::string key;
    EXPECT_FALSE(ParseSourceKind("src", key));
    EXPECT_FALSE(ParseSourceKind("src_", key));
    ASSERT_TRUE(ParseSourceKind(LevelKind("src_north2"), key));
    EXPECT_EQ(key, "north");

    // The prefix picks the group. "csfw" and "sfw2" keep the number after it as the index, while
    // the other prefixes take one off (1 becomes 0). The numbers 21, 0 and an overflowing one give
    // index -1 but keep the group. A digit joined straight to the model falls to `GroupNone` with
    // the whole name as the model.
    const struct {
        const char* kind;
        LevelGroup group;
        std::int32_t index;
        const char* model;
    } groups[] = {
        {"fw_1_box", GroupTargetBarriers, 0, "box"},
        {"sfw_1_crate", GroupTargetGroups, 0, "crate"},
        {"cfw_1_wall", GroupStageBarriers, 0, "wall"},
        {"csfw_0_door", GroupStageObjects, 0, "door"},
        {"csfw_1_door", GroupStageObjects, 1, "door"},
        {"sfw2_1_box", GroupStageTargets, 1, "box"},
        {"fw2_1_gate", GroupCheckpointGates, 0, "gate"},
        {"fw_21_box", GroupTargetBarriers, -1, "box"},
        {"fw_0_box", GroupTargetBarriers, -1, "box"},
        {"fw_99999999999_box", GroupTargetBarriers, -1, "box"},
        {"fw_1box", GroupNone, -1, "fw_1box"},
        {"house", GroupNone, -1, "house"},
        {"fw_2_sfw_3_box", GroupTargetBarriers, 1, "box"},
    };
    for (const auto& g : groups) {
        const GroupedKind parsed = ParseGroupedKind(g.kind);
        EXPECT_EQ(parsed.group, g.group) << g.kind;
        EXPECT_EQ(parsed.index, g.index) << g.kind;
        EXPECT_EQ(parsed.model, g.model) << g.kind;
    }
}

// The destructor deletes the level before collecting garbage, so objects held through `CPPtr` are
// freed between tests.
class LevelFileTest : public ::testing::Test {
protected:
    LevelFileTest()
    {
        WriteLevelModels(dir, {"house", "flag", "crate", "gate", "door", "glass_pane"});
    }
    ~LevelFileTest() override
    {
        delete level;
        CPManagedObject::CollectGarbage();
    }

    // A level of every record kind the format knows.
    static LevelFile Sample()
    {
        LevelFile file;
        file.halfWidth = 100;
        file.halfHeight = 80;
        file.lightCount = 1;
        file.lightColour = 0x00FF8000;
        // The light matrix is stored column by column at c * 4 + r, so `lightTransform[3]` holds
        // row 3, column 0, which is 3.
        const float rows[4][3] = {{1, 0, 0}, {0, 1, 0}, {0.5f, 0, 1}, {3, 4, 5}};
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 4; ++r) file.lightTransform[c * 4 + r] = rows[r][c];
        // These are the sine and cosine of 0.25, which form a rotation about z through half-angle
        // 0.25.
        const float s = std::sin(0.25f), w = std::cos(0.25f);
        // Some records must be dropped: "chk12" has no model, and "src" has no key. "chk1_flag2"
        // becomes checkpoint 1 with model "flag2", and "nomodel" names no written model.
        file.records = {
            Record("player7", 10, 20, 7, s, w),
            Record("chk2_flag", 0, 40),
            Record("chk1_flag2", 0, 80),
            Record("chk12", 0, 10),
            Record("src", 1, 1),
            Record("src_north", 1, 2, 3),
            Record("src_north2", 4, 5, 6),
            Record("house", 30, 30, 0, s, w),
            Record("box", -30, -30, 1),
            Record("fw_1_house", 10, 10),
            Record("fw_21_house", 12, 10),
            Record("fw_1box", 14, 10),
            Record("sfw_1_crate", 16, 10),
            Record("cfw_1_wall", 18, 10),
            Record("csfw_0_door", 20, 10),
            Record("csfw_1_door", 22, 10),
            Record("sfw2_1_crate", 24, 10),
            Record("fw2_1_gate", 26, 10),
            Record("nomodel", 28, 10),
        };
        return file;
    }

    // Each call writes the file anew and replaces the previous level, so a test can load several
    // files in turn.
    bool Load(const LevelFile& file, const std::string& name = "test")
    {
        WriteLevel(dir, name, file);
        delete level;
        level = new CPLevel();
        return level->Load(name);
    }

    // This counts every object the level placed anywhere. A refused load must leave it at zero.
    std::size_t Placed() const
    {
        std::size_t n = level->checkpoints.size() + level->sourcePoints.Size();
        for (const CPLevel::ObjectList& cell : level->sleepGrid) n += cell.size();
        if (level->treeRoot) n += level->treeRoot->GetObjects().size();
        for (const auto& array : level->groups)
            for (const auto& list : array) n += list.size();
        return n;
    }

    ScratchDir dir;
    CPLevel* level = nullptr;
};

TEST_F(LevelFileTest, PlacesEveryRecordByItsName)
{
    ASSERT_TRUE(Load(Sample()));
    EXPECT_EQ(GetLevel(), level);
    // The map spans twice each half size. 200 / 20 and 160 / 16 both give cells ten units wide.
    EXPECT_EQ(level->mapWidth, 200);
    EXPECT_EQ(level->mapHeight, 160);
    EXPECT_EQ(level->gridColumns, 20);
    EXPECT_EQ(level->gridRows, 16);

    // The player keeps the stored rotation; its z is not used.
    EXPECT_EQ(level->startPosition.x, 10);
    EXPECT_EQ(level->startPosition.y, 20);
    EXPECT_EQ(level->startPosition.z, 0);
    EXPECT_FLOAT_EQ(level->startRotation.z, std::sin(0.25f));

    // Checkpoints keep file order, not number order: "2" comes first and 1 last.
    ASSERT_EQ(level->checkpoints.size(), 2u);
    EXPECT_EQ(level->checkpoints.front().numberText, "2");
    EXPECT_EQ(level->checkpoints.back().number, 1);
    EXPECT_FALSE(level->checkpoints.front().object->IsVisible());

    // The two "north" sources leave one entry, which carries the later record's z of 6.
    EXPECT_EQ(level->sourcePoints.Size(), 1u);
    ASSERT_TRUE(level->sourcePoints.Find("north"));
    EXPECT_EQ(level->sourcePoints.Find("north")->z, 6);

    // Objects turn by the conjugate of what is stored.
    const CPLevelBranch::ObjectList& statics = level->treeRoot->GetObjects();
    CPPtr<CPGameObject> house;
    for (const auto& o : statics)
        if (o->GetName() == "house" && o->GetPosition().x == 30) house = o;
    ASSERT_TRUE(house);
    EXPECT_FLOAT_EQ(house->GetRotation().z, -std::sin(0.25f));

    // The box has mass: it sleeps in its cell, not in the tree.
    std::int32_t c = 0, r = 0;
    // `CellOf` maps the box's position to the column and row whose list holds it.
    ASSERT_TRUE(level->CellOf({-30, -30, 0}, c, r));
    ASSERT_EQ(level->GridCell(c, r).size(), 1u);
    EXPECT_EQ(level->GridCell(c, r).front()->GetName(), "box");

    const auto& g = level->groups;
    EXPECT_EQ(g[GroupTargetBarriers][0].size(), 1u);  // fw_21 and fw_1box join none
    EXPECT_EQ(g[GroupTargetGroups][0].size(), 1u);
    EXPECT_EQ(g[GroupStageTargets][1].size(), 1u);
    EXPECT_EQ(g[GroupStageTargets][1].front()->stage, 1);
    EXPECT_EQ(g[GroupCheckpointGates][0].size(), 1u);

    // The stage barrier starts shown but not solid, with its glass hidden.
    ASSERT_EQ(g[GroupStageBarriers][0].size(), 1u);
    const CPPtr<CPGameObject> wall = g[GroupStageBarriers][0].front();
    EXPECT_TRUE(wall->IsVisible());
    EXPECT_FALSE(wall->HasCollision());
    EXPECT_FALSE(wall->FindChild("glass")->IsVisible());

    // The stage object numbered 0 stands solid, while the one numbered 1 is hidden and not solid.
    const CPPtr<CPGameObject> open = g[GroupStageObjects][0].front();
    const CPPtr<CPGameObject> closed = g[GroupStageObjects][1].front();
    EXPECT_TRUE(open->IsVisible());
    EXPECT_TRUE(open->HasCollision());
    EXPECT_FALSE(closed->IsVisible());
    EXPECT_FALSE(closed->HasCollision());

    // Light: minus the third row, colour by 1/256.
    EXPECT_FLOAT_EQ(level->light.direction.x, -0.5f);
    EXPECT_FLOAT_EQ(level->light.direction.z, -1.0f);
    EXPECT_FLOAT_EQ(level->light.diffuse.r, 255 * 0.00390625f);
    EXPECT_FLOAT_EQ(level->light.diffuse.g, 128 * 0.00390625f);
    EXPECT_FLOAT_EQ(level->light.range, 10000);
}

// The count names three lights, yet the records after the light still read and the first light's
// direction holds.
TEST_F(LevelFileTest, FurtherLightRecordsAreSkipped)
{
    LevelFile file = Sample();
    file.lightCount = 3;
    ASSERT_TRUE(Load(file));
    EXPECT_EQ(level->checkpoints.size(), 2u);
    EXPECT_FLOAT_EQ(level->light.direction.x, -0.5f);
}

// With the player record removed, the start is a corner that depends on the level's name, at ±100
// on each axis.
TEST_F(LevelFileTest, StartWithoutAPlayerRecordDependsOnTheLevel)
{
    LevelFile file = Sample();
    file.records.erase(file.records.begin());
    const struct {
        const char* name;
        float x, y;
    } starts[] = {{"level4", -100, -100}, {"level10", 100, 100}, {"level7", 100, -100}};
    for (const auto& s : starts) {
        ASSERT_TRUE(Load(file, s.name));
        EXPECT_EQ(level->startPosition.x, s.x) << s.name;
        EXPECT_EQ(level->startPosition.y, s.y) << s.name;
    }
}

// Every prefix shorter than the whole encoding must fail.
TEST_F(LevelFileTest, AFileCutAnywhereIsRefusedWithNothingPlaced)
{
    const std::vector<std::uint8_t> whole = levelgen::EncodeLevel(Sample());
    // The loop steps one byte at a time through the first 120 bytes, then seven at a time, to keep
    // the run short.
    for (std::size_t size = 0; size < whole.size(); size += (size < 120 ? 1 : 7)) {
        dir.Write("Data/Levels/cut.lvl", std::vector<std::uint8_t>(whole.begin(), whole.begin() + size));
        delete level;
        level = new CPLevel();
        ASSERT_FALSE(level->Load("cut")) << size;
        ASSERT_EQ(Placed(), 0u) << size;
    }
}

TEST_F(LevelFileTest, BadNumbersAndCountsAreRefused)
{
    const struct {
        const char* what;
        void (*spoil)(LevelFile&);
    } cases[] = {
        {"zero half width", [](LevelFile& f) { f.halfWidth = 0; }},
        {"negative half height", [](LevelFile& f) { f.halfHeight = -5; }},
        {"NaN half width", [](LevelFile& f) { f.halfWidth = std::numeric_limits<float>::quiet_NaN(); }},
        {"huge half width", [](LevelFile& f) { f.halfWidth = 501; }},
        {"negative light count", [](LevelFile& f) { f.lightCount = -1; }},
        {"infinite light", [](LevelFile& f) { f.lightTransform[3] = INFINITY; }},
        {"NaN position", [](LevelFile& f) { f.records[3].x = std::numeric_limits<float>::quiet_NaN(); }},
        {"infinite rotation", [](LevelFile& f) { f.records[7].qw = -INFINITY; }},
    };
    // Each spoil starts from a fresh sample, so only one field is bad at a time.
    for (const auto& c : cases) {
        LevelFile file = Sample();
        c.spoil(file);
        EXPECT_FALSE(Load(file)) << c.what;
        EXPECT_EQ(Placed(), 0u) << c.what;
    }

    // Counts past the data: lights, objects, and a name's length.
    std::vector<std::uint8_t> bytes = levelgen::EncodeLevel(Sample());
    // Byte 16 holds the light count. These values are negative as a signed int32, or far beyond
    // the data that follows.
    for (std::uint32_t lights : {0x7FFFFFFFu, 0x80000000u, 1000u}) {
        std::vector<std::uint8_t> b = bytes;
        std::memcpy(&b[16], &lights, 4);
        dir.Write("Data/Levels/bad.lvl", b);
        delete level;
        level = new CPLevel();
        EXPECT_FALSE(level->Load("bad")) << lights;
        EXPECT_EQ(Placed(), 0u) << lights;
    }
    // The object count follows the 20 bytes before the light and the one light's 52 bytes. The
    // next word, the first record's name length, is spoiled in turn.
    const std::size_t countAt = 20 + 52;
    for (std::uint32_t bad : {0x7FFFFFFFu, 0xFFFFFFFFu, 20u}) {
        std::vector<std::uint8_t> b = bytes;
        std::memcpy(&b[countAt], &bad, 4);
        dir.Write("Data/Levels/bad.lvl", b);
        delete level;
        level = new CPLevel();
        EXPECT_FALSE(level->Load("bad")) << bad;
        EXPECT_EQ(Placed(), 0u) << bad;
        // Only the two huge values are also tried as a name length.
        if (bad == 20u) continue;
        b = bytes;
        std::memcpy(&b[countAt + 4], &bad, 4);
        dir.Write("Data/Levels/bad.lvl", b);
        delete level;
        level = new CPLevel();
        EXPECT_FALSE(level->Load("bad")) << bad;
    }
}

// Even when the file is missing, the AI is given a 5 × 5 grid with cells of 2.0, all clear, and
// nothing else is called.
TEST_F(LevelFileTest, AMissingFileStillBuildsTheAIGridOfTheDefaultSize)
{
    RecordingLevelAI ai;
    level = new CPLevel();
    EXPECT_FALSE(level->Load("nolevel"));
    EXPECT_EQ(ai.calls, std::vector<std::string>{"InitGrid"});
    EXPECT_EQ(ai.width, 5);
    EXPECT_EQ(ai.height, 5);
    EXPECT_EQ(ai.cellSize, 2.0f);
    EXPECT_EQ(ai.cells, std::vector<std::uint8_t>(25, 0));
    EXPECT_EQ(level->aiColumns, 5);
    EXPECT_EQ(level->aiRows, 5);
}

// Creating the second level makes it the global. Deleting the first, which no longer holds the
// global, must leave it in place.
TEST_F(LevelFileTest, ALevelClearsTheGlobalOnlyWhenItHoldsIt)
{
    CPLevel* first = new CPLevel();
    level = new CPLevel();
    EXPECT_EQ(GetLevel(), level);
    delete first;
    EXPECT_EQ(GetLevel(), level);
    delete level;
    level = nullptr;
    EXPECT_EQ(GetLevel(), nullptr);
}

}  // namespace

namespace {

TEST(LevelSource, WritesWhatTheLevelReadsAndRefusesNamesEndingInDigits)
{
    LevelFile level;
    std::string error;
    ASSERT_TRUE(levelgen::ParseLevelSource("half 100 50\nlight 0xFF8000 0 0 -1\n# note\n"
                                           "player 1 2 0 90\nhouse 3 4 0 90\n",
                                           level, error))
        << error;
    // The half sizes and the light come from the "half" and "light" lines. The comment line adds
    // no record.
    EXPECT_EQ(level.halfWidth, 100);
    EXPECT_EQ(level.lightCount, 1);
    ASSERT_EQ(level.records.size(), 2u);
    // The player as seen, objects conjugated: both end up turned by +90°.
    EXPECT_NEAR(level.records[0].qz, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(level.records[1].qz, -std::sqrt(0.5f), 1e-6f);

    // Three inputs are refused: a name ending in a digit, a "half" line with one number, and a
    // record with too few numbers.
    for (const char* bad : {"house2 0 0 0 0\n", "half 10\n", "house 1 2\n"})
        EXPECT_FALSE(levelgen::ParseLevelSource(bad, level, error)) << bad;
}

}  // namespace
