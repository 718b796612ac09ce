// The mission scripts' functions for enemies and bonuses, called from real
// Lua: which source points count (60 to 70 units from the player, in three
// dimensions), the enemy draw with its walker rule, the spawn point search
// with its spreads, the bonus roll with its re-seeding, the smart bomb and
// the mine refill, each in a world of its own (see MissionFixture).
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/CPRandom.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPlayer.h"
#include "gameapi/MissionFixture.h"
#include "platform/math/Matrix.h"
#include "platform/system/Clock.h"
#include "support/LuaCall.h"

namespace {

EnemySource Source(const Vector3& at, bool kind, std::vector<EnemyGroup> groups)
{
    EnemySource source;
    source.position = {at.x, at.y, at.z};
    source.kind = kind;
    source.enemyGroups = std::move(groups);
    return source;
}

class EnemyFunctionsTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        lua.RegisterGameFunctions();
    }

    // A millisecond clock reading whose first two rolls (rand mod 100
    // after seeding with it) pass the test: the generator itself is the
    // oracle of what SetBonus will draw.
    template <class Test>
    std::int64_t ClockFor(Test test)
    {
        for (std::uint32_t ms = 1; ms < 1000000; ++ms) {
            PSRand(ms);
            const int first = PRand() % 100;
            const int second = PRand() % 100;
            if (test(first, second)) return static_cast<std::int64_t>(ms) * 1000;
        }
        ADD_FAILURE() << "no clock reading gives those rolls";
        return 0;
    }

    LuaCall lua;
};

TEST_F(EnemyFunctionsTest, ASourcePointCountsMoreThan60AndLessThan70UnitsAwayInThreeDimensions)
{
    PlacePlayer(10, 20, 0);
    task->playerVehicle->SetPosition(5, 6, 0);
    struct Case {
        const char* what;
        Vector3 offset;
        bool pointKind;
        bool askedKind;
        bool counts;
    };
    const Case cases[] = {
        {"65 units, partly in height", {0, 60, 25}, true, true, true},
        {"exactly 60", {0, 60, 0}, true, true, false},
        {"exactly 70", {0, -70, 0}, true, true, false},
        {"69.97 units only with its height", {0, 60, 36}, true, true, true},
        {"59 units", {59, 0, 0}, true, true, false},
        {"65 units, the other kind", {0, 60, 25}, false, true, false},
        {"65 units, kind false asked", {-39, -52, 0}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vector3 at{10 + c.offset.x, 20 + c.offset.y, c.offset.z};
        data->enemySources.Clear();
        data->enemySources["north"].push_back(Source(at, c.pointKind, {{"scav", 0, 100}}));
        const std::string kind = c.askedKind ? "true" : "false";
        EXPECT_EQ(lua.Run("return IsEnemySourceNear(" + kind + ", 'north')"), Values{c.counts ? "true" : "false"});
        const Values drawn = lua.Run("return GetEnemyType('north', " + kind + ")");
        if (!c.counts) {
            // No candidate, and "north" names no mission record: nothing.
            EXPECT_EQ(drawn, (Values{"", "false", "0", "0"}));
        } else if (c.askedKind) {
            EXPECT_EQ(drawn, (Values{"scav", "true", std::to_string(static_cast<int>(at.x)),
                                     std::to_string(static_cast<int>(at.y))}));
        } else {
            // Kind false: the place where the level last put the player,
            // though the point gave the type.
            EXPECT_EQ(drawn, (Values{"scav", "true", "5", "6"}));
        }
    }
    EXPECT_EQ(lua.Run("return IsEnemySourceNear(true, 'south')"), Values{"false"});
}

TEST_F(EnemyFunctionsTest, TheSourceArgumentIsBothASourceNameAndARecordNumber)
{
    PlacePlayer(0, 0);
    task->playerVehicle->SetPosition(7, 8, 0);
    data->missionRecords.resize(2);
    data->missionRecords[1].enemyGroups = {{"tankjr", 0, 100}};
    // Source "2" has a point, but none in reach: record 2 − 1 gives the type.
    data->enemySources["2"].push_back(Source({0, 60, 0}, true, {{"scav", 0, 100}}));
    EXPECT_EQ(lua.Run("return GetEnemyType(2, true)"), (Values{"tankjr", "false", "0", "0"}));
    EXPECT_EQ(lua.Run("return GetEnemyType('2.9', true)"), (Values{"tankjr", "false", "0", "0"}));
    EXPECT_EQ(lua.Run("return GetEnemyType(2, false)"), (Values{"tankjr", "true", "7", "8"}));
    // In reach, the number names the source.
    data->enemySources["2"].push_back(Source({0, 65, 0}, true, {{"scav", 0, 100}}));
    EXPECT_EQ(lua.Run("return GetEnemyType(2, 1)"), (Values{"scav", "true", "0", "65"}));
    // A point whose shares miss the draw still counts as found.
    data->enemySources["2"].back().enemyGroups = {};
    EXPECT_EQ(lua.Run("return GetEnemyType(2, 1)"), (Values{"", "true", "0", "65"}));

    // Record numbers the mission does not have draw nothing, whatever the kind.
    for (const char* source : {"0", "3", "-1", "1e12", "'none'"})
        for (const char* kind : {"true", "false"})
            EXPECT_EQ(lua.Run(std::string("return GetEnemyType(") + source + ", " + kind + ")"),
                      (Values{"", "false", "0", "0"}))
                << source << " " << kind;
}

TEST_F(EnemyFunctionsTest, NoWalkerIsDrawnWhileOneLivesAndAHopelessDrawEnds)
{
    data->missionRecords.resize(3);
    data->missionRecords[0].enemyGroups = {{"walker", 0, 50}, {"beast", 50, 100}};
    data->missionRecords[1].enemyGroups = {{"walker_2", 0, 60}, {"walker3", 60, 100}};
    data->missionRecords[2].enemyGroups = {{"scav", 0, 30}};  // the rest of the draws miss

    std::multiset<std::string> types;
    AI_LiveWalkerCount = 1;
    for (int i = 0; i < 200; ++i) types.insert(lua.Run("return GetEnemyType(1, true)").at(0));
    EXPECT_EQ(types.count("beast"), 200u);

    types.clear();
    AI_LiveWalkerCount = 0;
    for (int i = 0; i < 200; ++i) types.insert(lua.Run("return GetEnemyType(1, true)").at(0));
    EXPECT_GT(types.count("walker"), 60u);
    EXPECT_GT(types.count("beast"), 60u);

    // Walkers only while one lives: the draw gives up, nothing is found.
    AI_LiveWalkerCount = 2;
    EXPECT_EQ(lua.Run("return GetEnemyType(2, true)"), (Values{"", "false", "0", "0"}));
    EXPECT_EQ(lua.Run("return GetEnemyType(2, false)"), (Values{"", "false", "0", "0"}));
    // A draw that misses is tried again until it hits.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(lua.Run("return GetEnemyType(3, true)").at(0), "scav");
    data->missionRecords[2].enemyGroups.clear();
    EXPECT_EQ(lua.Run("return GetEnemyType(3, true)"), (Values{"", "false", "0", "0"}));
}

TEST_F(EnemyFunctionsTest, ARecordDrawGivesUpOnlyWhenNoShareItMayGiveIsLeft)
{
    // Each record's draw, 300 times: the types it gave, "" for a draw that
    // gave up (found stays false either way).
    struct Case {
        const char* what;
        std::vector<EnemyGroup> groups;
        int liveWalkers;
        std::set<std::string> types;
    };
    const Case cases[] = {
        {"a walker share of 99 in 100, a walker alive", {{"walker", 0, 99}, {"beast", 99, 100}}, 1, {"beast"}},
        {"walker and beast halves, a walker alive", {{"walker", 0, 50}, {"beast", 50, 100}}, 1, {"beast"}},
        {"walker and beast halves, none alive", {{"walker", 0, 50}, {"beast", 50, 100}}, 0, {"walker", "beast"}},
        {"the walker kinds alike", {{"walker_2", 0, 40}, {"walker3", 40, 98}, {"scav", 98, 100}}, 3, {"scav"}},
        {"a share of 1 in a gap of 99", {{"tankjr", 42, 43}}, 0, {"tankjr"}},
        {"overlapping shares: the first one's", {{"scav", 0, 60}, {"beast", 0, 100}}, 0, {"scav", "beast"}},
        {"walkers alone, one alive", {{"walker", 0, 60}, {"walker3", 60, 100}}, 1, {""}},
        {"no shares", {}, 0, {""}},
        {"shares outside 0 to 99", {{"scav", 100, 200}, {"beast", -50, 0}}, 0, {""}},
    };
    data->missionRecords.resize(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data->missionRecords[0].enemyGroups = c.groups;
        AI_LiveWalkerCount = c.liveWalkers;
        std::set<std::string> types;
        for (int i = 0; i < 300; ++i) {
            const Values drawn = lua.Run("return GetEnemyType(1, true)");
            types.insert(drawn.at(0));
            EXPECT_EQ(drawn.at(1), "false");
        }
        EXPECT_EQ(types, c.types);
    }
    AI_LiveWalkerCount = 0;

    // The draw falls on the allowed values alike: a share three times the
    // other's is drawn about three times as often, whatever lies between.
    data->missionRecords[0].enemyGroups = {{"scav", 10, 40}, {"walker", 40, 90}, {"beast", 90, 100}};
    AI_LiveWalkerCount = 1;
    int scav = 0;
    for (int i = 0; i < 4000; ++i) scav += lua.Run("return GetEnemyType(1, true)").at(0) == "scav";
    EXPECT_NEAR(scav / 4000.0, 0.75, 0.04);
    AI_LiveWalkerCount = 0;

    // With every value allowed the draw is the single roll of rand mod 100.
    data->missionRecords[0].enemyGroups = {{"scav", 0, 37}, {"beast", 37, 100}};
    for (std::uint32_t seed : {1u, 2u, 77u, 1234u}) {
        PSRand(seed);
        const bool low = PRand() % 100 < 37;
        PSRand(seed);
        EXPECT_EQ(lua.Run("return GetEnemyType(1, true)").at(0), low ? "scav" : "beast") << seed;
    }
}

TEST_F(EnemyFunctionsTest, ASpawnPointAroundAGivenCentreIsOnASquareOfSide4)
{
    // The player stands still: every try is a point on the square's edge,
    // the free offset one of -2, -1, 0 and 1.
    std::set<std::pair<int, int>> sides;
    for (int i = 0; i < 200; ++i) {
        const std::vector<double> r = lua.Numbers("return GetPositionForEnemy('walker', 0, 1, 30, -40)");
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0], 1);
        const double ox = r[1] - 30, oy = r[2] + 40;
        const bool onX = std::fabs(ox) == 2 && oy >= -2 && oy <= 1 && oy == std::floor(oy);
        const bool onY = std::fabs(oy) == 2 && ox >= -2 && ox <= 1 && ox == std::floor(ox);
        EXPECT_TRUE(onX || onY) << ox << ", " << oy;
        sides.insert({onX ? static_cast<int>(ox) : 0, onX ? 0 : static_cast<int>(oy)});
    }
    EXPECT_EQ(sides.size(), 4u);

    // A moving player: mostly a point 2 units off the centre on the car's
    // own -y side (where its model faces), turned with the car; (-0.5, -2)
    // as the free term draws from an empty range... of one value, 0.
    PlacePlayer(10, 10, 0, 0.7f);
    level->playerSpeed = 5;
    const Vector3 turned = plat::Vec3TransformNormal({-0.5f, -2, 0}, player->GetWorldMatrix());
    const float scale = 2 / static_cast<float>(Vector3::Length(turned));
    int ahead = 0, edge = 0;
    for (int i = 0; i < 200; ++i) {
        const std::vector<double> r = lua.Numbers("return GetPositionForEnemy('scav', 0, 'centre', 30, -40)");
        ASSERT_EQ(r.size(), 3u);
        const double ox = r[1] - 30, oy = r[2] + 40;
        if (std::fabs(ox - turned.x * scale) < 1e-4 && std::fabs(oy - turned.y * scale) < 1e-4) {
            ++ahead;
            EXPECT_NEAR(std::hypot(ox, oy), 2, 1e-4);
        } else {
            EXPECT_TRUE(std::fabs(ox) == 2 || std::fabs(oy) == 2) << ox << ", " << oy;
            ++edge;
        }
    }
    // One try in five goes to the edge.
    EXPECT_GT(ahead, 120);
    EXPECT_GT(edge, 15);
    // The car's -y axis points the way of those points.
    const Vector3 minusY = plat::Vec3TransformNormal({0, -1, 0}, player->GetWorldMatrix());
    EXPECT_GT(turned.x * minusY.x + turned.y * minusY.y, 0);
}

TEST_F(EnemyFunctionsTest, WithoutACentreTheSpreadIsOneAndAHalfTimesTheSightRange)
{
    // The walker sees 120 units: a square of side 180 around the player,
    // whose edge lies beyond a 200 × 200 map's bounds (80 from the middle).
    std::vector<double> r = lua.Numbers("return GetPositionForEnemy('walker')");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], 0);
    EXPECT_TRUE(std::fabs(r[1]) == 90 || std::fabs(r[2]) == 90) << r[1] << ", " << r[2];

    level->mapWidth = level->mapHeight = 400;
    for (int i = 0; i < 50; ++i) {
        r = lua.Numbers("return GetPositionForEnemy('walker')");
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0], 1);
        EXPECT_TRUE(std::fabs(r[1]) == 90 || std::fabs(r[2]) == 90) << r[1] << ", " << r[2];
    }

    // Blocked cells are refused, all 15 tries of them.
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 100; ++y) task->SetGridCell(x, y, 1);
    EXPECT_EQ(lua.Numbers("return GetPositionForEnemy('walker', 0, 1, 3, 4)").at(0), 0);

    // A kind that sees nothing has no spread: both random terms draw from
    // empty ranges and give 0, so every try is the centre itself.
    task->InitGrid(100, 100, 2.0f);
    for (float speed : {0.0f, 5.0f}) {
        level->playerSpeed = speed;
        EXPECT_EQ(lua.Numbers("return GetPositionForEnemy('blind')"), (std::vector<double>{1, 0, 0})) << speed;
    }
}

TEST_F(EnemyFunctionsTest, AnUnknownKindOrNoLevelAnswersNotFoundAtTheCentre)
{
    PlacePlayer(12, -7);
    EXPECT_EQ(lua.Run("return GetPositionForEnemy('nobody', 0, 1, 30, -40)"), (Values{"false", "30", "-40"}));
    EXPECT_EQ(lua.Run("return GetPositionForEnemy('nobody')"), (Values{"false", "12", "-7"}));
    EXPECT_EQ(lua.Run("return GetPositionForEnemy()"), (Values{"false", "12", "-7"}));

    level.reset();
    EXPECT_EQ(lua.Run("return GetPositionForEnemy('walker', 0, 1, 3, 4)"), (Values{"false", "3", "4"}));
    EXPECT_EQ(lua.Run("return GetPositionForEnemy('walker')"), (Values{"false", "0", "0"}));
    data->missionRecords.resize(1);
    data->missionRecords[0].enemyGroups = {{"scav", 0, 100}};
    EXPECT_EQ(lua.Run("return GetEnemyType(1, false)"), (Values{"", "false", "0", "0"}));
    EXPECT_EQ(lua.Run("return IsEnemySourceNear(true, 'north')"), Values{"false"});
    EXPECT_EQ(lua.Run("SetFullMines() SmartBomb() return GetAICount()"), Values{"0"});
}

TEST_F(EnemyFunctionsTest, ABonusDropsByTheRecordsChanceFromAFreshlySeededGenerator)
{
    std::int64_t clock = 0;
    plat::SetTestClock(&clock);
    data->missionRecords.resize(3);
    data->missionRecords[0].bonusChance = 0;
    data->missionRecords[0].bonusGroups = {{"time_bonus", 0, 100}};
    data->missionRecords[1].bonusChance = 50;
    data->missionRecords[1].bonusGroups = {{"time_bonus", 0, 50}, {"laser_u", 50, 100}};
    data->missionRecords[2].bonusChance = 100;
    data->missionRecords[2].bonusGroups = {{"laser_u", 0, 100}};

    struct Case {
        const char* what;
        int record;
        float coefficient;
        bool (*rolls)(int first, int second);
        const char* drops;  // null: nothing
    };
    const Case cases[] = {
        {"chance 0, first roll 0", 0, 1.0f, [](int a, int) { return a == 0; }, "time_bonus"},
        {"chance 0, first roll 1", 0, 1.0f, [](int a, int) { return a == 1; }, nullptr},
        {"chance 50 x 0.5, roll 25", 1, 0.5f, [](int a, int b) { return a == 25 && b < 50; }, "time_bonus"},
        {"chance 50 x 0.5, roll 26", 1, 0.5f, [](int a, int) { return a == 26; }, nullptr},
        {"chance 50, second roll in the second share", 1, 1.0f, [](int a, int b) { return a < 50 && b >= 50; },
         "laser_u"},
        // 50 × 0.55 is 27.5: the chance is truncated to 27.
        {"chance 50 x 0.55, roll 27", 1, 0.55f, [](int a, int b) { return a == 27 && b < 50; }, "time_bonus"},
        {"chance 50 x 0.55, roll 28", 1, 0.55f, [](int a, int) { return a == 28; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data->bonusChanceCoefficient = c.coefficient;
        clock = ClockFor(c.rolls);
        // Two drops in the same millisecond roll the same numbers.
        for (int twice = 0; twice < 2; ++twice) {
            launches.clear();
            lua.Run("SetBonus(3.5, -4, " + std::to_string(c.record) + ")");
            if (!c.drops) {
                EXPECT_TRUE(launches.empty());
                continue;
            }
            ASSERT_EQ(launches.size(), 1u);
            const LaunchRecord& drop = launches[0];
            EXPECT_EQ(drop.name, c.drops);
            EXPECT_EQ(drop.position.x, 3.5f);
            EXPECT_EQ(drop.position.y, -4);
            EXPECT_EQ(drop.position.z, 0);
            // The direction is the position again.
            EXPECT_EQ(drop.direction.x, 3.5f);
            EXPECT_EQ(drop.direction.y, -4);
            EXPECT_EQ(drop.damage, -1);
            EXPECT_FALSE(drop.owned);
        }
    }

    // Nothing left to upgrade: no laser upgrade drops.
    data->bonusChanceCoefficient = 1;
    clock = ClockFor([](int, int) { return true; });
    data->currentCar.upgradeLevels = {4, 4, 4};
    data->currentCar.superWeapon = "super3";
    launches.clear();
    lua.Run("SetBonus(0, 0, 2)");
    EXPECT_TRUE(launches.empty());
    data->currentCar.superWeapon = "super2";
    lua.Run("SetBonus(0, 0, 2)");
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].name, "laser_u");

    // Records the mission does not have drop nothing.
    launches.clear();
    lua.Run("SetBonus(0, 0, 3) SetBonus(0, 0, -1) SetBonus(0, 0, 1e12)");
    EXPECT_TRUE(launches.empty());
}

TEST_F(EnemyFunctionsTest, TheSmartBombSpendsACharge)
{
    PlacePlayer(4, 5, 1);
    data->currentCar.superWeapon = "super";
    data->currentCar.superWeaponCount = 0;
    Log("gamemenu");
    lua.Run("SmartBomb()");
    EXPECT_TRUE(launches.empty());
    EXPECT_EQ(data->currentCar.superWeaponCount, 0);
    EXPECT_EQ(Log("gamemenu"), "");

    data->currentCar.superWeaponCount = 2;
    lua.Run("SmartBomb()");
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].name, "super");
    EXPECT_EQ(launches[0].position.x, 4);
    EXPECT_EQ(launches[0].position.y, 5);
    EXPECT_EQ(launches[0].damage, -1);
    EXPECT_FALSE(launches[0].owned);
    EXPECT_EQ(data->currentCar.superWeaponCount, 1);
    EXPECT_EQ(Log("gamemenu"), "update_game_interface();");

    // A super weapon without a record of its own spends its charge all the same.
    data->currentCar.superWeapon = "super9";
    lua.Run("SmartBomb()");
    EXPECT_EQ(data->currentCar.superWeaponCount, 0);
    EXPECT_EQ(launches.size(), 1u);
    EXPECT_EQ(Log("gamemenu"), "update_game_interface();");

    // Outside a level the charge is kept.
    data->currentCar.superWeaponCount = 1;
    level.reset();
    lua.Run("SmartBomb()");
    EXPECT_EQ(data->currentCar.superWeaponCount, 1);
    EXPECT_EQ(Log("gamemenu"), "");
}

TEST_F(EnemyFunctionsTest, TheMineRefillAddsAHundredMinesUpToFull)
{
    struct Case {
        const char* what;
        bool fitted;
        std::int32_t ammoPerMine;
        std::int32_t capacity;
        float bulletsFactor;
        float fill;
        float expected;
    };
    const Case cases[] = {
        {"a quarter of the launcher", true, 1, 400, 1.0f, 0.1f, 0.35f},
        {"the bullets factor stretches the launcher", true, 1, 200, 2.0f, 0.5f, 0.75f},
        {"never above full", true, 1, 20, 1.0f, 0.5f, 1.0f},
        {"no mine fitted", false, 1, 20, 1.0f, 0.5f, 0.5f},
        {"a launcher of no capacity", true, 1, 0, 1.0f, 0.5f, 0.5f},
        {"a negative capacity", true, 1, -10, 1.0f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        player->minesFitted = c.fitted;
        player->mineRecord.ammoPerMine = c.ammoPerMine;
        player->mineRecord.capacity = c.capacity;
        player->bulletsFactor = c.bulletsFactor;
        player->mineFill = c.fill;
        lua.Run("SetFullMines()");
        EXPECT_FLOAT_EQ(player->mineFill, c.expected) << c.what;
    }
}

TEST_F(EnemyFunctionsTest, EnemiesJoinTheRegistryAndReport)
{
    for (const char* kind : {"walker", "scav"}) GiveBody(kind);
    EXPECT_EQ(lua.Run("return GetAICount()"), Values{"0"});
    lua.Run("AddEnemy('walker', 10, 20) AddEnemy('nobody', 1, 1) AddEnemy('scav', '5.5', '-6')");
    // No place at all places nothing.
    lua.Run("AddEnemy('walker', 0 / 0, 1) AddEnemy('walker', 1, 1 / 0)");
    ASSERT_EQ(lua.Run("return GetAICount()"), Values{"2"});
    const AI_Entity& scav = *task->registry->entities[1];
    EXPECT_EQ(scav.kind, "scav");
    EXPECT_EQ(scav.body->GetPosition().x, 5.5f);
    EXPECT_EQ(scav.body->GetPosition().y, -6);
    EXPECT_EQ(lua.Run("DumpAIInfo() return GetAICount()"), Values{"2"});
    task->registry->Clear();
    EXPECT_EQ(lua.Run("DumpAIInfo() return GetAICount()"), Values{"0"});
}

}  // namespace
