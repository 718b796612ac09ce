// Blasts on real Bullet: what the area effect reaches, pushes and hurts,
// the fading glow and light, the flip-book facing the camera, the thrown
// records and the gib explosion's pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/CPExplosion.h"
#include "game/CPGibExplosion.h"
#include "game/CPCamera.h"
#include "platform/math/Matrix.h"
#include "Render/CPPerspectiveCamera.h"
#include "BlastFixture.h"
#include "EnemyBrainsSpy.h"
#include "RecordingLevelAI.h"
#include "RecordParams.h"
#include "support/LevelScene.h"

namespace {

// Size 4 (a reach of 6), 2 × 2 frames at 8 a second, three sprites, damage
// 10 a unit of depth, impulse factor 1.
std::string ExplosionRecord(const std::string& thrown = "", const std::string& frames = "2;2;8", const std::string& size = "4")
{
    return "fire.tga;" + thrown + ";glow.tga;2;1;10;" + frames + ";" + size +
           ";3;0.5;0.2;\"1,0.5,0.25\";fire;5;smoke;4;scorch;none";
}

float Length(const plat::Vec3& v)
{
    return plat::Vec3Length(v);
}

class ExplosionTest : public BlastFixture {
protected:
    CPPtr<CPExplosion> Blast(std::uint8_t mode = 0, const std::string& record = ExplosionRecord())
    {
        CPPtr<CPExplosion> blast = new CPExplosion("blast", mode);
        EXPECT_TRUE(blast->Init(Params(record)));
        return blast;
    }
    // Launched through the weapons system, as a rocket's end would.
    CPExplosion* Launch(const Vector3& at, bool homing, std::uint8_t mode = 0, const std::string& record = ExplosionRecord())
    {
        weapons->AddPrototype("blast", Blast(mode, record));
        const Vector3 up{0, 0, 1};
        weapons->Create("blast", &at, &up, -1, {}, nullptr, homing);
        return dynamic_cast<CPExplosion*>(weapons->GetLive().back().Get());
    }
    void DrainAll()
    {
        for (const CPPtr<CPGameObject>& object : placed) Damages(object);
        Damages(player);
    }
    void GiveThePlayerAScript()
    {
        player->GetPartBoxes().push_back(CPObb({0, 0, 0, 0}, {1, 2, 1, 0}));
        player->SetObb(CPObb({0, 0, 0, 0}, {1, 2, 1, 0}));
        Place(player, {-3, 0, 1});
        CPPtr<CPLuaScript> script = new CPLuaScript();
        ASSERT_EQ(script->LoadSource("jeep", kCommandLogScript), 0);
        scripts->AddScript(script, {});
        ASSERT_TRUE(kernel->AddTask(script));
        player->SetScript(script);
        objectScripts.push_back(script);
    }
};

// A record of the given counts: sprites, fire and smoke particles.
std::string Counted(const std::string& sprites, const std::string& fire, const std::string& smoke)
{
    return "fire.tga;;glow.tga;2;1;10;2;2;8;4;" + sprites + ";0.001;0.2;\"1,0.5,0.25\";fire;" + fire + ";smoke;" +
           smoke + ";scorch;none";
}

TEST_F(ExplosionTest, RecordsThatCouldNeverEndHaveNoSizeOrAskBeyondAnyBlastAreRefused)
{
    const struct {
        const char* what;
        std::string record;
        bool runs;
    } cases[] = {
        {"the demo's shape", ExplosionRecord(), true},
        {"one frame", ExplosionRecord("", "1;1;8"), true},
        {"frame rate 0: never ends", ExplosionRecord("", "2;2;0"), false},
        {"frame rate below 0: a frame below 0", ExplosionRecord("", "2;2;-8"), false},
        {"frame rate no number", ExplosionRecord("", "2;2;fast"), false},
        {"no columns: no frames, ends at once", ExplosionRecord("", "0;2;8"), true},
        {"no rows", ExplosionRecord("", "2;0;8"), true},
        {"negative columns", ExplosionRecord("", "-2;3;8"), true},
        {"negative columns and rows: frames without cells", ExplosionRecord("", "-2;-2;8"), true},
        {"an atlas of 65,536 frames", ExplosionRecord("", "256;256;8"), true},
        {"an atlas too big to keep", ExplosionRecord("", "100000;100000;8"), false},
        {"one frame more than the limit", ExplosionRecord("", "65537;1;8"), false},
        {"frames counted from two negatives beyond it", ExplosionRecord("", "-100000;-100000;8"), false},
        {"1,024 sprites", Counted("1024", "5", "4"), true},
        {"1,025 sprites", Counted("1025", "5", "4"), false},
        {"100,000 fire particles", Counted("3", "100000", "4"), true},
        {"100,001 fire particles", Counted("3", "100001", "4"), false},
        {"2,000,000,000 smoke particles", Counted("3", "5", "2000000000"), false},
        {"size 0: the light divides by it", ExplosionRecord("", "2;2;8", "0"), false},
        {"size below 0", ExplosionRecord("", "2;2;8", "-4"), false},
        {"nothing at all", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPPtr<CPExplosion> blast = new CPExplosion("blast", 0);
        EXPECT_EQ(blast->Init(Params(c.record)), c.runs);
        // Through the weapons system the refused line makes no prototype.
        EXPECT_EQ(static_cast<bool>(weapons->CreatePrototype("blast", "s_explosion", c.record)), c.runs);
    }
}

TEST_F(ExplosionTest, TheTypeWordsMakeBlastsInTheirModes)
{
    const struct {
        const char* word;
        int mode;
    } cases[] = {{"s_explosion", 0}, {"s_explosion1", 1}};
    for (const auto& c : cases) {
        CPPtr<CPWeaponObject> made = weapons->CreatePrototype("b", c.word, ExplosionRecord());
        auto* blast = dynamic_cast<CPExplosion*>(made.Get());
        ASSERT_NE(blast, nullptr) << c.word;
        EXPECT_EQ(blast->mode, c.mode);
    }
    EXPECT_NE(dynamic_cast<CPGibExplosion*>(
                  weapons->CreatePrototype("g", "g_explosion", "piece;" + ExplosionRecord()).Get()),
              nullptr);
}

TEST_F(ExplosionTest, InitLaysOutTheAtlasTheSpritesTheGlowAndTheLight)
{
    // Three columns, two rows: six frames row by row from the top.
    CPPtr<CPExplosion> blast = Blast(0, ExplosionRecord("a,,b", "3;2;8"));
    ASSERT_EQ(blast->cellCount, 6);
    const float third = 1.0f / 3.0f;
    const float expected[6][4] = {{0, 0, third, 0.5f},         {third, 0, 2 * third, 0.5f},
                                  {2 * third, 0, 1, 0.5f},     {0, 0.5f, third, 1},
                                  {third, 0.5f, 2 * third, 1}, {2 * third, 0.5f, 1, 1}};
    for (int k = 0; k < 6; ++k)
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(blast->cells[k][i], expected[k][i]) << k << " " << i;

    EXPECT_EQ(blast->thrownRecords, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(blast->GetDrawableKind(), DrawableGroup);
    EXPECT_FALSE(blast->IsStatic());
    ASSERT_EQ(blast->GetChildren().size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
        CPGameObject* child = blast->GetSpriteChild(i);
        EXPECT_EQ(child->GetName(), "explosion");
        EXPECT_EQ(child->GetDrawableKind(), DrawableSprite);
        EXPECT_EQ(child->GetDrawable(), blast->sprites[i].Get());
        EXPECT_FLOAT_EQ(blast->sprites[i]->GetHalfSize(), 4 - 0.5f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(child->GetPosition().z, 0.2f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(blast->sprites[i]->uEnd, third);
    }
    EXPECT_EQ(blast->GetGlowChild()->GetDrawable(), blast->glow.Get());
    EXPECT_FLOAT_EQ(blast->glow->GetHalfSize(), (4 - 3 * 0.5f) * 7);
    EXPECT_FLOAT_EQ(blast->GetGlowChild()->GetPosition().z, 10.0f);

    const plat::Light& light = blast->blastLight;
    EXPECT_EQ(light.type, plat::LightPoint);
    EXPECT_FLOAT_EQ(light.diffuse.g, 0.5f);
    EXPECT_FLOAT_EQ(light.diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(light.specular.b, 0.25f);
    EXPECT_FLOAT_EQ(light.range, 12.0f);
    EXPECT_FLOAT_EQ(light.attenuation1, 1.0f / 12.0f);
    EXPECT_EQ(light.attenuation0, 0.0f);
    EXPECT_EQ(light.attenuation2, 0.0f);

    // Numbers that are none count as 0.
    CPPtr<CPExplosion> none =
        Blast(0, "fire.tga;;glow.tga;nan;inf;nan;2;2;8;4;3;nan;-inf;1,nan,1;fire;5;smoke;4;s;none");
    for (float value : {none->throwSpeed, none->impulseFactor, none->damageFactor, none->baseColour.g,
                        none->sprites.back()->GetHalfSize() - 4, none->GetSpriteChild(1)->GetPosition().z})
        EXPECT_EQ(value, 0.0f);
}

TEST_F(ExplosionTest, EveryCountUpToTheLimitsIsTakenAsTheRecordGivesIt)
{
    // 100 sprites, each 0.001 smaller: the glow is (4 − 100 × 0.001) × 7.
    CPPtr<CPExplosion> stack = Blast(0, Counted("100", "5", "4"));
    EXPECT_EQ(stack->spriteCount, 100);
    EXPECT_EQ(stack->sprites.size(), 100u);
    EXPECT_EQ(stack->GetChildren().size(), 101u);
    EXPECT_FLOAT_EQ(stack->glow->GetHalfSize(), (4 - 100 * 0.001f) * 7);
    // A count below 0 makes no sprite, and sizes the glow as it stands.
    CPPtr<CPExplosion> below = Blast(0, Counted("-10", "5", "4"));
    EXPECT_EQ(below->spriteCount, 0);
    EXPECT_EQ(below->GetChildren().size(), 1u);
    EXPECT_FLOAT_EQ(below->glow->GetHalfSize(), (4 + 10 * 0.001f) * 7);

    // 3,000 fire and 2,000 smoke particles a launch, every one of them.
    Launch({0, 0, 1}, true, 0, Counted("3", "3000", "2000"));
    EXPECT_EQ(particles->FindBatch("fire")->GetParticleCount(), 3000u);
    EXPECT_EQ(particles->FindBatch("smoke")->GetParticleCount(), 2000u);
}

TEST_F(ExplosionTest, ABlastWithoutFramesDoesItsLaunchAndEndsAtItsFirstUpdate)
{
    CPPtr<CPGameObject> barrel = Box("barrel", {0, 3, 1}, {0.5f, 0.5f, 1}, 2);
    DrainAll();
    for (const char* frames : {"0;2;8", "2;0;8", "-2;3;8", "-65537;65535;8"}) {
        SCOPED_TRACE(frames);
        particles->Clear();
        CPExplosion* blast = Launch({0, 0, 1}, true, 0, ExplosionRecord("", frames));
        EXPECT_EQ(Damages(barrel), (std::vector<float>{30.0f}));
        EXPECT_EQ(particles->FindBatch("fire")->GetParticleCount(), 5u);
        EXPECT_EQ(particles->FindBatch("scorch")->GetParticleCount(), 1u);
        EXPECT_FALSE(blast->Update());
        weapons->Clear();
    }
    // Both below 0: four frames, none with a cell to show.
    g_frameTime = 0.05f;
    CPExplosion* blast = Launch({0, 0, 1}, true, 0, ExplosionRecord("", "-2;-2;8"));
    EXPECT_EQ(blast->cellCount, 4);
    EXPECT_TRUE(blast->cells.empty());
    int updates = 0;
    while (blast->Update()) ASSERT_LT(++updates, 100);
    EXPECT_NEAR(updates, 10, 1);
}

TEST_F(ExplosionTest, TheAreaEffectHurtsAndPushesWhatTheBlastSees)
{
    // The blast at (0, 0, 1): a wall between it and a crate, a barrel in
    // the open, a loose box whose side reaches into the sphere while its
    // centre lies beyond it, and the player near by.
    CPPtr<CPGameObject> wall = Box("wall", {3, 0, 1}, {0.5f, 3, 1}, 0);
    CPPtr<CPGameObject> crate = Box("crate", {5, 0, 1}, {1, 1, 1}, 0);
    CPPtr<CPGameObject> barrel = Box("barrel", {0, 3, 1}, {0.5f, 0.5f, 1}, 2);
    CPPtr<CPGameObject> edge = Box("edge", {0, -7, 1}, {1.5f, 1.5f, 1}, 2);
    GiveThePlayerAScript();
    DrainAll();

    Launch({0, 0, 1}, true);

    // Behind the wall: nothing.
    EXPECT_TRUE(Damages(crate).empty());
    // The wall itself stands in sight, 3 in: 30.
    EXPECT_EQ(Damages(wall), (std::vector<float>{30.0f}));
    // The barrel 3 away: 30, and thrown straight away from the blast by
    // 3 × 1 × 3 on a mass of 2.
    EXPECT_EQ(Damages(barrel), (std::vector<float>{30.0f}));
    const plat::Vec3 v = Velocity(barrel);
    EXPECT_NEAR(v.y, 4.5f, 1e-3f);
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
    EXPECT_NEAR(v.z, 0.0f, 1e-4f);
    // 7 away, its box in the sphere: a damage of 0 still told, and pulled
    // in (the depth 6 − 7 is not clamped).
    EXPECT_EQ(Damages(edge), (std::vector<float>{0.0f}));
    EXPECT_NEAR(Velocity(edge).y, 1.5f, 1e-3f);
    // The player's own blast spares it.
    EXPECT_TRUE(Damages(player).empty());

    // The physics carries the push on: the barrel leaves, the edge box comes.
    Play(30);
    EXPECT_GT(barrel->GetPosition().y, 3.3f);
    EXPECT_GT(edge->GetPosition().y, -6.95f);
    EXPECT_NEAR(crate->GetPosition().x, 5.0f, 1e-6f);
}

TEST_F(ExplosionTest, ABlastOnTheGroundSeesWhatStandsThereUnlessSomethingStandsBetween)
{
    // Placed as the models are, by their bases on the ground: the blast on
    // the ground finds the crate beside it and the wall, and the wall hides
    // the second crate behind it.
    CPPtr<CPGameObject> crate = Box("crate", {2, 0, 0}, {0.5f, 0.5f, 1.5f}, 0, true);
    CPPtr<CPGameObject> wall = Box("wall", {-2, 0, 0}, {0.25f, 3, 1}, 0, true);
    CPPtr<CPGameObject> hidden = Box("hidden", {-4, 0, 0}, {0.5f, 0.5f, 1.5f}, 0, true);
    crate->objectClass = 3;
    crate->health = 30;
    crate->reward = 40;
    crate->stage = level->currentStage;
    DrainAll();
    const float money = data->money;

    // Both 2 units from the blast: 4 deep, 40; the crate breaks and pays.
    Launch({0, 0, 0}, true);
    EXPECT_EQ(Damages(crate), (std::vector<float>{40.0f}));
    EXPECT_EQ(Damages(wall), (std::vector<float>{40.0f}));
    EXPECT_TRUE(Damages(hidden).empty());
    EXPECT_LE(crate->health, 0.0f);
    EXPECT_EQ(data->money, money + 40);
}

TEST_F(ExplosionTest, AnEnemyBlastHitsThePlayerAndModeOneIsQuiet)
{
    CPPtr<CPGameObject> barrel = Box("barrel", {0, 3, 1}, {0.5f, 0.5f, 1}, 2);
    GiveThePlayerAScript();
    DrainAll();

    Launch({0, 0, 1}, false);
    EXPECT_EQ(Damages(player), (std::vector<float>{30.0f}));
    EXPECT_EQ(Damages(barrel), (std::vector<float>{30.0f}));

    // Mode 1: the same push, no script hears of it.
    barrel->GetPhysicData()->rigidBody->SetVelocity({0, 0, 0});
    Launch({0, 0, 1}, false, 1);
    EXPECT_TRUE(Damages(player).empty());
    EXPECT_TRUE(Damages(barrel).empty());
    EXPECT_NEAR(Velocity(barrel).y, 4.5f, 1e-3f);

    // A destructible target still loses its health in quiet.
    barrel->objectClass = 3;
    barrel->health = 100;
    barrel->stage = level->currentStage;
    Launch({0, 0, 1}, false, 1);
    EXPECT_FLOAT_EQ(barrel->health, 70.0f);
}

TEST_F(ExplosionTest, AWalkerIsHurtButNotPushedAndTheCentreIsNeverSheltered)
{
    EnemyBrainsSpy brains;
    CPPtr<CPGameObject> walker = Box("walker", {3, 0, 1}, {0.5f, 0.5f, 1}, 2);
    CPPtr<CPGameObject> centre = Box("centre", {0, 0, 1}, {0.5f, 0.5f, 1}, 2);
    brains.GiveBrain(*walker, true);
    DrainAll();

    Launch({0, 0, 1}, true);
    EXPECT_EQ(Damages(walker), (std::vector<float>{30.0f}));
    EXPECT_EQ(Length(Velocity(walker)), 0.0f);
    // Right at the centre: the whole depth, thrown straight up, no NaN.
    EXPECT_EQ(Damages(centre), (std::vector<float>{60.0f}));
    const plat::Vec3 up = Velocity(centre);
    EXPECT_NEAR(up.z, 9.0f, 1e-3f);
    EXPECT_NEAR(up.x, 0.0f, 1e-5f);
    EXPECT_FALSE(std::isnan(up.x) || std::isnan(up.y));
}

TEST_F(ExplosionTest, ALoudBlastKeepsTheEnemiesItHurtsWholeAndAQuietOneLeavesThemBe)
{
    // An enemy, and an enemy that is also a destructible target, each hurt
    // by ten blasts of each mode: a blast of mode 0 clears the break-apart
    // flag of what it hurts (the damage rules pass on one call in two),
    // unless that is a destructible target; a quiet blast never touches it.
    EnemyBrainsSpy brains;
    CPPtr<CPGameObject> scav = Box("scav", {2, 0, 1}, {0.5f, 0.5f, 1}, 2);
    CPPtr<CPGameObject> tank = Box("tank", {0, 2, 1}, {0.5f, 0.5f, 1}, 2);
    brains.GiveBrain(*scav);
    brains.GiveBrain(*tank);
    tank->objectClass = 3;
    tank->health = 1e6f;
    tank->stage = level->currentStage;
    weapons->AddPrototype("loud", Blast(0));
    weapons->AddPrototype("quiet", Blast(1));
    const Vector3 at{0, 0, 1}, up{0, 0, 1};
    for (const char* record : {"quiet", "loud"}) {
        SCOPED_TRACE(record);
        for (int i = 0; i < 10; ++i) weapons->Create(record, &at, &up, -1, {}, nullptr, true);
        EXPECT_EQ(brains.hits.size(), 20u);
        brains.hits.clear();
        if (std::string(record) == "quiet") {
            EXPECT_TRUE(brains.gibOnDeath.empty());
        }
    }
    EXPECT_GE(brains.gibOnDeath.size(), 2u);
    for (const auto& [name, on] : brains.gibOnDeath) {
        EXPECT_EQ(name, "scav");
        EXPECT_FALSE(on);
    }
    brains.TakeBrains();
}

TEST_F(ExplosionTest, ObjectsLeavingTheLevelDuringTheAreaEffectAreStillWalkedSafely)
{
    // A target named "front" breaks at its first counted hit and throws
    // "mine_exp2", whose own area effect runs inside this one; a second
    // object leaves the level's lists when it is hit, as a killed enemy
    // does. Under the sanitizers a walk over the level's own list fails.
    class LeavingWorld : public DamageWorld {
    public:
        explicit LeavingWorld(DamageWorld* real) : m_real(real) {}
        bool CountsHit(CPGameObject& t) override { return m_real->CountsHit(t); }
        void OnTargetDestroyed(CPGameObject& t) override { m_real->OnTargetDestroyed(t); }
        void CreateEffect(const std::string& r, const Vector3& p) override { m_real->CreateEffect(r, p); }
        DamageWorld* Real() const { return m_real; }

    private:
        DamageWorld* m_real;
    };
    LeavingWorld world(CPGameObject::GetDamageWorld());
    CPGameObject::SetDamageWorld(&world);

    CPPtr<CPGameObject> front = Box("front", {2, 0, 1}, {0.5f, 0.5f, 1}, 0);
    front->objectClass = 3;
    front->health = 1;
    front->stage = level->currentStage;
    front->SetDamagedMaterial(new CPMaterial(20, nullptr, nullptr));
    CPPtr<CPGameObject> enemy = Box("enemy", {0, 2, 1}, {0.5f, 0.5f, 1}, 2);
    EnemyBrainsSpy brains;
    brains.GiveBrain(*enemy);
    brains.onHit = [](CPGameObject& target) { GetLevel()->RemoveObject(&target); };
    CPPtr<CPGameObject> barrel = Box("barrel", {-2, 0, 1}, {0.5f, 0.5f, 1}, 2);
    placed.erase(std::find(placed.begin(), placed.end(), enemy));
    CPGameObject* enemySeen = enemy.Get();
    enemy = nullptr;
    DrainAll();
    weapons->AddPrototype("mine_exp2", Blast(1));

    Launch({0, 0, 1}, true, 1);
    // The enemy is out of the level, the barrel was reached by both blasts
    // (quiet, so its health tells), the target broke.
    EXPECT_EQ(std::count_if(level->runTimeObjects.begin(), level->runTimeObjects.end(),
                            [&](const CPPtr<CPGameObject>& o) { return o.Get() == enemySeen; }),
              0);
    EXPECT_FLOAT_EQ(front->health, 0.0f);
    EXPECT_EQ(weapons->GetLive().size(), 2u);  // this blast and the target's
    EXPECT_GT(Length(Velocity(barrel)), 4.5f);
    CPGameObject::SetDamageWorld(world.Real());
}

TEST_F(ExplosionTest, TheGlowAndTheLightFadeIn04SecondsWhileTheListHasRoom)
{
    CPExplosion* blast = Launch({0, 0, 1}, true, 0, ExplosionRecord("", "4;4;8"));
    // First update: elapsed 0, alpha 255 (256 held to 255), full colour.
    g_frameTime = 0.1f;
    ASSERT_TRUE(blast->Update());
    EXPECT_EQ(blast->glow->colour, 0xFFFFFFFFu);
    ASSERT_EQ(render->GetLightCount(), 1);
    EXPECT_FLOAT_EQ(blast->blastLight.diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(blast->blastLight.diffuse.g, 0.5f);
    EXPECT_FLOAT_EQ(blast->blastLight.position.z, 0.5f);  // half the direction below the point

    // At 0.2: k = 0.5.
    blast->Update();
    blast->Update();
    EXPECT_EQ(blast->glow->colour >> 24, 128u);
    EXPECT_NEAR(blast->blastLight.specular.b, 0.125f, 1e-5f);
    EXPECT_EQ(render->GetLightCount(), 3);

    // Past 0.4: the glow hides and no light is added.
    blast->Update();
    blast->Update();
    const int before = render->GetLightCount();
    blast->Update();
    EXPECT_FALSE(blast->GetGlowChild()->IsVisible());
    EXPECT_EQ(render->GetLightCount(), before);

    // A list of 30 takes none more, and the blast goes on.
    CPExplosion* second = Launch({0, 0, 1}, true, 0, ExplosionRecord("", "4;4;8"));
    while (render->GetLightCount() < CPRender::kMaxLights) render->AddLight(plat::Light{});
    EXPECT_TRUE(second->Update());
    EXPECT_EQ(render->GetLightCount(), CPRender::kMaxLights);
    EXPECT_TRUE(second->GetGlowChild()->IsVisible());
}

TEST_F(ExplosionTest, TheFlipBookPlaysEveryFrameOnceFacingTheCamera)
{
    level->camera = new CPCamera();
    level->camera->GetPerspectiveCamera()->SetEye({0, -30, 41});
    CPExplosion* blast = Launch({0, 0, 1}, true, 0, ExplosionRecord("", "2;2;8"));
    // Four frames at 8 a second, 0.05 s an update: each frame shows 2 or 3
    // updates, and the fifth frame index ends it.
    g_frameTime = 0.05f;
    std::vector<int> shown;
    int updates = 0;
    while (blast->Update()) {
        ++updates;
        ASSERT_LT(updates, 100);
        shown.push_back(static_cast<int>(blast->sprites[0]->uStart * 2 + blast->sprites[0]->vStart * 4));
        for (const CPPtr<CPSprite>& sprite : blast->sprites) EXPECT_EQ(sprite->uStart, blast->sprites[0]->uStart);
        // The stack and the glow lie along the line to the eye.
        const plat::Matrix& glowWorld = blast->GetGlowChild()->GetWorldMatrix();
        const plat::Vec3 toEye = plat::Vec3Normalize(plat::Vec3{0, -30, 40});
        EXPECT_NEAR(glowWorld.m[3][0], 0.0f, 1e-3f);
        EXPECT_NEAR(glowWorld.m[3][1], 10 * toEye.y, 1e-3f);
        EXPECT_NEAR(glowWorld.m[3][2], 1 + 10 * toEye.z, 1e-3f);
    }
    EXPECT_NEAR(updates, 10, 1);  // 0.5 s
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.front(), 0);
    EXPECT_EQ(shown.back(), 3);
    // Finished, it goes back to its pool and comes out whole again.
    Play(1);
    EXPECT_TRUE(weapons->GetLive().empty());
    const Vector3 at{5, 5, 1}, up{0, 0, 1};
    weapons->Create("blast", &at, &up, -1, {}, nullptr, true);
    CPExplosion* again = dynamic_cast<CPExplosion*>(weapons->GetLive().back().Get());
    EXPECT_EQ(again, blast);
    EXPECT_EQ(again->frame, 0);
    EXPECT_TRUE(again->GetGlowChild()->IsVisible());
}

TEST_F(ExplosionTest, ALaunchSpawnsFireSmokeAScorchAndThrowsItsRecords)
{
    for (const char* record : {"chunk", "spark"}) weapons->AddPrototype(record, new LaunchProbe(record));
    Launch({10, 0, 2}, true, 0, ExplosionRecord("chunk,spark,chunk"));
    EXPECT_EQ(particles->FindBatch("fire")->GetParticleCount(), 5u);
    EXPECT_EQ(particles->FindBatch("smoke")->GetParticleCount(), 4u);
    ASSERT_EQ(particles->FindBatch("scorch")->GetParticleCount(), 1u);
    for (const Particle& fire : particles->FindBatch("fire")->GetParticles())
        EXPECT_NEAR(Length(fire.position - plat::Vec3{10, 0, 2}), 3.6f, 1e-3f);  // 0.9 sizes out
    for (const Particle& smoke : particles->FindBatch("smoke")->GetParticles()) {
        EXPECT_LE(std::fabs(smoke.position.x - 10), 1.0f + 1e-5f);
        EXPECT_EQ(smoke.acceleration.z, -2.0f);
    }
    const Particle& scorch = particles->FindBatch("scorch")->GetParticles()[0];
    EXPECT_EQ(scorch.size, 8.0f);
    EXPECT_EQ(scorch.lifetime, 120.0f);
    EXPECT_TRUE(scorch.fade);

    ASSERT_EQ(LaunchProbe::launched.size(), 3u);
    EXPECT_EQ(LaunchProbe::Count("chunk"), 2);
    for (const auto& thrown : LaunchProbe::launched) {
        EXPECT_FLOAT_EQ(thrown.position.z, 2.5f);
        // Its length carries the throw: (0.8 to 1.2) × 2 × 0.5.
        const float speed = Length(thrown.direction);
        EXPECT_GE(speed, 0.8f - 1e-4f);
        EXPECT_LE(speed, 1.2f + 1e-4f);
        EXPECT_EQ(thrown.damage, -1.0f);
        EXPECT_FALSE(thrown.homing);
    }
}

TEST_F(ExplosionTest, AClonePlaysAsItsPrototype)
{
    CPPtr<CPExplosion> prototype = Blast(1, ExplosionRecord("", "3;2;8"));
    CPPtr<CPExplosion> copy = dynamic_cast<CPExplosion*>(prototype->Clone().Get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->mode, 1);
    EXPECT_EQ(copy->cellCount, 6);
    EXPECT_EQ(copy->cells, prototype->cells);
    EXPECT_EQ(copy->spriteCount, 3);
    EXPECT_FLOAT_EQ(copy->size, 4.0f);
    EXPECT_FLOAT_EQ(copy->blastLight.range, 12.0f);
    ASSERT_EQ(copy->sprites.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(copy->sprites[i].Get(), copy->GetSpriteChild(i)->GetDrawable());
        EXPECT_NE(copy->sprites[i].Get(), prototype->sprites[i].Get());
    }
    EXPECT_EQ(copy->glow.Get(), copy->GetGlowChild()->GetDrawable());
    EXPECT_FLOAT_EQ(copy->glow->GetHalfSize(), prototype->glow->GetHalfSize());
}

class GibExplosionTest : public ExplosionTest {
protected:
    void SetUp() override
    {
        ExplosionTest::SetUp();
        WriteLevelModels(dir, {"piece"});
    }
};

TEST_F(GibExplosionTest, PiecesComeBeforeTheSpritesInPrototypeAndClone)
{
    CPPtr<CPGibExplosion> prototype = new CPGibExplosion("gibs");
    ASSERT_TRUE(prototype->Init(Params("piece,missing,piece;" + ExplosionRecord("", "2;2;8"))));
    // Two pieces load (a missing model still gives the stand-in), then three
    // sprites and the glow.
    const std::size_t pieces = prototype->GetPieceCount();
    ASSERT_GE(pieces, 2u);
    EXPECT_EQ(prototype->GetChildren().size(), pieces + 4);
    EXPECT_EQ(prototype->angles.size(), pieces);
    EXPECT_EQ(prototype->sprites[0].Get(), prototype->GetChildren()[pieces]->GetDrawable());
    EXPECT_EQ(prototype->glow.Get(), prototype->GetChildren()[pieces + 3]->GetDrawable());

    CPPtr<CPGibExplosion> copy = dynamic_cast<CPGibExplosion*>(prototype->Clone().Get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetPieceCount(), pieces);
    EXPECT_EQ(copy->spins.size(), pieces);
    EXPECT_EQ(copy->velocities.size(), pieces);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(copy->sprites[i].Get(), copy->GetChildren()[pieces + i]->GetDrawable());
    EXPECT_EQ(copy->glow.Get(), copy->GetChildren()[pieces + 3]->GetDrawable());

    // A record the explosion could not run is refused whole.
    CPPtr<CPGibExplosion> broken = new CPGibExplosion("gibs");
    EXPECT_FALSE(broken->Init(Params("piece;" + ExplosionRecord("", "2;2;0"))));
}

TEST_F(GibExplosionTest, ThePiecesSpinAtUpToFiveRadiansASecondFromUpToAQuarterTurn)
{
    weapons->AddPrototype("gibs", [&] {
        CPPtr<CPGibExplosion> gibs = new CPGibExplosion("gibs");
        EXPECT_TRUE(gibs->Init(Params("piece,piece,piece;" + ExplosionRecord("", "2;2;4"))));
        return gibs;
    }());
    // Twenty launches of three pieces: 60 spins and 60 angles on each axis.
    float fastest[3] = {0, 0, 0}, widest[3] = {0, 0, 0};
    const Vector3 at{0, 0, 2}, up{0, 0, 1};
    for (int launch = 0; launch < 20; ++launch) {
        weapons->Create("gibs", &at, &up, -1, {}, nullptr, true);
        auto* gibs = dynamic_cast<CPGibExplosion*>(weapons->GetLive().back().Get());
        ASSERT_NE(gibs, nullptr);
        for (std::size_t i = 0; i < gibs->GetPieceCount(); ++i) {
            const float spins[3] = {gibs->spins[i].x, gibs->spins[i].y, gibs->spins[i].z};
            const float angles[3] = {gibs->angles[i].x, gibs->angles[i].y, gibs->angles[i].z};
            for (int axis = 0; axis < 3; ++axis) {
                EXPECT_LE(std::fabs(spins[axis]), 5.0f);
                EXPECT_LE(std::fabs(angles[axis]), 1.5708f);
                fastest[axis] = std::max(fastest[axis], std::fabs(spins[axis]));
                widest[axis] = std::max(widest[axis], std::fabs(angles[axis]));
            }
        }
        weapons->Clear();
    }
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_GT(fastest[axis], 4.4f) << axis;
        EXPECT_GT(widest[axis], 1.35f) << axis;
    }
}

TEST_F(GibExplosionTest, WithoutFramesThePiecesFlyOneUpdateAndTheBlastEnds)
{
    weapons->AddPrototype("gibs", [&] {
        CPPtr<CPGibExplosion> gibs = new CPGibExplosion("gibs");
        EXPECT_TRUE(gibs->Init(Params("piece,piece;" + ExplosionRecord("", "0;4;8"))));
        return gibs;
    }());
    const Vector3 at{0, 0, 2}, up{0, 0, 1};
    weapons->Create("gibs", &at, &up, -1, {}, nullptr, true);
    auto* gibs = dynamic_cast<CPGibExplosion*>(weapons->GetLive().back().Get());
    ASSERT_NE(gibs, nullptr);
    EXPECT_EQ(particles->FindBatch("fire")->GetParticleCount(), 5u);
    g_frameTime = 0.05f;
    EXPECT_FALSE(gibs->Update());
    EXPECT_EQ(particles->FindBatch("gib1")->GetParticleCount(), 2u);
    EXPECT_GT(Length(gibs->GetChildren()[0]->GetPosition()), 0.1f);
}

TEST_F(GibExplosionTest, PiecesFlySpinningWhileTheSpritesFlip)
{
    weapons->AddPrototype("gibs", [&] {
        CPPtr<CPGibExplosion> gibs = new CPGibExplosion("gibs");
        EXPECT_TRUE(gibs->Init(Params("piece,piece,piece;" + ExplosionRecord("", "2;2;4"))));
        return gibs;
    }());
    const Vector3 at{0, 0, 2}, up{0, 0, 1};
    weapons->Create("gibs", &at, &up, -1, {}, nullptr, true);
    auto* gibs = dynamic_cast<CPGibExplosion*>(weapons->GetLive().back().Get());
    ASSERT_NE(gibs, nullptr);
    ASSERT_EQ(gibs->GetPieceCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_GE(Length(gibs->velocities[i]), 2.5f - 1e-4f);
        EXPECT_LE(Length(gibs->velocities[i]), 5.5f + 1e-4f);
        for (float a : {gibs->angles[i].x, gibs->angles[i].y, gibs->angles[i].z}) EXPECT_LE(std::fabs(a), 1.5708f);
    }

    // 0.05 s an update: every update puffs three trails; the pieces move
    // out at their speeds and turn, and the frames step as the blast's.
    g_frameTime = 0.05f;
    const std::vector<Vector3> startAngles = gibs->angles;
    std::vector<float> frames;
    for (int update = 1; update <= 6; ++update) {
        ASSERT_TRUE(gibs->Update());
        EXPECT_EQ(particles->FindBatch("gib1")->GetParticleCount(), 3u * static_cast<std::size_t>(update));
        frames.push_back(gibs->sprites[0]->uStart + 2 * gibs->sprites[0]->vStart);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(Length(gibs->GetChildren()[i]->GetPosition()), Length(gibs->velocities[i]) * 0.05f * update,
                        1e-4f);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const Vector3 turned = gibs->angles[i].Minus(startAngles[i]);
        EXPECT_NEAR(turned.x, gibs->spins[i].x * 0.3f, 1e-4f);
    }
    EXPECT_EQ(frames.front(), 0.0f);
    EXPECT_GT(frames.back(), frames.front());

    // Each trail puff: 0.15 across, still, fading out in 0.3 s.
    for (const Particle& puff : particles->FindBatch("gib1")->GetParticles()) {
        EXPECT_EQ(puff.size, 0.15f);
        EXPECT_EQ(puff.sizeChange, 0.0f);
        EXPECT_EQ(puff.lifetime, 0.3f);
        EXPECT_TRUE(puff.fade);
        EXPECT_EQ(Length(puff.velocity), 0.0f);
    }

    // 0.03 s: every second update puffs.
    particles->FindBatch("gib1")->ClearParticles();
    gibs->trailTimer = 0;
    g_frameTime = 0.03f;
    std::vector<std::size_t> counts;
    for (int update = 0; update < 4 && gibs->Update(); ++update)
        counts.push_back(particles->FindBatch("gib1")->GetParticleCount());
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 3, 3, 6}));
}

}  // namespace
