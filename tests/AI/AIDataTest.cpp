// The enemy kinds of Data\ai.dat with their Data\Ai descriptions: the
// example line field by field with its multipliers, the attack lines, short
// lines, the clamp of the melee count, the prototypes, one load per task,
// and the shipped kinds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "AI/AI_Task.h"
#include "AI/VectorExpect.h"
#include "core/CPManagedObject.h"
#include "files/CPLineReader.h"
#include "game/CPEnemyTable.h"
#include "game/CPWeaponsSystem.h"
#include "Sound/CNAudio.h"
#include "support/ScratchDir.h"

namespace {

void ExpectUnset(const AI_AttackDesc& a)
{
    EXPECT_EQ(a.firstReportFrame, -1);
    EXPECT_EQ(a.secondReportFrame, -1);
    ExpectNear(a.firstOffset, Vector3::Zero);
    ExpectNear(a.secondOffset, Vector3::Zero);
    ExpectNear(a.pushDirection, Vector3::Zero);
    EXPECT_EQ(a.pushStrength, 0);
    EXPECT_EQ(a.damage, 0);
}

class AIDataTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        task = nullptr;
        CPManagedObject::CollectGarbage();
    }

    ScratchDir dir;
    CPPtr<AI_Task> task = new AI_Task();
};

TEST_F(AIDataTest, TheExampleLineFieldByField)
{
    dir.Write("Data/ai.dat", "// a comment\n"
                             "a 100 1 5 10 20 30 0 1 x 2 0.5 0 1 0 a.dat e s 50 1\n");
    dir.Write("Data/Ai/a.dat", "run engine\n");
    task->LoadAIData();
    ASSERT_EQ(task->typeDescs.Size(), 1u);
    const AI_TypeDesc* a = task->typeDescs.Find("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->health, 100);
    EXPECT_EQ(a->groundHeight, 1);
    EXPECT_EQ(a->maxSpeed, 5);
    EXPECT_EQ(a->sightRange, 20);    // × 2
    EXPECT_EQ(a->fireRange, 30);     // × 1.5
    EXPECT_FLOAT_EQ(a->minDistance, 36);  // × 1.2
    EXPECT_FALSE(a->canFire);
    EXPECT_TRUE(a->melee);
    EXPECT_EQ(a->weaponWord, "x");
    EXPECT_EQ(a->meleeCount, 2);
    EXPECT_EQ(a->rightingStrength, 0.5f);
    ExpectNear(a->baseDirection, {0, 1, 0});
    EXPECT_EQ(a->splashWord, "e");
    EXPECT_EQ(a->reward, 50);
    EXPECT_EQ(a->animationSpeed, 1);
    // The description was Data\Ai\a.dat.
    const std::string* run = a->animationSounds.Find("run");
    ASSERT_TRUE(run);
    EXPECT_EQ(*run, "engine");
    ASSERT_TRUE(task->kindSounds.Find("a"));
    EXPECT_EQ(*task->kindSounds.Find("a"), "s");
    EXPECT_EQ(AI_LiveWalkerCount, 0);

    // Its prototype stands at ground height + 0.3 with a vehicle of its own.
    CPPtr<AI_Entity>* prototype = task->prototypes.Find("a");
    ASSERT_TRUE(prototype && *prototype);
    const AI_Entity& p = **prototype;
    EXPECT_EQ(p.kind, "a");
    ExpectNear(p.lastPosition, {0, 0, 1.3f});
    ExpectNear(p.baseDirection, {0, 1, 0});
    EXPECT_FALSE(p.body);
    EXPECT_EQ(p.health, 100);
    EXPECT_EQ(p.maxHealth, 100);
    EXPECT_EQ(p.sightRange, 20);
    EXPECT_EQ(p.meleeCount, 2);
    EXPECT_EQ(p.reward, 50);
    ASSERT_TRUE(p.vehicle);
    EXPECT_EQ(p.vehicle->GetMaxSpeed(), 5);
    EXPECT_EQ(p.vehicle->GetMaxForce(), 5);
    EXPECT_EQ(p.vehicle->GetSpeed(), 0);
    ExpectNear(p.vehicle->GetPosition(), {0, 0, 1.3f});
    ExpectNear(p.vehicle->GetForward(), {0, 1, 0});
    ASSERT_TRUE(p.sounds.Find("run"));
    EXPECT_EQ(*p.sounds.Find("run"), "engine");
}

TEST_F(AIDataTest, AttackLinesOfADescription)
{
    dir.Write("Data/Ai/d.dat",
              "melee 1 1 2 3 4 5 6 7 8\n"
              "melee 2 0 0 0 0 0 0 0 0 9 1 1 1\n"
              "melee 3 3 3 3 0 1 0 2 30\n"
              "fire 4 0.5 -1 2 0 -1 0 0.5 6\n"
              "fire shot\n"
              "run engine\n"
              "run engine2\n");
    AI_AttackDesc melee1, melee2, fire;
    CPStringMap<std::string> sounds;
    ASSERT_TRUE(task->LoadAIDescription("Data\\Ai\\d.dat", melee1, melee2, fire, sounds));

    // The first melee line, then the last of the others.
    EXPECT_EQ(melee1.firstReportFrame, 1);
    ExpectNear(melee1.firstOffset, {1, 2, 3});
    ExpectNear(melee1.pushDirection, {4, 5, 6});
    EXPECT_EQ(melee1.pushStrength, 7);
    EXPECT_EQ(melee1.damage, 8);
    EXPECT_EQ(melee1.secondReportFrame, -1);
    EXPECT_EQ(melee2.firstReportFrame, 3);
    ExpectNear(melee2.firstOffset, {3, 3, 3});
    EXPECT_EQ(melee2.damage, 30);
    // The third line has no second frame: nothing of the second line's stays.
    EXPECT_EQ(melee2.secondReportFrame, -1);
    ExpectNear(melee2.secondOffset, Vector3::Zero);

    // Nine numbers: no second report.
    EXPECT_EQ(fire.firstReportFrame, 4);
    ExpectNear(fire.firstOffset, {0.5f, -1, 2});
    ExpectNear(fire.pushDirection, {0, -1, 0});
    EXPECT_EQ(fire.pushStrength, 0.5f);
    EXPECT_EQ(fire.damage, 6);
    EXPECT_EQ(fire.secondReportFrame, -1);
    // A second "fire" line is a sound line; a later key overwrites.
    ASSERT_TRUE(sounds.Find("fire"));
    EXPECT_EQ(*sounds.Find("fire"), "shot");
    EXPECT_EQ(*sounds.Find("run"), "engine2");
    EXPECT_FALSE(sounds.Find("melee"));

    // Thirteen numbers: the second report frame and its offset.
    dir.Write("Data/Ai/e.dat", "fire 4 0 0 0 0 0 0 0 0 10 0.6 -2.2 1.4\n");
    AI_AttackDesc m1, m2, f;
    CPStringMap<std::string> s;
    ASSERT_TRUE(task->LoadAIDescription("Data\\Ai\\e.dat", m1, m2, f, s));
    EXPECT_EQ(f.secondReportFrame, 10);
    ExpectNear(f.secondOffset, {0.6f, -2.2f, 1.4f});
    ExpectUnset(m1);
    ExpectUnset(m2);

    // A file that cannot be read changes nothing.
    f.damage = 99;
    EXPECT_FALSE(task->LoadAIDescription("Data\\Ai\\none.dat", m1, m2, f, s));
    EXPECT_EQ(f.damage, 99);
}

TEST_F(AIDataTest, ShortLinesAndMissingDescriptionsLeaveZeros)
{
    dir.Write("Data/ai.dat",
              "lone\n"
              "short 50 2 3\n"
              "nodesc 10 1 1 1 1 1 1 1 w 1 0 1 0 0 missing.dat\n");
    task->LoadAIData();
    EXPECT_EQ(task->typeDescs.Size(), 3u);
    EXPECT_EQ(task->prototypes.Size(), 3u);
    for (const char* kind : {"lone", "short", "nodesc"}) {
        SCOPED_TRACE(kind);
        const AI_TypeDesc* t = task->typeDescs.Find(kind);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->reward, 0);
        EXPECT_EQ(t->animationSpeed, 0);
        EXPECT_EQ(t->splashWord, "");
        EXPECT_EQ(t->meleeCount, 1);
        EXPECT_EQ(t->animationSounds.Size(), 0u);
        ExpectUnset(t->meleeAttack1);
        ExpectUnset(t->meleeAttack2);
        ExpectUnset(t->fireAttack);
        EXPECT_FALSE(task->kindSounds.Find(kind));
        ASSERT_TRUE(task->prototypes.Find(kind));
    }
    EXPECT_EQ(task->typeDescs.Find("short")->sightRange, 0);
    EXPECT_EQ(task->typeDescs.Find("nodesc")->sightRange, 2);
    EXPECT_EQ(task->typeDescs.Find("short")->health, 50);
    EXPECT_EQ(task->typeDescs.Find("short")->maxSpeed, 3);
    EXPECT_EQ(task->typeDescs.Find("short")->weaponWord, "");
    EXPECT_EQ(task->typeDescs.Find("nodesc")->weaponWord, "w");
    ExpectNear((*task->prototypes.Find("short"))->lastPosition, {0, 0, 2.3f});
}

TEST_F(AIDataTest, TheMeleeCountIsOneOrTwo)
{
    struct Case {
        const char* field;
        std::int32_t count;
    };
    for (const Case& c : {Case{"0", 1}, Case{"1", 1}, Case{"2", 2}, Case{"3", 2}, Case{"-4", 1},
                          Case{"99999999999", 2}, Case{"x", 1}}) {
        CPPtr<AI_Task> t = new AI_Task();
        t->ReadAIData(std::string("k 10 1 1 1 1 1 0 1 bite ") + c.field + " 0 0 1 0\n");
        SCOPED_TRACE(c.field);
        ASSERT_TRUE(t->typeDescs.Find("k"));
        EXPECT_EQ(t->typeDescs.Find("k")->meleeCount, c.count);
        EXPECT_EQ((*t->prototypes.Find("k"))->meleeCount, c.count);
    }
}

// Numbers that are none read as 0, and those beyond a million are held
// there, in ai.dat and in the descriptions alike.
TEST_F(AIDataTest, NumbersOutOfMeasureAreHeldWithinAMillion)
{
    dir.Write("Data/ai.dat", "k nan 1e30 inf 2e6 -1e9 5 1 0 w 1 1e39 nan 0 -inf k.dat s n 1 nan\n");
    dir.Write("Data/Ai/k.dat", "fire 4 1e30 nan -inf 0 -1 0 1e12 -1e12 10 inf 0 0\n");
    task->LoadAIData();
    const AI_TypeDesc* k = task->typeDescs.Find("k");
    ASSERT_TRUE(k);
    EXPECT_EQ(k->health, 0);
    EXPECT_EQ(k->groundHeight, 1e6f);
    EXPECT_EQ(k->maxSpeed, 0);
    EXPECT_EQ(k->sightRange, 2e6f);
    EXPECT_EQ(k->fireRange, -1.5e6f);
    EXPECT_EQ(k->rightingStrength, 1e6f);
    ExpectNear(k->baseDirection, Vector3::Zero);
    EXPECT_EQ(k->animationSpeed, 0);
    ExpectNear(k->fireAttack.firstOffset, {1e6f, 0, 0});
    EXPECT_EQ(k->fireAttack.pushStrength, 1e6f);
    EXPECT_EQ(k->fireAttack.damage, -1e6f);
    ExpectNear(k->fireAttack.secondOffset, Vector3::Zero);
}

TEST_F(AIDataTest, TheDataIsReadOncePerTaskAndALaterLineOfAKindWins)
{
    dir.Write("Data/ai.dat", "a 10 1 1\nb 20 1 1\na 30 1 1\n");
    task->LoadAIData();
    EXPECT_TRUE(task->dataLoaded);
    EXPECT_EQ(task->typeDescs.Size(), 2u);
    EXPECT_EQ(task->typeDescs.Find("a")->health, 30);
    EXPECT_EQ((*task->prototypes.Find("a"))->health, 30);
    AI_Entity* prototype = task->prototypes.Find("a")->Get();

    // The second level's load changes nothing, though the file did.
    AI_LiveWalkerCount = 4;
    dir.Write("Data/ai.dat", "c 5 1 1\n");
    task->LoadAIData();
    EXPECT_EQ(task->typeDescs.Size(), 2u);
    EXPECT_FALSE(task->typeDescs.Find("c"));
    EXPECT_EQ(task->prototypes.Find("a")->Get(), prototype);
    EXPECT_EQ(AI_LiveWalkerCount, 4);
    AI_LiveWalkerCount = 0;
}

TEST_F(AIDataTest, NoAiDatLeavesNoKinds)
{
    task->LoadAIData();
    EXPECT_TRUE(task->dataLoaded);
    EXPECT_EQ(task->typeDescs.Size(), 0u);
    EXPECT_EQ(task->prototypes.Size(), 0u);
    EXPECT_FALSE(task->PreloadEnemyModel("walker"));
}

// The shipped kinds: a walker that bites twice, a heavy walker that bites
// and spits plasma, a giant walker that stomps, sprays tracers and bleeds
// xelth, a scavenger with a machine gun and a small tank with tracers and
// rockets, every sound they name in Sounds.dat.
TEST(AIDemoDataTest, TheShippedKindsLoadWithTheirAttacksAndSounds)
{
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(VEXMOOR_GAME_DIR);
    {
        CPPtr<AI_Task> task = new AI_Task();
        task->LoadAIData();
        EXPECT_EQ(task->typeDescs.Size(), 5u);
        const AI_TypeDesc* walker = task->typeDescs.Find("walker");
        const AI_TypeDesc* heavy = task->typeDescs.Find("walker_2");
        const AI_TypeDesc* giant = task->typeDescs.Find("walker3");
        const AI_TypeDesc* scav = task->typeDescs.Find("scav");
        const AI_TypeDesc* tank = task->typeDescs.Find("tankjr");
        ASSERT_TRUE(walker && heavy && giant && scav && tank);

        EXPECT_TRUE(walker->melee);
        EXPECT_FALSE(walker->canFire);
        EXPECT_EQ(walker->meleeCount, 2);
        EXPECT_GE(walker->meleeAttack1.firstReportFrame, 0);
        EXPECT_GE(walker->meleeAttack2.firstReportFrame, 0);
        EXPECT_GT(walker->meleeAttack1.damage, 0);
        EXPECT_GT(walker->meleeAttack2.damage, 0);

        EXPECT_TRUE(scav->canFire);
        EXPECT_FALSE(scav->melee);
        EXPECT_EQ(scav->weaponWord, "hmgun");
        EXPECT_GE(scav->fireAttack.firstReportFrame, 0);

        EXPECT_TRUE(tank->canFire);
        EXPECT_EQ(tank->weaponWord, "rocket1_1");
        EXPECT_GE(tank->fireAttack.secondReportFrame, 0);
        EXPECT_EQ(tank->splashWord, "oil1");

        // The heavy and the giant walker bite or stomp up close and shoot
        // from farther off; the giant bleeds xelth.
        for (const AI_TypeDesc* t : {heavy, giant}) {
            EXPECT_TRUE(t->melee);
            EXPECT_TRUE(t->canFire);
            EXPECT_GE(t->fireAttack.firstReportFrame, 0);
            EXPECT_GT(t->meleeAttack1.damage, 0);
            EXPECT_GT(t->fireRange, 10.0f);
        }
        EXPECT_EQ(heavy->weaponWord, "plasma");
        EXPECT_EQ(heavy->meleeCount, 1);
        EXPECT_EQ(heavy->splashWord, "blood1");
        EXPECT_EQ(giant->weaponWord, "shotgun");
        EXPECT_EQ(giant->meleeCount, 2);
        EXPECT_GT(giant->meleeAttack2.damage, 0);
        EXPECT_EQ(giant->splashWord, "xelth1");
        EXPECT_GT(giant->health, heavy->health);
        EXPECT_GT(heavy->health, walker->health);
        for (const AI_TypeDesc* t : {walker, heavy, giant, scav, tank}) {
            EXPECT_GT(t->health, 0);
            EXPECT_GT(t->maxSpeed, 0);
            EXPECT_GT(t->sightRange, 0);
            EXPECT_GT(t->reward, 0);
            EXPECT_GT(t->animationSpeed, 0);
            EXPECT_NEAR(Vector3::Length(t->baseDirection), 1, 1e-6);
        }
        for (const char* fireSound : {"scav", "tankjr", "walker_2", "walker3"}) EXPECT_TRUE(task->typeDescs.Find(fireSound)->animationSounds.Find("fire"));

        // Every sound named is one the audio manager knows.
        auto* audio = new CNAudio();
        audio->Init(nullptr);
        auto known = [&](const std::string& name) { return name == "none" || audio->GetSound(name); };
        task->kindSounds.ForEach([&](const std::string& kind, const std::string& sound) {
            EXPECT_TRUE(known(sound)) << kind << ": " << sound;
        });
        task->typeDescs.ForEach([&](const std::string& kind, const AI_TypeDesc& t) {
            t.animationSounds.ForEach([&](const std::string& key, const std::string& sound) {
                EXPECT_TRUE(known(sound)) << kind << ", " << key << ": " << sound;
            });
        });
        audio->GetNamedSounds().Clear();
        delete audio;

        // Every kind has its model, the records its hits splash, and its
        // line in the enemy table, which names it to the player; the table
        // holds no kind that the game does not have.
        std::set<std::string> records;
        {
            std::ifstream in("Data/weapons.dat");
            std::stringstream text;
            text << in.rdbuf();
            const std::string bytes = text.str();
            CPLineReader lines(bytes.data(), bytes.size());
            std::string line;
            WeaponRecordLine record;
            while (lines.ReadLine(line))
                if (CPWeaponsSystem::SplitLine(line, record)) records.insert(record.name);
        }
        CPEnemyTable table;
        ASSERT_TRUE(table.Load("data\\enemies.dat"));
        EXPECT_EQ(table.Size(), task->typeDescs.Size());
        task->typeDescs.ForEach([&](const std::string& kind, const AI_TypeDesc& t) {
            EXPECT_TRUE(task->PreloadEnemyModel(kind)) << kind;
            EXPECT_TRUE(records.count(t.splashWord)) << kind << ": " << t.splashWord;
            const EnemyInfo* info = table.Find(kind);
            ASSERT_TRUE(info) << kind;
            EXPECT_NE(info->textD, "") << kind;
            EXPECT_NE(info->textE, "") << kind;
            // The mission's words that name it: a comma would part them.
            EXPECT_EQ((info->textD + info->textE).find(','), std::string::npos) << kind;
            EXPECT_GT(info->numberA, 0) << kind;
        });
    }
    CPManagedObject::CollectGarbage();
    std::filesystem::current_path(previous);
}

}  // namespace
