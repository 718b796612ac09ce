// The demo data as the game reads it: the presets, the starting car and
// the missions name only what the catalogues and the enemy table hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "files/CPLineReader.h"
#include "game/CPEnemyTable.h"
#include "game/CPGameData.h"
#include "game/CPPlayer.h"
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

// The shop names each weapon after what the car fires with it: the records'
// names are the engine's (the record "firethrower" fires plasma charges,
// "plasma" the flames), so the texts go by the fire mode a record gets.
TEST_F(DemoDataTest, EachWeaponsShopNameSaysWhatItFires)
{
    struct Kind {
        std::int32_t fromMode, toMode;
        const char* word;
    };
    static const Kind kKinds[] = {
        {0, 1, "gun"},        {2, 4, "heavy machine gun"},   {5, 7, "homing rocket launcher"},
        {8, 8, "rocket launcher"}, {9, 11, "plasma gun"}, {12, 12, "shotgun"},
        {13, 13, "gauss gun"}, {14, 14, "flame thrower"},
    };
    // Words that belong to one kind only: no other kind's name holds them.
    static const char* const kOwnWords[] = {"plasma", "flame", "gauss", "rocket", "shotgun", "heavy"};
    auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    ASSERT_FALSE(data.weapons.items.empty());
    for (const auto& [name, item] : data.weapons.items) {
        const std::int32_t mode = CPPlayer::FireModeOf(name);
        const Kind* kind = nullptr;
        for (const Kind& k : kKinds)
            if (mode >= k.fromMode && mode <= k.toMode) kind = &k;
        ASSERT_TRUE(kind) << name << " fires in no mode";
        const std::string shown = lower(data.GetText(item.displayKey));
        EXPECT_NE(shown.find(kind->word), std::string::npos) << name << " is shown as \"" << shown << "\"";
        for (const char* word : kOwnWords) {
            if (std::string(kind->word).find(word) != std::string::npos) continue;
            EXPECT_EQ(shown.find(word), std::string::npos) << name << " is shown as \"" << shown << "\"";
        }
    }
    // A weapon upgraded in a mission is announced by its own name.
    for (const auto& [family, key] : {std::pair<std::string, std::string>{"hmgun", "lgu"},
                                      {"firethrower", "pgu"}, {"ssrlauncher", "rlu"}})
        EXPECT_EQ(data.GetText(key), data.GetText(data.weapons.Find(family)->displayKey) + " upgraded") << key;
}

// The missions of the demo as the missions' script lists them, in order.
struct DemoMission {
    std::string level, file, world;
};

std::vector<DemoMission> ShippedMissions()
{
    const std::string script = ReadWholeFile(std::string(VEXMOOR_SOURCE_DIR) + "/data/Scripts/missions.lua");
    const std::regex entry(R"re(\{level = "(\w+)", file = "([\w.]+)", world = "(\w+)"\})re");
    std::vector<DemoMission> missions;
    for (auto it = std::sregex_iterator(script.begin(), script.end(), entry); it != std::sregex_iterator(); ++it)
        missions.push_back({(*it)[1], (*it)[2], (*it)[3]});
    return missions;
}

// The level's checkpoints and named points, from its source text.
struct LevelPoints {
    int checkpoints = 0;
    SourcePoints sources{100};
};

void ReadLevelPoints(const std::string& level, LevelPoints& out)
{
    std::istringstream lines(ReadWholeFile(std::string(VEXMOOR_SOURCE_DIR) + "/data/Levels/" + level + ".lvl.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        float x = 0, y = 0;
        if (!(words >> name >> x >> y)) continue;
        if (name.rfind("chk", 0) == 0) ++out.checkpoints;
        if (name.rfind("src_", 0) == 0) out.sources[name.substr(4)] = plat::Vec3{x, y, 0};
    }
}

TEST_F(DemoDataTest, EachMissionPlaysItsLevelsCheckpointsWithKnownEnemiesAndBonuses)
{
    const std::vector<DemoMission> missions = ShippedMissions();
    ASSERT_EQ(missions.size(), 11u);
    for (std::size_t m = 0; m < missions.size(); ++m) {
        const DemoMission& mission = missions[m];
        SCOPED_TRACE(mission.file);
        EXPECT_NE(data.GetText(mission.world), "");
        EXPECT_NE(data.GetText("mission" + std::to_string(m + 1) + "_title"), "");
        EXPECT_NE(data.GetText("mission" + std::to_string(m + 1) + "_text"), "");
        LevelPoints level;
        ReadLevelPoints(mission.level, level);
        data.LoadMissionInfo(mission.file, &level.sources);
        // One stage a checkpoint, at most as many as the level has.
        EXPECT_GE(data.missionRecords.size(), 3u);
        EXPECT_LE(data.missionRecords.size(), static_cast<std::size_t>(level.checkpoints));
        for (const CheckPointInfo& record : data.missionRecords) {
            EXPECT_GT(record.value, 0);      // seconds between two enemies
            EXPECT_GE(record.number1, 60);   // seconds on the clock
            EXPECT_GT(record.number2, 0);    // enemies in all
            EXPECT_GT(record.number3, 0);    // at once
            ASSERT_FALSE(record.enemyGroups.empty());
            EXPECT_EQ(record.enemyGroups.back().high, 100);
            for (const EnemyGroup& group : record.enemyGroups) EXPECT_TRUE(enemies.Find(group.name)) << group.name;
            ASSERT_FALSE(record.bonusGroups.empty());
            EXPECT_EQ(record.bonusGroups.back().high, 100);
        }
        // Every stage has a source at a point of the level.
        for (std::size_t stage = 1; stage <= data.missionRecords.size(); ++stage) {
            const std::vector<EnemySource>* sources = data.enemySources.Find(std::to_string(stage));
            ASSERT_TRUE(sources) << stage;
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

    for (const DemoMission& mission : ShippedMissions()) {
        SCOPED_TRACE(mission.file);
        LevelPoints level;
        ReadLevelPoints(mission.level, level);
        data.LoadMissionInfo(mission.file, &level.sources);
        for (const CheckPointInfo& info : data.missionRecords)
            for (const EnemyGroup& group : info.bonusGroups) EXPECT_TRUE(records.count(group.name)) << group.name;
    }
}

// On the default difficulty the shop offers an item from its mission on; the
// last mission is played once every item meant for sale is on sale (those
// kept for upgrades open after the hard game's 15 and never go on sale).
TEST_F(DemoDataTest, EveryItemForSaleGoesOnSaleBeforeTheLastMission)
{
    const std::int32_t last = static_cast<std::int32_t>(ShippedMissions().size()) - 1;
    ASSERT_GT(last, 0);
    std::int32_t latest = 0;
    auto check = [&](const auto& catalogue) {
        for (const auto& [name, item] : catalogue.items) {
            if (item.unlockMission > 15) continue;
            EXPECT_LE(item.unlockMission, last) << name;
            latest = std::max(latest, item.unlockMission);
        }
    };
    check(data.weapons);
    check(data.mines);
    check(data.superWeapons);
    check(data.bumpers);
    check(data.equipment);
    check(data.armour);
    check(data.engines);
    // The last mission is not played for nothing: something opens for it.
    EXPECT_EQ(latest, last);
}

}  // namespace
