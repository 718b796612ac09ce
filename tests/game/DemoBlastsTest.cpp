// The shipped blasts, mines, pickups, EMP and smart bombs as the game reads
// them: every record makes its prototype, with the models, bodies, batches
// and animation it needs; the demo car carries mines and a smart bomb.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/CPManagedObject.h"
#include "files/CPLineReader.h"
#include "game/CPBonus.h"
#include "game/CPEmp.h"
#include "game/CPExplosion.h"
#include "game/CPGauss.h"
#include "game/CPGameData.h"
#include "game/CPGibExplosion.h"
#include "game/CPLevel.h"
#include "game/CPMine.h"
#include "game/CPPlazma.h"
#include "game/CPRocket.h"
#include "game/CPSPlazma.h"
#include "game/CPSRocket.h"
#include "game/CPSuperWeapon.h"
#include "game/CPTrasser.h"
#include "game/CPWeaponsSystem.h"
#include "scene/CPAnimatedObject.h"
#include "scene/CPModelLoader.h"
#include "scene/CPParticlesManager.h"
#include "support/ScratchDir.h"

namespace {

class DemoBlastsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory_symlink(std::string(VEXMOOR_GAME_DIR) + "/Data", dir.Path() + "/Data");
        loader = new CPModelLoader();
        data.Load();
        level = std::make_unique<CPLevel>();
        weapons = new CPWeaponsSystem();
        ASSERT_TRUE(weapons->Start());
    }
    void TearDown() override
    {
        weapons = nullptr;
        level.reset();
        delete loader;
        CPManagedObject::CollectGarbage();
    }
    template <class T>
    T* Prototype(const char* name)
    {
        const auto* pool = weapons->GetPool(name);
        if (!pool || pool->empty()) return nullptr;
        return dynamic_cast<T*>(pool->front().Get());
    }

    ScratchDir dir;
    CPModelLoader* loader = nullptr;
    CPGameData data;
    std::unique_ptr<CPLevel> level;
    CPPtr<CPWeaponsSystem> weapons;
};

TEST_F(DemoBlastsTest, EveryBlastRecordMakesItsPrototype)
{
    const struct {
        const char* name;
        int mode;
    } blasts[] = {{"rocket_exp1", 0}, {"rocket_exp2", 0}, {"rocket_exp3", 0}, {"player_death", 0},
                  // A quiet blast hurts only enemies that bleed oil: a mine
                  // must kill walkers too, and an enemy blowing itself up
                  // must hurt the car.
                  {"mine_exp1", 0},   {"mine_exp2", 0},   {"mine_exp3", 0},
                  // The enemies' plasma bursts quietly: it shorts out
                  // machines and spares the car.
                  {"plazma_burst", 1}};
    for (const auto& b : blasts) {
        auto* blast = Prototype<CPExplosion>(b.name);
        ASSERT_NE(blast, nullptr) << b.name;
        EXPECT_EQ(blast->mode, b.mode) << b.name;
        EXPECT_EQ(blast->cellCount, 16) << b.name;
        EXPECT_GT(blast->size, 0.0f) << b.name;
        // Over in under a second.
        EXPECT_LT(static_cast<float>(blast->cellCount) / blast->frameRate, 1.0f) << b.name;
    }
    // The player's wreck throws its gibs; the first mine's blast, always
    // under an enemy, throws the enemy's pieces.
    EXPECT_EQ(Prototype<CPExplosion>("player_death")->thrownRecords.size(), 3u);
    EXPECT_EQ(Prototype<CPExplosion>("mine_exp1")->thrownRecords, std::vector<std::string>{"gib_explosion"});
    auto* gibs = Prototype<CPGibExplosion>("gib_explosion");
    ASSERT_NE(gibs, nullptr);
    EXPECT_EQ(gibs->GetPieceCount(), 5u);
    for (const char* word : {"super", "super2", "super3"}) EXPECT_NE(Prototype<CPSuperWeapon>(word), nullptr) << word;
}

TEST_F(DemoBlastsTest, MinesBonusesAndTheEmpHaveTheirModels)
{
    for (const char* name : {"mine1", "mine2", "mine3"}) {
        auto* mine = Prototype<CPMine>(name);
        ASSERT_NE(mine, nullptr) << name;
        ASSERT_TRUE(mine->GetPhysicData()) << name;
        EXPECT_GT(mine->GetPhysicData()->mass, 0.0f) << name;
        EXPECT_EQ(mine->info.triggerRadius, data.FindMine(name)->triggerRadius) << name;
        EXPECT_NE(weapons->GetPool(mine->explosionRecord), nullptr) << name;
    }
    EXPECT_TRUE(Prototype<CPMine>("mine3")->timed);

    const struct {
        const char* name;
        CPBonus::Kind kind;
    } bonuses[] = {{"time_bonus", CPBonus::KindTime},   {"money_bonus", CPBonus::KindMoney},
                   {"armor_bonus", CPBonus::KindArmor}, {"super_bonus", CPBonus::KindSuper},
                   {"laser_u", CPBonus::KindLaser},
                   {"mine_bonus", CPBonus::KindMoney}};
    for (const auto& b : bonuses) {
        auto* bonus = Prototype<CPBonus>(b.name);
        ASSERT_NE(bonus, nullptr) << b.name;
        EXPECT_EQ(bonus->kind, b.kind) << b.name;
        EXPECT_NE(bonus->GetDrawable(), nullptr) << b.name;
        EXPECT_GT(bonus->lifetime, 0.0f) << b.name;
    }

    auto* emp = Prototype<CPEmp>("emp1");
    ASSERT_NE(emp, nullptr);
    auto* shell = dynamic_cast<CPAnimatedObject*>(emp->GetDrawable());
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(shell->FindAnimation("exp"));
    EXPECT_GT(emp->radius, 0.0f);
}

// Every record that a record names, to launch at a hit, an end or a
// pickup, or to throw out of a blast, is itself a record of the file.
TEST_F(DemoBlastsTest, EveryRecordThatARecordNamesExists)
{
    std::ifstream in(std::string(VEXMOOR_GAME_DIR) + "/Data/weapons.dat");
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    CPLineReader lines(bytes.data(), bytes.size());
    std::string line;
    int checked = 0;
    auto expectRecord = [&](const std::string& from, const std::string& name) {
        ++checked;
        EXPECT_NE(weapons->GetPool(name), nullptr) << from << " names " << name;
    };
    while (lines.ReadLine(line)) {
        WeaponRecordLine record;
        if (!lines.IsPlainLine() || !CPWeaponsSystem::SplitLine(line, record)) continue;
        const auto* pool = weapons->GetPool(record.name);
        ASSERT_TRUE(pool && !pool->empty()) << line;
        CPWeaponObject* o = pool->back().Get();
        if (auto* blast = dynamic_cast<CPExplosion*>(o))
            for (const std::string& thrown : blast->thrownRecords) expectRecord(record.name, thrown);
        if (auto* bolt = dynamic_cast<CPSPlazma*>(o)) expectRecord(record.name, bolt->hitRecord);
        if (auto* beam = dynamic_cast<CPTrasser*>(o)) expectRecord(record.name, beam->hitRecord);
        if (auto* rocket = dynamic_cast<CPRocket*>(o)) expectRecord(record.name, rocket->explosionRecord);
        if (auto* rocket = dynamic_cast<CPSRocket*>(o)) expectRecord(record.name, rocket->explosionRecord);
        if (auto* gauss = dynamic_cast<CPGauss*>(o)) expectRecord(record.name, gauss->impactRecord);
        if (auto* charge = dynamic_cast<CPPlazma*>(o)) expectRecord(record.name, charge->fireRecord);
        if (auto* mine = dynamic_cast<CPMine*>(o)) expectRecord(record.name, mine->explosionRecord);
        if (auto* bonus = dynamic_cast<CPBonus*>(o))
            for (const std::string* named : {&bonus->appearRecord, &bonus->expireRecord, &bonus->pickupRecord})
                expectRecord(record.name, *named);
    }
    EXPECT_GT(checked, 40);
}

TEST_F(DemoBlastsTest, TheBatchesTheBlastsSpawnExist)
{
    CPPtr<CPParticlesManager> particles = new CPParticlesManager();
    ASSERT_TRUE(particles->Start());
    for (const char* batch : {"fire", "bigfire", "smoke", "scorch", "gib1", "blood_stain", "oil_stain", "xelth_stain",
                              "spark"})
        EXPECT_NE(particles->FindBatch(batch), nullptr) << batch;
    particles->Clear();
    particles = nullptr;
}

TEST_F(DemoBlastsTest, TheDemoCarCarriesMinesAndASmartBomb)
{
    EXPECT_EQ(data.currentCar.mine, "mine1");
    // Its count stays 0 in the file (the car's price does not take it in);
    // the level load gives it its three.
    EXPECT_EQ(data.currentCar.superWeapon, "super");
    EXPECT_NE(weapons->GetPool(data.currentCar.mine), nullptr);
    EXPECT_NE(weapons->GetPool(data.currentCar.superWeapon), nullptr);
}

}  // namespace
