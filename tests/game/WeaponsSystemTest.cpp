/*
 * Tests for the weapons system: how record lines split into a name, a type word and parameters,
 * how parameters read as numbers, and how lines become pools of prototypes. A scripted ProbeObject
 * drives the pool checks: objects are handed out last in, first out, cloned when one is left, and
 * returned on finishing. Further checks cover objects made during an update pass, limits on
 * self-creating records, refusal of records whose hits loop, camera shake from explosions and the
 * rotation helpers. The last group reads the shipped Data\weapons.dat and sends every record
 * through a full launch, finish and relaunch cycle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "files/CPLineReader.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPlayer.h"
#include "game/CPPlazma.h"
#include "game/CPSparks.h"
#include "game/CPWeaponObject.h"
#include "game/CPWeaponsSystem.h"
#include "platform/math/Matrix.h"
#include "scene/CPModelLoader.h"
#include "support/ScratchDir.h"

namespace {

// A weapon object whose frames are scripted by the test.
class ProbeObject : public CPWeaponObject {
public:
    // frames is how many Update calls the object stays live, since Update returns updates <
    // frames: with frames = 1 it finishes on its first update.
    explicit ProbeObject(std::string name, int frames = 1) : CPWeaponObject(std::move(name)), frames(frames) {}
    CPPtr<CPWeaponObject> Clone() override
    {
        // The clone takes the prototype's frame count and its scripted onLaunch and onUpdate
        // names, so copies spawn exactly as the prototype would; serial comes from the static
        // counter and only tells clones apart.
        CPPtr<ProbeObject> copy = new ProbeObject(GetName(), frames);
        CopyPrototypeFields(copy);
        copy->serial = ++s_clones;
        copy->onLaunch = onLaunch;
        copy->onUpdate = onUpdate;
        return copy;
    }
    bool Update() override
    {
        ++updates;
        // Each frame this creates another record at the object's own start point and direction,
        // which is how the tests make objects appear in the middle of an update pass.
        if (!onUpdate.empty() && GetWeaponsSystem()) GetWeaponsSystem()->Create(onUpdate, &startPoint, &direction, -1, {}, nullptr, false);
        return updates < frames;
    }
    void Launch(const Vector3* position, const Vector3* d, float damage, CPPtr<CPGameObject> owner,
                const float* speed, bool homing) override
    {
        // The base Launch runs first; updates is then zeroed so a reused object counts its frames
        // from scratch instead of finishing at once.
        CPWeaponObject::Launch(position, d, damage, owner, speed, homing);
        updates = 0;
        ++launches;
        // Creating from inside Launch nests one Create call inside another, which is what
        // CyclicRecordsAreBounded uses to reach the depth limit.
        if (!onLaunch.empty()) GetWeaponsSystem()->Create(onLaunch, position, d, -1, {}, nullptr, false);
    }
    int frames;
    int updates = 0;
    int launches = 0;
    int serial = 0;
    std::string onLaunch;
    std::string onUpdate;
    // Shared by every ProbeObject and never reset, so serials differ from one another but do not
    // start at 1 in any given test.
    static int s_clones;
};
int ProbeObject::s_clones = 0;

class WeaponsSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh level and weapons system; WithoutALevel... resets level itself to
        // show that the system stops working without one.
        level = std::make_unique<CPLevel>();
        weapons = new CPWeaponsSystem();
    }
    void TearDown() override
    {
        // The fixture drops its references before CollectGarbage runs, weapons first and then the
        // level, so none of them hold the system or its objects during collection.
        weapons = nullptr;
        level.reset();
        CPManagedObject::CollectGarbage();
    }
    ProbeObject* Live(std::size_t i)
    {
        // std::advance walks the live list i steps without a bounds check, so callers assert its
        // size first; the cast relies on every live object being a ProbeObject in these tests.
        auto it = weapons->GetLive().begin();
        std::advance(it, static_cast<std::ptrdiff_t>(i));
        return static_cast<ProbeObject*>(it->Get());
    }
    void Fire(const std::string& name)
    {
        // From the origin, pointing down -y, with damage -1, no owner, no speed override and no
        // homing.
        const Vector3 p{0, 0, 0}, d{0, -1, 0};
        weapons->Create(name, &p, &d, -1, {}, nullptr, false);
    }

    std::unique_ptr<CPLevel> level;
    CPPtr<CPWeaponsSystem> weapons;
};

TEST(WeaponRecordLines, SplitAsTheFileWantsThem)
{
    // Quotes group a name or parameter that holds blanks, a doubled quote inside them stands for
    // one quote, and blanks outside quotes vanish from the parameter text.
    struct Case {
        const char* line;
        const char* name;
        const char* word;
        const char* parameters;
    } cases[] = {
        {"shot gauss a;b;c", "shot", "gauss", "a;b;c"},
        {"shot gauss a; b c;d", "shot", "gauss", "a;bc;d"},  // blanks in the text vanish
        {"\"two words\" simple \"m o\";x", "two words", "simple", "m o;x"},
        {"q sparks \"say \"\"hi\"\"\";1", "q", "sparks", "say \"hi\";1"},
        {"shot  gauss a;b", "shot", "", "gaussa;b"},  // two blanks: an empty field
        {"lonely", "lonely", "", ""},
    };
    for (const Case& c : cases) {
        WeaponRecordLine record;
        EXPECT_TRUE(CPWeaponsSystem::SplitLine(c.line, record)) << c.line;
        EXPECT_EQ(record.name, c.name) << c.line;
        EXPECT_EQ(record.typeWord, c.word) << c.line;
        EXPECT_EQ(record.parameters, c.parameters) << c.line;
    }
    // Parameters split on ';' only outside quotes, with blanks trimmed and empty fields kept, so
    // ";;" yields an empty string between "b;c" and "d".
    const std::vector<std::string> split = CPWeaponsSystem::SplitParameters("a ; \"b;c\" ;;d");
    EXPECT_EQ(split, (std::vector<std::string>{"a", "b;c", "", "d"}));
}

TEST(WeaponRecordNumbers, ReadLenientlyAndNeverNonFinite)
{
    // Only a leading number is read, trailing text such as "kg" is ignored, and nan or inf read as
    // 0. "1e39" overflows a float, so the float is 0, while the int reads the leading digit 1;
    // "2147483648" clamps to the int32 maximum and "7.9" truncates to 7.
    const std::vector<std::string> p = {" 12.5kg", "abc", "", "-3", "nan", "inf", "-INF", "1e39", "2147483648", "7.9"};
    const float floats[] = {12.5f, 0, 0, -3, 0, 0, 0, 0, 2147483648.0f, 7.9f};
    const std::int32_t ints[] = {12, 0, 0, -3, 0, 0, 0, 1, 2147483647, 7};
    for (std::size_t i = 0; i < p.size(); ++i) {
        SCOPED_TRACE(p[i]);
        EXPECT_EQ(CPWeaponObject::ParamFloat(p, i), floats[i]);
        EXPECT_EQ(CPWeaponObject::ParamInt(p, i), ints[i]);
    }
    // Past the end of a short record: 0 and empty.
    EXPECT_EQ(CPWeaponObject::ParamFloat(p, 10), 0.0f);
    // An index past the end reads as 0 or as an empty string rather than failing.
    EXPECT_EQ(CPWeaponObject::ParamInt(p, 99), 0);
    EXPECT_EQ(CPWeaponObject::Param(p, 10), "");
}

TEST_F(WeaponsSystemTest, FileLinesBuildPoolsInFileOrder)
{
    // Four prototypes: the line of an unknown word makes none.
    EXPECT_EQ(weapons->ReadRecords(
        "// a comment line, dropped whole\n"
        "\n"
        "s1 sparks b;3;0.1;2;10;1;0.5;none\n"
        "s1 sparks c;4;0.1;2;10;1;0.5;none\n"
        "u1 unknown_word a;b\n"
        "short sparks b\n"
        "  trimmed sparks b;1;1;1;1;1;1;none   \n"),
              4u);
    // Random bytes make none, and the file is named for it (Start).
    EXPECT_EQ(weapons->ReadRecords(std::string("\x8f\x01\xfe\x00\x7fq\xd3\n\x9a \x10\x04", 12)), 0u);
    // A pool keeps its prototypes in file order, so index 0 holds the first "s1" line's batch "b".
    const auto* pool = weapons->GetPool("s1");
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->size(), 2u);
    EXPECT_EQ(static_cast<CPSparks*>((*pool)[0].Get())->batchName, "b");
    EXPECT_EQ(static_cast<CPSparks*>((*pool)[1].Get())->batchName, "c");
    EXPECT_EQ(weapons->GetPool("u1"), nullptr);
    ASSERT_NE(weapons->GetPool("short"), nullptr);
    auto* shortOne = static_cast<CPSparks*>((*weapons->GetPool("short"))[0].Get());
    EXPECT_EQ(shortOne->count, 0);  // missing parameters read as 0
    // The short record has no eighth parameter, so it gets no launch sound.
    EXPECT_FALSE(shortOne->launchSound);
    EXPECT_NE(weapons->GetPool("trimmed"), nullptr);
}

TEST_F(WeaponsSystemTest, PoolsHandOutLastInFirstOut)
{
    CPPtr<ProbeObject> first = new ProbeObject("p", 1);
    CPPtr<ProbeObject> second = new ProbeObject("p", 1);
    weapons->AddPrototype("p", first);
    weapons->AddPrototype("p", second);

    // Prototypes are pushed in order and the last one pushed is the first handed out.
    Fire("p");  // the second line's prototype goes first
    ASSERT_EQ(weapons->GetLive().size(), 1u);
    EXPECT_EQ(Live(0), second.Get());
    // With one prototype left in the pool, Create clones it instead of handing it out, so the pool
    // keeps one and the clone goes live.
    Fire("p");  // only the first prototype left: a clone of it
    ASSERT_EQ(weapons->GetLive().size(), 2u);
    ProbeObject* clone = Live(1);
    EXPECT_NE(clone, first.Get());
    EXPECT_EQ(weapons->GetPool("p")->size(), 1u);

    // Both probes were built with frames = 1 and finish on this pass. They are pushed back in live
    // order, second and then the clone, after first, giving 3.
    weapons->Update();  // both finish and go back, in live order
    EXPECT_TRUE(weapons->GetLive().empty());
    ASSERT_EQ(weapons->GetPool("p")->size(), 3u);
    Fire("p");
    EXPECT_EQ(Live(0), clone);  // the last one back is the next one out

    // Clear drops live ones: with all out, a clone is made again.
    weapons->Clear();
    EXPECT_EQ(weapons->GetPool("p")->size(), 2u);
    Fire("nothing such");
    EXPECT_TRUE(weapons->GetLive().empty());

    // Every launch counts, fresh clone or reused; a name no line defines
    // launches nothing.
    EXPECT_EQ(weapons->GetLaunchCount("p"), 3u);
    EXPECT_EQ(weapons->GetLaunchCount("nothing such"), 0u);
}

TEST_F(WeaponsSystemTest, ObjectsMadeDuringThePassAreUpdatedInIt)
{
    CPPtr<ProbeObject> maker = new ProbeObject("maker", 1);
    maker->onUpdate = "spark";
    weapons->AddPrototype("maker", maker);
    weapons->AddPrototype("spark", new ProbeObject("spark", 2));
    // maker finishes on its first update after creating a spark. The spark is created during that
    // same pass and is updated once in it, and with frames = 2 it is still live afterwards.
    Fire("maker");
    weapons->Update();
    ASSERT_EQ(weapons->GetLive().size(), 1u);
    EXPECT_EQ(Live(0)->GetName(), "spark");
    EXPECT_EQ(Live(0)->updates, 1);
}

TEST_F(WeaponsSystemTest, CyclicRecordsAreBounded)
{
    // A record that makes itself at launch: eight deep, then nothing.
    CPPtr<ProbeObject> self = new ProbeObject("self", 5);
    self->onLaunch = "self";
    weapons->AddPrototype("self", self);
    // Each launch of "self" creates another "self" from inside Launch, and the chain stops once
    // the nesting reaches MaxCreateDepth.
    Fire("self");
    EXPECT_EQ(weapons->GetLive().size(), static_cast<std::size_t>(CPWeaponsSystem::MaxCreateDepth));
    weapons->Clear();

    // A record that makes itself every frame: one pass updates at most
    // 1,000 newcomers; the rest wait.
    CPPtr<ProbeObject> breeder = new ProbeObject("breed", 1000000);
    breeder->onUpdate = "breed";
    weapons->AddPrototype("breed", breeder);
    Fire("breed");
    weapons->Update();
    const std::size_t after = weapons->GetLive().size();
    EXPECT_EQ(after, 1u + 1u + CPWeaponsSystem::MaxNewPerPass);
    int notYet = 0;
    for (const auto& object : weapons->GetLive())
        if (static_cast<ProbeObject*>(object.Get())->updates == 0) ++notYet;
    EXPECT_EQ(notYet, 1);
}

TEST_F(WeaponsSystemTest, ARecordThatCreatesItselfIsRefusedAndNamed)
{
    testing::internal::CaptureStderr();
    // Hit names are followed from record to record. A record whose chain comes back to itself is
    // refused and its loop is logged, while "lead", which only leads into the ping/pong loop, and
    // "fine" are still built.
    weapons->ReadRecords(
        // A gauss whose hit is itself; a loop of two tracers' hits; a tracer
        // whose hit leads into that loop; a gauss with a plain hit.
        "selfhit gauss player;300;15;0.25;b.tga;particle_add.fx;26;selfhit;none\n"
        "ping trasser player;220;6;0.3;t.tga;trasser.fx;26;pong;0.5;60;none\n"
        "pong trasser player;220;6;0.3;t.tga;trasser.fx;26;ping;0.5;60;none\n"
        "lead trasser player;220;6;0.3;t.tga;trasser.fx;26;ping;0.5;60;none\n"
        "fine gauss player;300;15;0.25;b.tga;particle_add.fx;26;lead;none\n");
    const std::string log = testing::internal::GetCapturedStderr();
    for (const char* name : {"selfhit", "ping", "pong"}) EXPECT_EQ(weapons->GetPool(name), nullptr) << name;
    for (const char* name : {"lead", "fine"}) EXPECT_NE(weapons->GetPool(name), nullptr) << name;
    // The log names the file, the record, its type word and the path that closes the loop; each
    // member of the two-record loop is reported starting from itself.
    for (const char* line :
         {"Data\\weapons.dat: the record \"selfhit\" (gauss) creates itself without end (\"selfhit\" -> \"selfhit\")",
          "Data\\weapons.dat: the record \"ping\" (trasser) creates itself without end (\"ping\" -> \"pong\" -> "
          "\"ping\")",
          "Data\\weapons.dat: the record \"pong\" (trasser) creates itself without end (\"pong\" -> \"ping\" -> "
          "\"pong\")"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("\"lead\" ("), std::string::npos) << log;
    EXPECT_EQ(log.find("\"fine\" ("), std::string::npos) << log;
}

TEST_F(WeaponsSystemTest, WithoutALevelNothingIsCreatedAndLiveOnesGo)
{
    weapons->AddPrototype("p", new ProbeObject("p", 100));
    Fire("p");
    ASSERT_EQ(weapons->GetLive().size(), 1u);
    // Once the level is gone, Create makes nothing, and the next Update removes the object that
    // was already live.
    level.reset();
    Fire("p");
    EXPECT_EQ(weapons->GetLive().size(), 1u);
    weapons->Update();
    EXPECT_TRUE(weapons->GetLive().empty());
}

TEST_F(WeaponsSystemTest, ExplosionsShakeTheCamera)
{
    level->player = new CPPlayer();
    // shakeTime -1 marks "no shake yet", so the test can tell whether a Create touched the shake
    // at all.
    level->shakeTime = -1;
    level->shakeCooldown = 0;
    level->shakeAmplitude = 0;
    weapons->AddPrototype("rocket_exp1", new ProbeObject("rocket_exp1", 1));
    weapons->AddPrototype("plain", new ProbeObject("plain", 1));
    const Vector3 d{0, 0, 1};
    const Vector3 near{45, 0, 0}, far{0, 120, 0};

    // Only some records shake the camera: "plain" leaves the level untouched, while "rocket_exp1"
    // does.
    weapons->Create("plain", &near, &d, -1, {}, nullptr, false);
    EXPECT_EQ(level->shakeTime, -1.0f);

    weapons->Create("rocket_exp1", &near, &d, -1, {}, nullptr, false);
    // A blast 45 units away restarts the shake timer at 0, sets a 0.15 s cooldown and adds 0.5 to
    // the amplitude.
    EXPECT_EQ(level->shakeTime, 0.0f);
    EXPECT_FLOAT_EQ(level->shakeCooldown, 0.15f);
    EXPECT_FLOAT_EQ(level->shakeAmplitude, 0.5f);
    // Within the 0.15 s: no change.
    weapons->Create("rocket_exp1", &near, &d, -1, {}, nullptr, false);
    EXPECT_FLOAT_EQ(level->shakeAmplitude, 0.5f);

    // Beyond 90 units: the phase and timer restart, the amount stays.
    level->shakeCooldown = 0;
    level->shakeTime = 0.3f;
    // At 120 units the blast only restarts the timer and cooldown, and the amplitude stays at 0.5.
    weapons->Create("rocket_exp1", &far, &d, -1, {}, nullptr, false);
    EXPECT_EQ(level->shakeTime, 0.0f);
    EXPECT_FLOAT_EQ(level->shakeCooldown, 0.15f);
    EXPECT_FLOAT_EQ(level->shakeAmplitude, 0.5f);

    // Adding up, never past 3.0.
    const Vector3 here{0, 0, 0};
    // The cooldown is cleared before each blast so every one counts, and the amplitude must end at
    // the 3.0 ceiling.
    for (int i = 0; i < 5; ++i) {
        level->shakeCooldown = 0;
        weapons->Create("rocket_exp1", &here, &d, -1, {}, nullptr, false);
    }
    EXPECT_FLOAT_EQ(level->shakeAmplitude, 3.0f);
}

plat::Vec3 Turned(const plat::Quaternion& q, plat::Vec3 v)
{
    // Rotates a direction with the matrix built from the quaternion; the normal transform ignores
    // translation.
    return plat::Vec3TransformNormal(v, plat::MatrixRotationQuaternion(q));
}

TEST(WeaponTurns, ModelMinusYGoesOntoTheDirection)
{
    // The list includes +y, exactly opposite to the model's -y, and an unnormalized direction,
    // since TurnOnto compares against the normalized vector.
    const Vector3 directions[] = {{0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {0.3f, -0.2f, 0.9f}, {0, 0, -5}};
    for (const Vector3& d : directions) {
        plat::Quaternion q;
        ASSERT_TRUE(CPWeaponObject::TurnOnto(d, q));
        const plat::Vec3 n = plat::Vec3Normalize(d);
        const plat::Vec3 got = Turned(q, {0, -1, 0});
        EXPECT_NEAR(got.x, n.x, 1e-4f);
        EXPECT_NEAR(got.y, n.y, 1e-4f);
        EXPECT_NEAR(got.z, n.z, 1e-4f);
    }
    plat::Quaternion q;
    ASSERT_TRUE(CPWeaponObject::TurnOnto({0, -1, 0}, q));
    // Turning -y onto itself must give the identity (w = 1), and a zero direction has nothing to
    // turn onto, so TurnOnto returns false.
    EXPECT_NEAR(q.w, 1.0f, 1e-6f);
    EXPECT_FALSE(CPWeaponObject::TurnOnto({0, 0, 0}, q));

    // Sparks turn +z onto theirs; straight down is a half turn.
    for (const Vector3& d : {Vector3{0, 0, 1}, Vector3{0, 0, -1}, Vector3{0.6f, 0, 0.8f}}) {
        // TurnUpOnto maps +z instead of -y; -z needs a half turn, which is the antiparallel case.
        const plat::Vec3 got = Turned(CPSparks::TurnUpOnto(d), {0, 0, 1});
        EXPECT_NEAR(got.x, d.x, 1e-4f);
        EXPECT_NEAR(got.y, d.y, 1e-4f);
        EXPECT_NEAR(got.z, d.z, 1e-4f);
    }
}

TEST_F(WeaponsSystemTest, AZeroLaunchDirectionLeavesTheObjectUnturned)
{
    CPPtr<ProbeObject> probe = new ProbeObject("p", 1);
    const plat::Quaternion before = probe->GetRotation();
    const Vector3 p{1, 2, 3}, zero{0, 0, 0};
    // With a zero direction, Launch must leave the rotation as it was instead of filling it with
    // NaN.
    probe->Launch(&p, &zero, -1, {}, nullptr, false);
    EXPECT_FALSE(std::isnan(probe->GetRotation().x));
    EXPECT_EQ(probe->GetRotation().w, before.w);
}

}  // namespace

namespace {

// The lines of the shipped Data\weapons.dat.
std::vector<std::string> ShippedWeaponLines()
{
    // Lines come out exactly as CPLineReader yields them from the file bytes, which is how the
    // game reads the file.
    const std::string bytes = ReadWholeFile(std::string(VEXMOOR_GAME_DIR) + "/Data/weapons.dat");
    CPLineReader lines(bytes.data(), bytes.size());
    std::vector<std::string> all;
    for (std::string line; lines.ReadLine(line);) all.push_back(line);
    return all;
}

// The shipped Data\weapons.dat, read as the game reads it.
class DemoWeaponsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A bare ScratchDir makes Start fail in the last test, so this link to the game's Data
        // folder is what lets Start find weapons.dat here.
        std::filesystem::create_directory_symlink(std::string(VEXMOOR_GAME_DIR) + "/Data", dir.Path() + "/Data");
        // The loader is a raw pointer; TearDown deletes it only after the weapons system and the
        // level have been released.
        loader = new CPModelLoader();
        level = std::make_unique<CPLevel>();
        weapons = new CPWeaponsSystem();
    }
    void TearDown() override
    {
        weapons = nullptr;
        level.reset();
        delete loader;
        CPManagedObject::CollectGarbage();
    }
    ScratchDir dir;
    CPModelLoader* loader = nullptr;
    std::unique_ptr<CPLevel> level;
    CPPtr<CPWeaponsSystem> weapons;
};

TEST_F(DemoWeaponsTest, EveryLineNamesAKnownClassAndTheNamedRecordsExist)
{
    // Each shipped line must split and carry a type word that IsTypeWord accepts.
    ASSERT_TRUE(weapons->Start());
    std::set<std::string> names;
    for (const std::string& line : ShippedWeaponLines()) {
        WeaponRecordLine record;
        ASSERT_TRUE(CPWeaponsSystem::SplitLine(line, record)) << line;
        EXPECT_TRUE(CPWeaponsSystem::IsTypeWord(record.typeWord)) << line;
        names.insert(record.name);
    }
    // The names the program creates itself, whether or not their classes
    // are built yet.
    const char* named[] = {
        "trasser11", "trasser12", "trasser13", "trasser14", "trasser15", "srocket1", "srocket1_1", "srocket1_2",
        "rocket1", "plazma", "plazma_2", "plazma_3", "gauss1", "mine_exp2", "rocket_exp3", "player_death",
        "trasser14_1", "trasser15_1", "srocket4", "trasser21", "trasser22", "trasser23", "trasser23_1",
        "trasser23_2", "trasser23_3", "plazma_shot2", "plazma_shot3", "plazma_shot4", "srocket2", "mine_exp1",
        "sparks", "blood1", "oil1", "gib1", "gib2", "rocket_exp1", "rocket_exp2", "mine_exp3",
        "time_bonus", "check_sparks", "mine1", "mine2", "mine3", "xelth1", "super", "super2", "super3"};
    for (const char* name : named) EXPECT_TRUE(names.count(name)) << name;

    // The records of the classes built so far have prototypes.
    for (const char* name : {"sparks", "check_sparks", "blood1", "oil1", "xelth1", "gib1", "gib2", "gauss1", "marker",
                             "trasser11", "trasser13", "trasser21", "rocket1", "srocket1", "srocket2",
                             "srocket4", "plazma", "plazma_3", "plazma_shot1", "plazma_shot4"})
        EXPECT_NE(weapons->GetPool(name), nullptr) << name;
    // The rockets fly their own model, its motor glowing.
    for (const char* name : {"rocket1", "srocket1"}) {
        const CPPtr<CPWeaponObject>& rocket = (*weapons->GetPool(name))[0];
        EXPECT_TRUE(rocket->GetDrawable()) << name;
        EXPECT_TRUE(rocket->FindChild("exhaust")) << name;
    }
    // Objects that copy a model keep their record's name: a finished one
    // goes back to its own pool and is the next one launched.
    for (const char* name : {"gib1", "gib2", "marker"}) EXPECT_EQ((*weapons->GetPool(name))[0]->GetName(), name);
    // g_frameTime is global, so a nonzero frame length lets Update advance the rockets, and it is
    // put back to 0 afterwards for other tests.
    g_frameTime = 1.0f / 60;
    for (const char* name : {"rocket1", "srocket1", "srocket4"}) {
        SCOPED_TRACE(name);
        const Vector3 at{0, 0, 1}, ahead{1, 0, -1};
        weapons->Create(name, &at, &ahead, -1, {}, nullptr, false);
        ASSERT_EQ(weapons->GetLive().size(), 1u);
        const CPPtr<CPWeaponObject> first = weapons->GetLive().back();
        EXPECT_EQ(first->GetName(), name);
        // Up to 1000 frames of 1/60 s are allowed. After finishing, the pool holds its prototype
        // plus the returned object, which is the next one launched.
        for (int i = 0; i < 1000 && !weapons->GetLive().empty(); ++i) weapons->Update();
        ASSERT_TRUE(weapons->GetLive().empty());
        ASSERT_EQ(weapons->GetPool(name)->size(), 2u);
        weapons->Create(name, &at, &ahead, -1, {}, nullptr, false);
        EXPECT_EQ(weapons->GetLive().back(), first);
        weapons->Clear();
    }
    g_frameTime = 0;
    // The charge plays its atlas of eight frames.
    EXPECT_EQ(static_cast<CPPlazma*>((*weapons->GetPool("plazma"))[0].Get())->frameCount, 8);
    // The gib pieces have bodies to throw.
    CPPtr<CPPhysicData> body = (*weapons->GetPool("gib1"))[0]->GetPhysicData();
    ASSERT_TRUE(body);
    EXPECT_GT(body->mass, 0.0f);
}

TEST_F(DemoWeaponsTest, EveryShippedRecordGoesBackToItsOwnPoolAndIsLaunchedAgain)
{
    // The mines' prototypes need their catalogue records.
    CPGameData data;
    // Loading the game data first gives the mine prototypes the catalogue records they need.
    data.Load();
    ASSERT_TRUE(weapons->Start());
    std::set<std::string> names;
    for (const std::string& line : ShippedWeaponLines()) {
        WeaponRecordLine record;
        if (CPWeaponsSystem::SplitLine(line, record)) names.insert(record.name);
    }
    ASSERT_GT(names.size(), 40u);

    // Long frames: the longest-lived records (a bonus waiting to be
    // collected, a mine lying in wait) finish within a few hundred.
    g_frameTime = 0.1f;
    const Vector3 at{0, 0, 1}, ahead{1, 0, 0.3f};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto* pool = weapons->GetPool(name);
        ASSERT_NE(pool, nullptr);
        weapons->Create(name, &at, &ahead, -1, {}, nullptr, false);
        ASSERT_FALSE(weapons->GetLive().empty());
        const CPPtr<CPWeaponObject> first = weapons->GetLive().back();
        EXPECT_EQ(first->GetName(), name);
        auto live = [&] {
            for (const CPPtr<CPWeaponObject>& object : weapons->GetLive())
                if (object == first) return true;
            return false;
        };
        // Only the run of the first object launched is tracked; anything it spawns may still be
        // live and is dropped by Clear.
        for (int i = 0; i < 3000 && live(); ++i) weapons->Update();
        if (live()) {
            // A simple model stays until the level's objects are cleared.
            EXPECT_EQ(name, "marker");
            weapons->Clear();
            continue;
        }
        // A finished object goes back on top of its own pool and is handed out again by the next
        // Create.
        EXPECT_EQ(pool->back(), first);
        weapons->Create(name, &at, &ahead, -1, {}, nullptr, false);
        EXPECT_EQ(weapons->GetLive().back(), first);
        weapons->Clear();
    }
    g_frameTime = 0;
}

TEST(WeaponsSystemStart, AMissingFileRefusesTheTask)
{
    ScratchDir dir;
    CPPtr<CPWeaponsSystem> weapons = new CPWeaponsSystem();
    // The scratch directory has no Data folder, so Start fails; the reference is then released and
    // garbage is collected as in the fixtures.
    EXPECT_FALSE(weapons->Start());
    weapons = nullptr;
    CPManagedObject::CollectGarbage();
}

}  // namespace
