/*
 * Tests how CPGameObject::Damage treats a destructible crate: which hits count by stage or target
 * group, what a breaking target pays, quiet hits, flames, and the wreck's sinking and shaking.
 * SetUp writes small particle data files into a scratch directory, then builds the kernel, script
 * manager, two looping scripts, particle manager, game data, level and weapons system, and finally
 * a crate tied to its script. The explosion prototypes are EffectMarker objects, so Launched can
 * list by name what a hit set off. TearDown drops the objects, restores the global frame time and
 * damage factor, and collects garbage.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/CPAppState.h"
#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "core/CPRandom.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPWeaponObject.h"
#include "game/CPWeaponsSystem.h"
#include "platform/math/Matrix.h"
#include "Render/CPMaterial.h"
#include "scene/CPParticleSystem.h"
#include "scene/CPParticlesManager.h"
#include "script/CPLuaScript.h"
#include "script/CPScriptManager.h"
#include "support/ScratchDir.h"

namespace {

// An effect record that only remembers where it was launched.
class EffectMarker : public CPWeaponObject {
public:
    explicit EffectMarker(std::string name) : CPWeaponObject(std::move(name)) {}
    // Cloning keeps the prototype's name, so each launched copy in the live list shows which
    // record was used.
    CPPtr<CPWeaponObject> Clone() override { return new EffectMarker(GetName()); }
    bool Update() override { return false; }
};

class DamageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appActive = 1;
        g_damageFactor = 1.0f;
        // Seeds the random source with a fixed value, so the random sink, tilt and wreck step
        // counts repeat from run to run.
        PSRand(7);
        dir.Write("Data/particles.dat", "fire tex.tga flat.fx 1 1 1 0 0\n");
        dir.Write("Data/spots.dat", "stain tex.tga flat.fx 2 2 1 0 0\n");
        dir.Write("Data/particlesystems.dat", "flame fire 1 0.5 0 1 1 0 0 0 1 0 0 0 0 0 0\n");
        dir.Write("Data/flames.dat", "flame;0.05;0;0\n");
        // Script uses both the kernel and the manager, so these must exist before the two scripts
        // are made.
        kernel = new CPKernel();
        manager = new CPScriptManager();
        menu = Script("gamemenu");
        crateScript = Script("crate");
        particles = new CPParticlesManager();
        ASSERT_TRUE(particles->Start());
        data = std::make_unique<CPGameData>();
        data->money = 100;
        level = std::make_unique<CPLevel>();
        weapons = new CPWeaponsSystem();
        weapons->AddPrototype("mine_exp2", new EffectMarker("mine_exp2"));
        weapons->AddPrototype("rocket_exp3", new EffectMarker("rocket_exp3"));

        crate = new CPGameObject("crate");
        crate->objectClass = 3;
        crate->health = 10;
        crate->reward = 12.2f;
        crate->stage = 0;
        crate->flameIndex = 0;
        crate->SetPosition({5, 6, 0});
        crate->SetScript(crateScript);
        crate->UpdateTransform();
    }
    void TearDown() override
    {
        crate = nullptr;
        weapons = nullptr;
        level.reset();
        data.reset();
        particles = nullptr;
        menu = nullptr;
        crateScript = nullptr;
        delete manager;
        delete kernel;
        g_frameTime = 0;
        g_damageFactor = 1.0f;
        CPManagedObject::CollectGarbage();
    }

    CPPtr<CPLuaScript> Script(const std::string& name)
    {
        CPPtr<CPLuaScript> script = new CPLuaScript();
        // The script loops on Update forever; commands posted to it wait in its queue until Take
        // reads them.
        EXPECT_EQ(script->LoadSource(name, "while true do Update() end"), 0);
        manager->AddScript(script, {});
        EXPECT_TRUE(kernel->AddTask(script));
        return script;
    }
    // Drains every queued command into "name(first param);" text, with empty parentheses when a
    // command has no parameters; a hit of 4 reads "damage(4.000000);", and an empty queue gives
    // "".
    static std::string Take(const CPPtr<CPLuaScript>& script)
    {
        std::string log;
        while (script->SetNextCommand()) {
            const ScriptCommand* c = script->GetCurrentCommand();
            log += c->name + "(" + (c->params.empty() ? "" : c->params[0]) + ");";
        }
        return log;
    }
    std::vector<std::string> Launched()
    {
        std::vector<std::string> names;
        for (const auto& object : weapons->GetLive()) names.push_back(object->GetName());
        return names;
    }
    // Strikes at the crate's own place (5, 6, 0) along +x; the fifth argument is the quiet flag.
    void Hit(float amount, bool quiet = false) { crate->Damage({5, 6, 0}, {1, 0, 0}, amount, false, quiet, false); }

    ScratchDir dir;
    CPKernel* kernel = nullptr;
    CPScriptManager* manager = nullptr;
    CPPtr<CPLuaScript> menu;
    CPPtr<CPLuaScript> crateScript;
    CPPtr<CPParticlesManager> particles;
    std::unique_ptr<CPGameData> data;
    std::unique_ptr<CPLevel> level;
    CPPtr<CPWeaponsSystem> weapons;
    CPPtr<CPGameObject> crate;
};

// A hit counts when the crate's stage is the level's current stage, or when a stage -1 crate
// belongs to current target group 3; a counted hit of 4 takes health from 10 to 6.
TEST_F(DamageTest, OnlyTargetsOfTheCurrentStageOrGroupTakeHits)
{
    const struct {
        std::int32_t stage;
        std::int32_t currentStage;
        bool inTargetGroup;
        bool counts;
    } cases[] = {
        {0, 0, false, true},  {1, 0, false, false}, {2, 2, false, true},
        {-1, 0, false, false}, {-1, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        crate->health = 10;
        crate->stage = c.stage;
        level->currentStage = c.currentStage;
        level->currentTargetGroup = 3;
        level->groups[GroupTargetGroups][3].clear();
        if (c.inTargetGroup) level->groups[GroupTargetGroups][3].push_back(crate);
        Hit(4);
        EXPECT_FLOAT_EQ(crate->health, c.counts ? 6.0f : 10.0f);
        // The script hears of every hit.
        EXPECT_EQ(Take(crateScript), "damage(4.000000);");
    }
}

// With the damage factor at 2, each hit of 3 takes 6: health goes 10 to 4, then to -2, which
// breaks the crate. Its reward of 12.2 pays 13, so money goes 100 to 113, and the crate leaves its
// stage group.
TEST_F(DamageTest, ABreakingTargetPaysItsRoundedRewardOnce)
{
    level->groups[GroupStageTargets][0].push_back(crate);
    g_damageFactor = 2.0f;
    Hit(3);
    EXPECT_FLOAT_EQ(crate->health, 4.0f);
    EXPECT_EQ(Take(menu), "");
    Hit(3);  // 2 x 3 more: broken
    EXPECT_LE(crate->health, 0.0f);
    EXPECT_FLOAT_EQ(data->money, 113.0f);
    EXPECT_EQ(data->score, 13);
    EXPECT_EQ(Take(menu), "change_money(113.000000);");
    EXPECT_TRUE(level->groups[GroupStageTargets][0].empty());
    ASSERT_TRUE(crate->GetFlames());
    EXPECT_TRUE(crate->GetFlames()->IsWreck());

    // A broken crate posts nothing to the menu script and changes neither money nor score.
    Hit(50);  // already broken: nothing more is paid
    EXPECT_FLOAT_EQ(data->money, 113.0f);
    EXPECT_EQ(data->score, 13);
    EXPECT_EQ(Take(menu), "");
}

// A quiet hit still costs health and lights the flames, and it sets flameIndex to -1; it only
// withholds the message to the script.
TEST_F(DamageTest, AQuietHitPostsNothingAndFlamesComeOnce)
{
    Hit(1, true);
    EXPECT_EQ(Take(crateScript), "");
    EXPECT_FLOAT_EQ(crate->health, 9.0f);
    ASSERT_TRUE(crate->GetFlames());
    EXPECT_EQ(crate->flameIndex, -1);
    // A second hit on a burning crate adds no second flame child.
    Hit(1);
    int flames = 0;
    for (const auto& child : crate->GetChildren())
        if (child->GetName() == "flame") ++flames;
    EXPECT_EQ(flames, 1);
    // The flame child sits at the crate's origin.
    EXPECT_FLOAT_EQ(crate->GetChild("flame")->GetWorldMatrix().m[3][0], 5.0f);
}

// With a damaged material of 20 and no flame index used, one hit of 1 breaks 100 health outright;
// no flames are lit and one "mine_exp2" is launched from the origin.
TEST_F(DamageTest, TheFrontBreaksAtItsFirstHitWithoutFlames)
{
    CPPtr<CPGameObject> front = new CPGameObject("front");
    front->objectClass = 3;
    front->health = 100;
    front->stage = 0;
    front->flameIndex = 0;
    front->SetDamagedMaterial(new CPMaterial(20, nullptr, nullptr));
    front->Damage({0, 0, 0}, {1, 0, 0}, 1, false, false, false);
    EXPECT_LE(front->health, 0.0f);
    EXPECT_FALSE(front->GetFlames());
    // Without part boxes the explosion comes from the object's own place.
    ASSERT_EQ(Launched(), std::vector<std::string>{"mine_exp2"});
    EXPECT_EQ(weapons->GetLive().front()->startPoint.x, 0.0f);
    EXPECT_FLOAT_EQ(data->money, 100.0f);  // its reward is 0
}

// Two hundred fresh objects at z = 1 each sink by at most 0.25 and tilt at most about 0.0354 rad.
TEST_F(DamageTest, SinkAndTiltStayWithinTheirBounds)
{
    for (int i = 0; i < 200; ++i) {
        CPPtr<CPGameObject> wreck = new CPGameObject("wreck");
        wreck->SetPosition({0, 0, 1});
        wreck->UpdateTransform();
        wreck->SinkAndTilt();
        EXPECT_LE(wreck->GetPosition().z, 1.0f);
        EXPECT_GE(wreck->GetPosition().z, 0.75f);
        const plat::Quaternion& q = wreck->GetRotation();
        // The rotation angle is 2·acos(|w|); fmin keeps acos from a value just over 1 through
        // rounding.
        const float angle = 2 * std::acos(std::fmin(1.0f, std::fabs(q.w)));
        EXPECT_LE(angle, 0.0354f + 1e-4f);
    }
}

TEST_F(DamageTest, TheFlameSystemShakesTheWreckTwoOrThreeTimes)
{
    crate->SetDamagedMaterial(new CPMaterial(20, nullptr, nullptr));
    Hit(20);
    CPPtr<CPParticleSystem> flames = crate->GetFlames();
    ASSERT_TRUE(flames);
    ASSERT_TRUE(flames->IsWreck());
    g_frameTime = 0.05f;
    // At 0.05 s a frame, 200 updates cover 10 seconds of wreck time.
    for (int i = 0; i < 200; ++i) flames->Update();
    const std::int32_t steps = flames->GetWreckSteps();
    EXPECT_GE(steps, 2);
    EXPECT_LE(steps, 3);
    // Each step threw an explosion and sank the crate a little.
    EXPECT_EQ(Launched(), std::vector<std::string>(static_cast<std::size_t>(steps), "rocket_exp3"));
    EXPECT_LT(crate->GetPosition().z, 0.0f);
    // Each step sinks by at most 0.25, so three steps leave z at -0.75 or above.
    EXPECT_GE(crate->GetPosition().z, -0.25f * static_cast<float>(steps));
}

}  // namespace
