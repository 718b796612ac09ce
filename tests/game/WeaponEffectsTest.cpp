/*
 * Tests the weapon effects against a real particles manager, weapons system and level: sparks,
 * splash stains, gibs under physics, and the gauss beam. EffectsTest writes its own particle data
 * into a scratch folder before starting the particles manager, then makes a level and a weapons
 * system. GibTest instead builds a ground world under real physics, and GaussTest adds a player
 * and a tree of crates to EffectsTest. Tests read what an effect spawned straight from the named
 * batch. Teardown releases the weapons, the level and the particles, then collects garbage and
 * zeroes g_frameTime, which several tests set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "core/CPRandom.h"
#include "game/CPGauss.h"
#include "game/CPGib.h"
#include "game/CPGib1.h"
#include "game/CPLevel.h"
#include "game/CPLevelBranch.h"
#include "game/CPPlayer.h"
#include "game/CPSparks.h"
#include "game/CPSplashEffect.h"
#include "game/CPWeaponsSystem.h"
#include "platform/math/Matrix.h"
#include "platform/physics/PhysicsBody.h"
#include "scene/CPParticleBatch.h"
#include "scene/CPParticlesManager.h"
#include "support/PhysicsFixture.h"
#include "support/ScratchDir.h"
#include "RecordParams.h"

namespace {

// Used to measure speeds and to normalise directions before taking cosines.
float Length(const Vector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The test's own particle data: a spark and a stain batch, a trail of
// sparks and its flame record.
void WriteParticleData(const ScratchDir& dir)
{
    // Each record names a batch the tests read back by name: "spark" for sparks and the gauss
    // impacts, "stain" for splashes and gib spots.
    dir.Write("Data/particles.dat", "spark tex.tga flat.fx 1 1 1 0 0\n");
    dir.Write("Data/spots.dat", "stain tex.tga flat.fx 2 2 1 0 0\n");
    dir.Write("Data/particlesystems.dat", "trail spark 1 0.5 0 1 1 0 0 0 1 0 0 0 0 0 0\n");
    dir.Write("Data/flames.dat", "trail;0.05;0;0\n");
}

// A particles manager on two batches of the test's own.
class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PSRand(3);
        // The files are written before Start, the order the fixture keeps, so the manager has the
        // test's batches when it starts.
        WriteParticleData(dir);
        particles = new CPParticlesManager();
        ASSERT_TRUE(particles->Start());
        level = std::make_unique<CPLevel>();
        weapons = new CPWeaponsSystem();
    }
    void TearDown() override
    {
        // Released in reverse of creation; CollectGarbage then frees what the test's CPPtr objects
        // let go of.
        weapons = nullptr;
        level.reset();
        particles = nullptr;
        CPManagedObject::CollectGarbage();
        g_frameTime = 0;
    }
    // Returns a reference to the batch's live vector, so it also shows later launches; an unknown
    // batch name is dereferenced without a check.
    const std::vector<Particle>& Spawned(const char* batch) { return particles->FindBatch(batch)->GetParticles(); }

    ScratchDir dir;
    CPPtr<CPParticlesManager> particles;
    std::unique_ptr<CPLevel> level;
    CPPtr<CPWeaponsSystem> weapons;
};

TEST_F(EffectsTest, SparksFlyWithinTheirConeSpeedAndLifetime)
{
    CPPtr<CPSparks> sparks = new CPSparks("s");
    // With this record the test expects exactly 300 sparks, lifetimes from 2 to 2.8, speeds from
    // 10 to 14 and a cone of 30 degrees.
    ASSERT_TRUE(sparks->Init(Params("spark;300;0.1;10;30;1;2;none")));
    const Vector3 p{1, 2, 3};
    // Its length is 3, yet speeds stay within 10 to 14, so the launch must not scale speed by the
    // direction's length.
    const Vector3 d{0, 3, 0};  // not a unit vector
    sparks->Launch(&p, &d, -1, {}, nullptr, false);
    const auto& out = Spawned("spark");
    ASSERT_EQ(out.size(), 300u);
    for (const Particle& particle : out) {
        EXPECT_GE(particle.lifetime, 2.0f);
        EXPECT_LE(particle.lifetime, 2.8f + 1e-4f);
        const float speed = Length(particle.velocity);
        EXPECT_GE(speed, 10.0f - 1e-3f);
        EXPECT_LE(speed, 14.0f + 1e-3f);
        // The share of speed along +y is the cosine of the angle to the direction: at least cos
        // 30° ≈ 0.866, with 0.0174533 converting degrees to radians.
        EXPECT_GE(particle.velocity.y / speed, std::cos(30 * 0.0174533f) - 1e-4f);
        EXPECT_FLOAT_EQ(particle.position.x, 1.0f);
        EXPECT_FLOAT_EQ(particle.acceleration.z, -9.0f);
    }
    // A single launch is expected to leave nothing further for Update to do.
    EXPECT_FALSE(sparks->Update());
}

TEST_F(EffectsTest, SparksSpreadTable)
{
    // A cone of 0 keeps every spark on the axis, 90 allows the whole half-space, a zero direction
    // is measured against +z, and a count of 0 spawns none.
    const struct {
        const char* record;
        Vector3 direction;
        float minimumCosine;  // of the angle to the direction
        std::size_t count;
    } cases[] = {
        {"spark;50;0.1;5;0;0;1;none", {1, 0, 0}, 1.0f - 1e-5f, 50},
        {"spark;50;0.1;5;90;0;1;none", {0, 0, -1}, -1e-4f, 50},
        {"spark;50;0.1;5;0;0;1;none", {0, 0, 0}, 1.0f - 1e-5f, 50},  // zero: straight up
        {"spark;0;0.1;5;0;0;1;none", {0, 0, 1}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // Cleared so that each case counts only its own sparks.
        particles->FindBatch("spark")->ClearParticles();
        CPPtr<CPSparks> sparks = new CPSparks("s");
        sparks->Init(Params(c.record));
        const Vector3 p{0, 0, 0};
        sparks->Launch(&p, &c.direction, -1, {}, nullptr, false);
        const auto& out = Spawned("spark");
        ASSERT_EQ(out.size(), c.count);
        Vector3 axis = c.direction;
        // Mirrors the expected rule that a zero direction means straight up.
        if (Length(axis) == 0) axis = {0, 0, 1};
        axis = axis.DividedBy(Length(axis));
        for (const Particle& particle : out) {
            const float cosine = static_cast<float>(particle.velocity.Dot(axis)) / Length(particle.velocity);
            EXPECT_GE(cosine, c.minimumCosine);
            EXPECT_FALSE(std::isnan(cosine));
        }
    }
}

TEST_F(EffectsTest, SplashesLayGrowingTrailsAlongTheirDirection)
{
    CPPtr<CPSplashEffect> splash = new CPSplashEffect("blood1");
    // The test expects stains on the line x = 0 running toward -y, sizes from 1 to 4 and lifetimes
    // from 2 to 4.
    ASSERT_TRUE(splash->Init(Params("stain;x;6;1;2;0")));
    const Vector3 p{0, 0, 0}, d{0, -4, 0};
    splash->Launch(&p, &d, -1, {}, nullptr, false);
    const auto& out = Spawned("stain");
    ASSERT_FALSE(out.empty());
    for (const Particle& stain : out) {
        EXPECT_NEAR(stain.position.x, 0.0f, 1e-4f);  // spread 0: straight along -y
        EXPECT_LE(stain.position.y, 0.0f);
        EXPECT_GE(stain.size, 1.0f);
        EXPECT_LE(stain.size, 4.0f);
        EXPECT_GE(stain.lifetime, 2.0f);
        EXPECT_LE(stain.lifetime, 4.0f);
    }
    EXPECT_FALSE(splash->Update());

    // The field any says whether the record should lay at least one stain.
    const struct {
        const char* record;
        Vector3 direction;
        bool any;
    } cases[] = {
        {"stain;x;0;1;2;30", {1, 0, 0}, false},   // no trails
        {"stain;x;5;1;0;30", {1, 0, 0}, false},   // a largest size of 0 never walks
        {"stain;x;5;1;-3;30", {1, 0, 0}, false},
        {"stain;x;5;1;2;30", {0, 0, 0}, true},    // zero direction: along x
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        particles->FindBatch("stain")->ClearParticles();
        CPPtr<CPSplashEffect> effect = new CPSplashEffect("oil1");
        effect->Init(Params(c.record));
        effect->Launch(&p, &c.direction, -1, {}, nullptr, false);
        EXPECT_EQ(!Spawned("stain").empty(), c.any);
        for (const Particle& stain : Spawned("stain")) {
            // Every direction here is +x, or zero, which should mean along x, so no stain may fall
            // below x = 0.
            EXPECT_GE(stain.position.x, 0.0f);
            EXPECT_FALSE(std::isnan(stain.position.y));
        }
    }

    // A garbled trail count is held to its bound, and a tiny step cannot
    // make a trail endless.
    CPPtr<CPSplashEffect> many = new CPSplashEffect("blood2");
    // Two billion trails or sparks are cut to the class bounds MaxTrails and MaxCount.
    many->Init(Params("stain;x;2000000000;1;2;30"));
    EXPECT_EQ(many->trailCount, CPSplashEffect::MaxTrails);
    CPPtr<CPSparks> swarm = new CPSparks("s");
    swarm->Init(Params("spark;2000000000;0.1;1;0;0;1;none"));
    EXPECT_EQ(swarm->count, CPSparks::MaxCount);
    particles->FindBatch("stain")->ClearParticles();
    CPPtr<CPSplashEffect> fine = new CPSplashEffect("xelth1");
    fine->Init(Params("stain;x;3;1;0.0000001;0"));
    fine->Launch(&p, &d, -1, {}, nullptr, false);
    // Three trails can lay at most three times the per-trail cap.
    EXPECT_LE(Spawned("stain").size(), 3u * CPSplashEffect::MaxStainsPerTrail);
}

// Gibs under the real physics on the test ground.
class GibTest : public PhysicsFixture {
protected:
    // The ground world comes first, so that pieces launched later have something to fall on.
    GibTest()
    {
        CreateGroundWorld();
        level = std::make_unique<CPLevel>();
        weapons = new CPWeaponsSystem();
    }
    ~GibTest() override
    {
        weapons = nullptr;
        level.reset();
    }
    // Builds a prototype of type T from the record and gives it the shape of a 1 × 1 × 1 test box,
    // a single part box of half side 0.5 centred on the origin. The box is marked dirty and its
    // transform updated before CopyFrom copies it.
    template <class T>
    CPPtr<T> Piece(const char* record)
    {
        CPPtr<T> gib = new T("gib");
        gib->Init(Params(record));
        CPPtr<CPGameObject> box = BuildTestBox("piece", 1, 1, 1, 1, {0, 0, 0});
        const CPObb part({0, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0});
        box->SetObb(part);
        box->GetPartBoxes().push_back(part);
        box->SetDirty();
        box->UpdateTransform();
        gib->CopyFrom(box);
        return gib;
    }
    std::unique_ptr<CPLevel> level;
    CPPtr<CPWeaponsSystem> weapons;
};

TEST_F(GibTest, APieceLeavesThePhysicsAfterItsLifetime)
{
    CPPtr<CPGib> gib = Piece<CPGib>("none.rdf;1;trail;2");
    weapons->AddPrototype("gib", gib);
    const Vector3 p{0, 0, 3}, d{1, 0, 1};
    weapons->Create("gib", &p, &d, -1, {}, nullptr, false);
    ASSERT_EQ(weapons->GetLive().size(), 1u);
    // The raw pointer is kept for the checks after the piece leaves the live list.
    CPGameObject* piece = weapons->GetLive().front().Get();
    ASSERT_NE(piece->GetPhysicData()->rigidBody, nullptr);
    EXPECT_TRUE(piece->GetPhysicData()->rigidParticle);
    EXPECT_TRUE(physics->GetMovingObjects().count(piece));
    int frames = 0;
    // Capped at 1000 frames, so a piece that never leaves fails the test rather than hanging it.
    while (!weapons->GetLive().empty() && frames < 1000) {
        physics->Update();
        weapons->Update();
        ++frames;
    }
    // Two seconds at 60 frames a second, and the frame that sees it past.
    EXPECT_NEAR(frames, 122, 2);
    // Once retired, the piece is out of the moving set and its body is gone.
    EXPECT_FALSE(physics->GetMovingObjects().count(piece));
    EXPECT_EQ(piece->GetPhysicData()->rigidBody, nullptr);
}

TEST_F(GibTest, ClearHandsTheBodiesBack)
{
    weapons->AddPrototype("gib", Piece<CPGib>("none.rdf;1;trail;100"));
    const Vector3 p{0, 0, 3}, d{0, 0, 1};
    weapons->Create("gib", &p, &d, -1, {}, nullptr, false);
    CPGameObject* piece = weapons->GetLive().front().Get();
    ASSERT_TRUE(physics->GetMovingObjects().count(piece));
    // Clear must hand every body back to the physics; the frames after garbage collection run the
    // world with the bodies gone.
    weapons->Clear();
    EXPECT_TRUE(physics->GetMovingObjects().empty());
    CPManagedObject::CollectGarbage();
    Frames(10);
}

TEST_F(GibTest, ASpotPieceStartsAboveTheGroundAndLeavesNoSpotsBelowIt)
{
    ScratchDir dir;
    WriteParticleData(dir);
    CPPtr<CPParticlesManager> particles = new CPParticlesManager();
    ASSERT_TRUE(particles->Start());

    CPPtr<CPGib1> gib = Piece<CPGib1>("none.rdf;;stain;0.3;2;0.01;0;5");
    const Vector3 p{0, 0, 0}, d{0, 0, 1};
    gib->Launch(&p, &d, -1, {}, nullptr, false);
    // 0.51 is the box's half height of 0.5 plus a hundredth.
    EXPECT_NEAR(gib->GetPosition().z, 0.51f, 1e-5f);
    // Zero cells count as one: every spot takes cell 0.
    g_frameTime = 0.02f;
    EXPECT_TRUE(gib->Update());
    const auto& spots = particles->FindBatch("stain")->GetParticles();
    ASSERT_EQ(spots.size(), 1u);
    EXPECT_EQ(spots[0].velocity.x, 0.0f);
    // Pushed below the ground, the piece's next Update must add no second spot.
    gib->GetPosition().z = -1;
    EXPECT_TRUE(gib->Update());
    EXPECT_EQ(spots.size(), 1u);
    gib->Retire();
    particles = nullptr;
}

TEST_F(GibTest, APieceIsThrownByThreeTimesItsLaunchDirection)
{
    // A piece of mass 1: the impulse 3 × d leaves it at 3 × d a second,
    // whatever point near its middle it was struck at.
    weapons->AddPrototype("gib", Piece<CPGib>("none.rdf;1;trail;100"));
    // The second direction has a length of about 2.06, so the velocity of 3 × d shows that the
    // impulse is not normalised.
    for (const Vector3& d : {Vector3{1, 0, 1}, Vector3{0, -2, 0.5f}}) {
        const Vector3 p{0, 0, 3};
        weapons->Create("gib", &p, &d, -1, {}, nullptr, false);
        CPGameObject* piece = weapons->GetLive().back().Get();
        ASSERT_NE(piece->GetPhysicData()->rigidBody, nullptr);
        const plat::Vec3 v = piece->GetPhysicData()->rigidBody->GetVelocity();
        EXPECT_NEAR(v.x, 3 * d.x, 1e-4f);
        EXPECT_NEAR(v.y, 3 * d.y, 1e-4f);
        EXPECT_NEAR(v.z, 3 * d.z, 1e-4f);
        // Cleared between directions, so that the back of the live list is the new piece.
        weapons->Clear();
    }
}

TEST_F(GibTest, ASpotPiecesSpotsAreUpToAFifthLargerAndLonger)
{
    ScratchDir dir;
    WriteParticleData(dir);
    CPPtr<CPParticlesManager> particles = new CPParticlesManager();
    ASSERT_TRUE(particles->Start());

    // A spot every update: size 0.3, lifetime 2, four cells.
    CPPtr<CPGib1> gib = Piece<CPGib1>("none.rdf;;stain;0.3;2;0.01;4;50");
    const Vector3 p{0, 0, 1}, d{0, 0, 0};
    gib->Launch(&p, &d, -1, {}, nullptr, false);
    g_frameTime = 0.02f;
    // 200 updates of 0.02 seconds: at least 150 of them must leave a spot.
    for (int i = 0; i < 200; ++i) gib->Update();
    const auto& spots = particles->FindBatch("stain")->GetParticles();
    ASSERT_GE(spots.size(), 150u);
    float largest = 0, longest = 0;
    for (const Particle& spot : spots) {
        // Sizes run from 0.3 to 0.36 and lifetimes from 2 to 2.4, that is up to 1.2 times the
        // record's 0.3 and 2; velocity.z stays between 0 and about 2π.
        EXPECT_GE(spot.size, 0.3f);
        EXPECT_LE(spot.size, 0.36f + 1e-6f);
        EXPECT_GE(spot.lifetime, 2.0f);
        EXPECT_LE(spot.lifetime, 2.4f + 1e-6f);
        EXPECT_GE(spot.velocity.z, 0.0f);
        EXPECT_LE(spot.velocity.z, 6.2832f);
        // With four cells, velocity.x holds a cell index from 0 to 3.
        EXPECT_TRUE(spot.velocity.x == 0 || spot.velocity.x == 1 || spot.velocity.x == 2 || spot.velocity.x == 3);
        largest = std::max(largest, spot.size);
        longest = std::max(longest, spot.lifetime);
    }
    // Maxima near the top of the range show that the upper part is actually drawn.
    EXPECT_GT(largest, 0.35f);
    EXPECT_GT(longest, 2.35f);
    gib->Retire();
    particles = nullptr;
}

// The gauss shot against crates of a level's tree.
class GaussTest : public EffectsTest {
protected:
    // The player stands at the origin with a part box two units high, so a beam from x = -5
    // crosses it. The one-particle "hit" spark is the impact prototype that the shot records name.
    void SetUp() override
    {
        EffectsTest::SetUp();
        player = new CPPlayer();
        player->SetPosition({0, 0, 0});
        const CPObb part({0, 0, 1, 0}, {1, 1, 1, 0});
        player->GetPartBoxes().push_back(part);
        player->SetDirty();
        player->UpdateTransform();
        level->SetPlayer(player);
        impact = new CPSparks("hit");
        impact->Init(Params("spark;1;0.1;1;0;0;1;none"));
        weapons->AddPrototype("hit", impact);
    }
    void TearDown() override
    {
        player = nullptr;
        impact = nullptr;
        EffectsTest::TearDown();
    }
    // A health of 1000 keeps crates whole under repeated shots, so damage can be read off as 1000
    // minus the hits.
    CPPtr<CPGameObject> Crate(float x)
    {
        CPPtr<CPGameObject> crate = new CPGameObject("crate");
        const CPObb box({0, 0, 1, 0}, {1, 1, 1, 0});
        crate->SetObb(box);
        crate->GetPartBoxes().push_back(box);
        crate->SetShadow(false);
        crate->SetPosition({x, 0, 0});
        crate->objectClass = 3;
        crate->stage = 0;
        crate->health = 1000;
        crate->SetDirty();
        crate->UpdateTransform();
        return crate;
    }
    // Replaces the level's tree with one built from these objects and split.
    void Tree(std::initializer_list<CPPtr<CPGameObject>> objects)
    {
        level->treeRoot = new CPLevelBranch();
        level->treeRoot->Build(CPLevelBranch::ObjectList(objects));
        level->treeRoot->Split();
    }
    CPPtr<CPGauss> Shot(const char* record)
    {
        CPPtr<CPGauss> prototype = new CPGauss("gauss1");
        // EXPECT rather than ASSERT, because the helper returns a value.
        EXPECT_TRUE(prototype->Init(Params(record)));
        weapons->AddPrototype("gauss1", prototype);
        return prototype;
    }

    CPPtr<CPPlayer> player;
    CPPtr<CPSparks> impact;
};

TEST_F(GaussTest, TheBeamPassesThePlayerAndHitsTwoCratesInLineOnceEach)
{
    CPPtr<CPGameObject> first = Crate(20);
    CPPtr<CPGameObject> second = Crate(30);
    Tree({first, second});
    Shot("player;600;25;0.3;beam.tga;beam.fx;40;hit;none");
    const Vector3 muzzle{-5, 0, 1}, d{1, 0, 0};
    weapons->Create("gauss1", &muzzle, &d, -1, {}, nullptr, false);
    ASSERT_EQ(weapons->GetLive().size(), 1u);
    auto* gauss = static_cast<CPGauss*>(weapons->GetLive().front().Get());
    g_frameTime = 1.0f / 60;
    weapons->Update();
    // The beam's corners as written: the drawing keeps them from the first
    // frame on.
    EXPECT_FALSE(gauss->IsBoundsValid());
    // After one frame of 1/60 s at a speed of 600, the head has moved 10, from -5 to 5.
    EXPECT_NEAR(gauss->GetBeam()->GetWorldVertices()[1].position.x, -5 + 10, 1e-3f);
    for (int i = 1; i < 40; ++i) weapons->Update();
    // 40 frames carry the beam past both crates; 975 is 1000 minus 25, so each crate was hit once.
    EXPECT_FLOAT_EQ(first->health, 975.0f);
    EXPECT_FLOAT_EQ(second->health, 975.0f);
    // An impact at each crate and one at the end of the range, each a
    // one-particle burst.
    EXPECT_EQ(Spawned("spark").size(), 3u);
    // Past its range it fades.
    EXPECT_EQ(gauss->state, 1);
    EXPECT_GT(gauss->length, CPGauss::Range);
    int frames = 0;
    // Capped, so a beam that never fades fails the test rather than hanging it.
    while (!weapons->GetLive().empty() && frames < 10000) {
        weapons->Update();
        ++frames;
    }
    EXPECT_LT(frames, 10000);
    // Fading ends once the tail has caught up with the head.
    EXPECT_FLOAT_EQ(gauss->tailDistance, gauss->length);
    for (const CPVertex& v : gauss->GetBeam()->GetWorldVertices()) EXPECT_FALSE(std::isnan(v.position.x));
}

TEST_F(GaussTest, DamageOverridesAndEnemyShots)
{
    CPPtr<CPGameObject> crate = Crate(10);
    Tree({crate});
    Shot("enemy;600;25;0.3;beam.tga;beam.fx;40;hit;none");
    g_frameTime = 1.0f / 60;
    const struct {
        float override;
        float health;  // after one shot
    } cases[] = {{-1, 975}, {0, 975}, {40, 935}, {-1, 895}};  // -1 on a reused shot keeps 40
    // The enemy's shot also meets the player, who has no class: no change.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.override);
        const Vector3 muzzle{5, 0, 1}, d{1, 0, 0};
        weapons->Create("gauss1", &muzzle, &d, c.override, {}, nullptr, false);
        // Each shot runs until it leaves the live list, at most 600 updates.
        for (int i = 0; i < 600 && !weapons->GetLive().empty(); ++i) weapons->Update();
        EXPECT_FLOAT_EQ(crate->health, c.health);
    }
    // A gauss speed of 0 would never reach its range: the record is refused.
    CPPtr<CPGauss> still = new CPGauss("still");
    EXPECT_FALSE(still->Init(Params("player;0;25;0.3;beam.tga;beam.fx;40;hit;none")));
    // CreatePrototype refuses the same zero speed, while a speed of 1 is accepted.
    EXPECT_FALSE(weapons->CreatePrototype("still", "gauss", "player;0;25;0.3;b.tga;b.fx;40;hit;none"));
    EXPECT_TRUE(weapons->CreatePrototype("ok", "gauss", "player;1;25;0.3;b.tga;b.fx;40;hit;none"));
}

TEST_F(GaussTest, OnlyEnemyShotsMeetThePlayer)
{
    Tree({Crate(20)});
    g_frameTime = 1.0f / 60;
    const Vector3 muzzle{-5, 0, 1}, d{1, 0, 0};
    const struct {
        const char* record;
        std::size_t impacts;  // the player (enemy shots only), the crate, the end of the range
    } cases[] = {{"player;600;25;0.3;b.tga;b.fx;40;hit;none", 2}, {"enemy;600;25;0.3;b.tga;b.fx;40;hit;none", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // Cleared so each case counts only its own impacts.
        particles->FindBatch("spark")->ClearParticles();
        CPPtr<CPGauss> shot = new CPGauss("shot");
        ASSERT_TRUE(shot->Init(Params(c.record)));
        // The record itself serves as the prototype name, so the two cases do not share a
        // prototype.
        weapons->AddPrototype(c.record, shot);
        weapons->Create(c.record, &muzzle, &d, -1, {}, nullptr, false);
        for (int i = 0; i < 40; ++i) weapons->Update();
        EXPECT_EQ(Spawned("spark").size(), c.impacts);
    }
}

TEST_F(GaussTest, AnImpactRecordThatIsItselfAGaussShotStaysBounded)
{
    Tree({Crate(10)});
    CPPtr<CPGauss> loop = new CPGauss("loop");
    // The impact field names this very prototype, so each impact would spawn another shot.
    ASSERT_TRUE(loop->Init(Params("player;600;1;0.3;b.tga;b.fx;40;loop;none")));
    weapons->AddPrototype("loop", loop);
    const Vector3 muzzle{5, 0, 1}, d{1, 0, 0};
    weapons->Create("loop", &muzzle, &d, -1, {}, nullptr, false);
    g_frameTime = 1.0f / 60;
    for (int i = 0; i < 30; ++i) weapons->Update();
    // Thirty frames must leave fewer than 5000 live objects.
    EXPECT_LT(weapons->GetLive().size(), 5000u);
}

}  // namespace
