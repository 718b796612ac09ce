// The demo data as the game reads it: the presets, the starting car and
// the missions name only what the catalogues and the enemy table hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "files/CPLineReader.h"
#include "game/CPEnemyTable.h"
#include "game/CPGameData.h"
#include "game/CPWeaponsSystem.h"
#include "support/ScratchDir.h"

namespace {

class DemoDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory_symlink(std::string(VEXMOOR_SOURCE_DIR) + "/data", dir.Path() + "/Data");
        data.Load();
        ASSERT_TRUE(enemies.Load("data\\enemies.dat"));
    }

    // Every item a car names stands in its catalogue and is on sale by the
    // mission (or, for upgrades of a weapon, at all).
    void ExpectKnown(const CarConfig& car, std::int32_t mission, const std::string& where)
    {
        auto known = [&](const auto& catalogue, const std::string& name, const char* what) {
            if (name.empty()) return;
            const auto* item = catalogue.Find(name);
            ASSERT_TRUE(item) << where << ": " << what << " " << name;
            EXPECT_LE(item->unlockMission, mission) << where << ": " << name;
        };
        for (const std::string& weapon : car.weapons) known(data.weapons, weapon, "weapon");
        for (const std::string& item : car.equipment) known(data.equipment, item, "equipment");
        known(data.bumpers, car.bumper, "bumper");
        known(data.engines, car.engine, "engine");
        known(data.armour, car.armour, "armour");
        known(data.mines, car.mine, "mine");
        known(data.superWeapons, car.superWeapon, "super weapon");
    }

    ScratchDir dir;
    CPGameData data;
    CPEnemyTable enemies;
};

TEST_F(DemoDataTest, PresetsAndTheStartingCarNameCatalogueItems)
{
    ASSERT_EQ(data.shopPresets.size(), 33u);
    for (std::size_t i = 0; i < data.shopPresets.size(); ++i)
        ExpectKnown(data.shopPresets[i], static_cast<std::int32_t>(i / 3), "preset " + std::to_string(i));
    ExpectKnown(data.currentCar, 0, "player.dat");
    EXPECT_FALSE(data.currentCar.weapons[0].empty());
    EXPECT_FALSE(data.currentCar.engine.empty());
    // Each mission's presets cost more than the mission before's.
    for (std::size_t i = 3; i < data.shopPresets.size(); i += 3)
        EXPECT_GT(data.GetCarPrice(data.shopPresets[i + 2]), data.GetCarPrice(data.shopPresets[i - 1])) << i;
}

TEST_F(DemoDataTest, CataloguesHaveTheirTextsAndSensibleEngines)
{
    for (const char* name : {"lgun", "mgun", "mgun2x", "lgun2x", "hmgun", "ssrlauncher", "rlauncher", "firethrower",
                             "shotgun", "autoshotgun", "gauss", "plasma"})
        EXPECT_TRUE(data.weapons.Find(name)) << name;
    for (const char* name : {"hmgun2", "hmgun3", "firethrower2", "firethrower3", "ssrlauncher2", "ssrlauncher3"})
        EXPECT_EQ(data.weapons.Find(name)->unlockMission, 99) << name;
    for (const char* name : {"super", "super2", "super3"}) EXPECT_TRUE(data.superWeapons.Find(name)) << name;
    for (const char* name : {"repair", "bullets", "firerate", "damage", "regeneration", "analyzer", "laser"})
        EXPECT_TRUE(data.equipment.Find(name)) << name;
    EXPECT_TRUE(data.bumpers.Find("bamper1"));
    EXPECT_EQ(data.mines.items.size(), 3u);
    ASSERT_FALSE(data.engines.items.empty());
    for (const auto& [name, engine] : data.engines.items) {
        EXPECT_GE(engine.carParams[0], 20.0f) << name;
        EXPECT_LE(engine.carParams[0], 60.0f) << name;
    }
    auto texts = [&](const auto& catalogue) {
        for (const auto& [name, item] : catalogue.items) {
            EXPECT_NE(data.GetText(item.displayKey), "") << name;
            EXPECT_NE(data.GetText(item.descriptionKey), "") << name;
        }
    };
    texts(data.weapons);
    texts(data.mines);
    texts(data.superWeapons);
    texts(data.bumpers);
    texts(data.equipment);
    texts(data.armour);
    texts(data.engines);
    for (const char* key : {"td", "gp", "ar", "na", "nu", "lgu", "pgu", "rlu", "df", "ffd", "noname", "gtnl", "gtpg",
                            "autosave", "mission", "moon", "mars", "jupiter", "neptune", "saturn", "venus",
                            "undefined", "space", "enter", "mwheel1", "mwheel2", "mlb", "mrb"})
        EXPECT_NE(data.GetText(key), "") << key;
}

TEST_F(DemoDataTest, MissionsNameKnownEnemiesAndCoverTheirDraws)
{
    SourcePoints points;
    for (const char* key : {"north", "south", "east", "west"}) points[key] = plat::Vec3{0, 0, 0};
    for (const char* world : {"moon", "mars", "jupiter", "neptune", "saturn", "venus", "level"}) {
        SCOPED_TRACE(world);
        data.LoadMissionInfo(std::string(world) + "1.mis", &points);
        EXPECT_GE(data.missionRecords.size(), 3u);
        EXPECT_LE(data.missionRecords.size(), 5u);
        for (const CheckPointInfo& record : data.missionRecords) {
            ASSERT_FALSE(record.enemyGroups.empty());
            EXPECT_EQ(record.enemyGroups.back().high, 100);
            for (const EnemyGroup& group : record.enemyGroups) EXPECT_TRUE(enemies.Find(group.name)) << group.name;
        }
        for (const char* group : {"1", "2", "3"}) {
            const std::vector<EnemySource>* sources = data.enemySources.Find(group);
            ASSERT_TRUE(sources) << group;
            for (const EnemySource& source : *sources)
                for (const EnemyGroup& g : source.enemyGroups) EXPECT_TRUE(enemies.Find(g.name)) << g.name;
        }
    }
}

// What the missions drop where enemies die are records of the weapons
// system: the pickups, the weapon upgrade "laser_u" and the mine refill
// "mine_bonus" among them.
TEST_F(DemoDataTest, MissionsDropOnlyRecordsOfTheWeaponsSystem)
{
    std::ifstream in(std::string(VEXMOOR_SOURCE_DIR) + "/data/weapons.dat");
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    CPLineReader lines(bytes.data(), bytes.size());
    std::set<std::string> records;
    std::string line;
    WeaponRecordLine record;
    while (lines.ReadLine(line))
        if (CPWeaponsSystem::SplitLine(line, record)) records.insert(record.name);
    for (const char* pickup : {"laser_u", "mine_bonus"}) EXPECT_TRUE(records.count(pickup)) << pickup;

    SourcePoints points;
    for (const char* key : {"north", "south", "east", "west"}) points[key] = plat::Vec3{0, 0, 0};
    for (const char* world : {"moon", "mars", "jupiter", "neptune", "saturn", "venus", "level"}) {
        SCOPED_TRACE(world);
        data.LoadMissionInfo(std::string(world) + "1.mis", &points);
        for (const CheckPointInfo& info : data.missionRecords)
            for (const EnemyGroup& group : info.bonusGroups) EXPECT_TRUE(records.count(group.name)) << group.name;
    }
}

}  // namespace
