// The scripts' functions on the player's car and on game objects, called
// from real Lua: the three direction functions with the obstacle probes,
// the fire and mine buttons, damage and death, weapon switching, the child
// lookup with its argument check, and the jump impulse on real Bullet.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPhysicData.h"
#include "game/CPPhysics.h"
#include "game/CPPlayer.h"
#include "game/CPWeaponsSystem.h"
#include "game/PlayerFixture.h"
#include "platform/physics/PhysicsBody.h"
#include "support/LaunchLog.h"
#include "support/LuaCall.h"
#include "support/PhysicsScene.h"

namespace {


TEST(DirectionFunctionsTest, AnglesAndHeadingsWrapIntoOneTurn)
{
    LuaCall lua;
    lua.RegisterGameFunctions();
    struct Move {
        const char* args;
        double angle;
    };
    const Move moves[] = {
        {"0, -1", 0},       {"1, 0", std::numbers::pi / 2}, {"0, 1", std::numbers::pi},      {"-1, 0", 3 * std::numbers::pi / 2},
        {"0, 0", std::numbers::pi / 2},  {"0.9, -5", 0},    {"-0.9, 5.5", std::numbers::pi}, {"'3', '-3'", std::numbers::pi / 4},
        {"-2, -2", 2 * std::numbers::pi - std::numbers::pi / 4},
    };
    for (const Move& m : moves) {
        const std::vector<double> r = lua.Numbers(std::string("return GetMoveDirection(") + m.args + ")");
        ASSERT_EQ(r.size(), 1u) << m.args;
        EXPECT_NEAR(r[0], m.angle, 1e-6) << m.args;
    }

    // Without a level the heading is 0.
    EXPECT_EQ(lua.Numbers("return GetPlayerDirection()"), std::vector<double>{0});
    auto level = std::make_unique<CPLevel>();
    struct Heading {
        float heading;
        float wrapped;  // in single precision
    };
    const Heading headings[] = {
        {-0.5f, 5.7831855f},
        {7.0f, 0.7168145f},
        {6.2831855f, 6.2831855f},
        {0.0f, 0.0f},
        {-12.0f, -12.0f + 2 * 6.2831855f},
        // A heading that is no number reads as 0, one beyond reason is
        // brought into the turn: neither holds the script.
        {NAN, 0.0f},
        {INFINITY, 0.0f},
    };
    for (const Heading& h : headings) {
        level->playerHeading = h.heading;
        const std::vector<double> r = lua.Numbers("return GetPlayerDirection()");
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(static_cast<float>(r[0]), h.wrapped) << h.heading;
    }
    level->playerHeading = 1e30f;
    const std::vector<double> huge = lua.Numbers("return GetPlayerDirection()");
    ASSERT_EQ(huge.size(), 1u);
    EXPECT_TRUE(huge[0] >= 0 && huge[0] <= 2 * std::numbers::pi) << huge[0];
}

// A post 0.4 units wide, 2 high, standing at (x, y).
CPPtr<CPGameObject> Post(float x, float y)
{
    CPPtr<CPGameObject> post = new CPGameObject("post");
    post->GetPartBoxes().push_back(CPObb({0, 0, 0, 0}, {0.2f, 0.2f, 1, 0}));
    post->SetPosition({x, y, 0});
    post->SetDirty();
    post->UpdateTransform();
    return post;
}

TEST(DirectionFunctionsTest, TheTurnTowardADirectionWithItsThreeProbes)
{
    LuaCall lua;
    lua.RegisterGameFunctions();
    // Without a level: the bare turn, no probes.
    for (const char* call : {"GetRotateDirection(9, 9, 0, 0)", "GetRotateDirection(0, 0, 3, 0)"}) {
        const std::vector<double> r = lua.Numbers(std::string("return ") + call);
        ASSERT_EQ(r.size(), 2u) << call;
        EXPECT_NEAR(r[0], std::numbers::pi / 2, 1e-6) << call;
        EXPECT_EQ(r[1], 0) << call;
    }
    EXPECT_EQ(lua.Run("return GetRotateDirection(0, 0, 0, 5)"), (Values{"0", "true"}));

    auto level = std::make_unique<CPLevel>();
    CPPtr<CPPlayer> player = new CPPlayer();
    player->UpdateTransform();
    level->SetPlayer(player);

    enum Probes { None = 0, P1 = 1, P2 = 2, P3 = 4 };
    struct Case {
        float heading;
        const char* direction;
        int posts;  // the probes that meet a post 3 units out
        double turn;
        bool aligned;
    };
    const Case cases[] = {
        // (0, 1) is 0.3 clockwise of a heading of 0.3.
        {0.3f, "0, 1", None, 0.3, true},
        {0.3f, "0, 1", P1, 0.5617994, false},
        {0.3f, "0, 1", P1 | P2, 0.3 - 0.2617994, false},
        {0.3f, "0, 1", P1 | P2 | P3, 0.3 - 0.5235988, false},
        // Probe 1 clear: the others change nothing.
        {0.3f, "0, 1", P2 | P3, 0.3, true},
        // Straight on; probe 1 then points along (1, 0).
        {0.0f, "0, 5", None, 0, true},
        {0.0f, "0, 5", P1, 0.2617994, false},
        {0.0f, "3, 0", None, std::numbers::pi / 2, false},
        {0.0f, "0, 0", None, std::numbers::pi / 2, false},
        // Below 0.01 the turn is none.
        {0.005f, "0, 1", None, 0, true},
        {-0.6f, "0, 1", None, -0.6, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.direction) + " heading " + std::to_string(c.heading));
        const std::string call = std::string("return GetRotateDirection(0, 0, ") + c.direction + ")";
        level->playerHeading = c.heading;
        // Nothing in the way: the turn as the directions give it.
        level->awakeObjects.clear();
        const std::vector<double> clear = lua.Numbers(call);
        ASSERT_EQ(clear.size(), 2u);

        // The probes leave along the turned heading θ: probe 1 at θ, probe
        // 2 15° clockwise of it, probe 3 15° counter-clockwise.
        const double theta = c.heading + clear[0];
        const double angles[3] = {theta, theta - 0.2617994, theta + 0.2617994};
        for (int i = 0; i < 3; ++i)
            if (c.posts & (1 << i))
                level->awakeObjects.push_back(
                    Post(3 * static_cast<float>(std::cos(angles[i])), 3 * static_cast<float>(std::sin(angles[i]))));
        const std::vector<double> r = lua.Numbers(call);
        ASSERT_EQ(r.size(), 2u);
        EXPECT_NEAR(r[0], c.turn, 1e-5);
        EXPECT_EQ(r[1], c.aligned ? 1 : 0);
    }
    level->awakeObjects.clear();
}

// The player fixture's car and world, with the weapons system holding a
// logging record for the light gun's shot.
class PlayerFunctionsTest : public PlayerFixture {
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        weapons = new CPWeaponsSystem();
        weapons->AddPrototype("trasser11", new LaunchLog("trasser11", launches));
        data->currentCar.weapons = {"lgun", "plasma", "hmgun"};
        MakePlayer();
        player->ChooseStartWeapon();
        lua.RegisterGameFunctions();
        lua.SetHandle("player", player.Get());
    }
    void TearDown() override
    {
        weapons = nullptr;
        PlayerFixture::TearDown();
    }

    // One frame of the aim, as the jeep's script sends it, ready to fire.
    std::size_t ShotsOfOneFrame()
    {
        launches.clear();
        g_frameTime = 0.01f;
        player->shotTimer = -1;
        level->SetPlayerWeaponPos({0, -10, 0}, nullptr);
        return launches.size();
    }

    CPPtr<CPWeaponsSystem> weapons;
    std::vector<LaunchRecord> launches;
    LuaCall lua;
};

TEST_F(PlayerFunctionsTest, TheFireButtonFiresOnlyWithAWeaponReady)
{
    struct Case {
        const char* what;
        std::int32_t slot;
        bool reloading;
        const char* on;
        bool fires;
    };
    const Case cases[] = {
        {"pressed", 0, false, "true", true},
        {"pressed as the number 0, which is true", 0, false, "0", true},
        {"released", 0, false, "false", false},
        {"released as nil", 0, false, "nil", false},
        {"pressed while reloading", 0, true, "true", false},
        {"pressed with no weapon selected", -1, false, "true", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player->weaponSlot = 0;
        player->SelectWeapon();
        player->fire = !c.fires;
        player->weaponSlot = c.slot;
        player->reloading = c.reloading;
        lua.Run(std::string("SetShot(player, ") + c.on + ")");
        EXPECT_EQ(player->fire, c.fires);
        // The flag is what the car fires by.
        player->weaponSlot = 0;
        player->reloading = false;
        EXPECT_EQ(ShotsOfOneFrame(), c.fires ? 1u : 0u);
    }

    // The flame weapon starts burning what it touches at once.
    player->weaponSlot = 1;
    player->SelectWeapon();
    ASSERT_EQ(player->fireMode, CPPlayer::kFlameMode);
    player->flameDamageTimer = 0.15f;
    lua.Run("SetShot(player, false)");
    EXPECT_FLOAT_EQ(player->flameDamageTimer, 0.15f);
    lua.Run("SetShot(player, true)");
    EXPECT_TRUE(player->fire);
    EXPECT_EQ(player->flameDamageTimer, 0);

    EXPECT_EQ(lua.Run("SetShot(nil, true) SetMineShot(nil, true) return 1"), Values{"1"});
}

TEST_F(PlayerFunctionsTest, TheMineButtonNeedsMines)
{
    for (bool fitted : {false, true}) {
        player->minesFitted = fitted;
        lua.Run("SetMineShot(player, true)");
        EXPECT_EQ(player->dropMine, fitted);
        lua.Run("SetMineShot(player)");
        EXPECT_FALSE(player->dropMine);
    }
}

TEST_F(PlayerFunctionsTest, DamageDeathAndTheShotFlag)
{
    EXPECT_EQ(lua.Run("return DamagePlayer(nil, 1000)"), Values{"true"});
    player->health = 100;
    EXPECT_EQ(lua.Run("return DamagePlayer(player, '30')"), Values{"true"});
    EXPECT_FLOAT_EQ(player->health, 70);
    EXPECT_EQ(lua.Run("return DamagePlayer(player, 100)"), Values{"false"});
    EXPECT_EQ(Count(Log("main"), "player_dead("), 1);

    lua.Run("KillPlayer(nil)");
    EXPECT_FALSE(player->dead);
    lua.Run("KillPlayer(player)");
    EXPECT_TRUE(player->dead);
    EXPECT_EQ(Count(Log("level"), "death("), 1);

    EXPECT_FALSE(level->playerHasShot);
    lua.Run("PlayerShot()");
    EXPECT_TRUE(level->playerHasShot);
}

TEST_F(PlayerFunctionsTest, WeaponsSwitchByStepAndByName)
{
    ASSERT_EQ(player->weaponSlot, 0);
    lua.Run("SetNextWeapon(player)");
    EXPECT_EQ(player->weaponSlot, 1);
    EXPECT_EQ(player->weaponName, "plasma");
    lua.Run("SetNextWeapon(player) SetNextWeapon(player)");
    EXPECT_EQ(player->weaponSlot, 0);
    lua.Run("SetPrevWeapon(player)");
    EXPECT_EQ(player->weaponName, "hmgun");
    lua.Run("SetPrevWeapon(nil) SetNextWeapon(nil)");
    EXPECT_EQ(player->weaponSlot, 2);

    // By name: the child of that name becomes the weapon object.
    lua.Run("SetCurrentWeapon(player, 'lgun')");
    EXPECT_EQ(player->currentWeapon, player->FindChild("lgun"));
    lua.Run("SetCurrentWeapon(player, 'rocket')");
    EXPECT_FALSE(player->currentWeapon);
    // A text or a number names one (a number as its text); anything else
    // raises before anything changes.
    lua.Run("SetCurrentWeapon(player, 'hmgun')");
    for (const char* name : {"nil", "{}", "true"}) {
        const Values r = lua.Run(std::string("SetCurrentWeapon(player, ") + name + ")");
        ASSERT_EQ(r.size(), 1u);
        EXPECT_NE(r[0].find("string expected"), std::string::npos) << r[0];
        EXPECT_EQ(player->currentWeapon, player->FindChild("hmgun"));
    }
    CPPtr<CPGameObject> numbered = new CPGameObject("5");
    player->AddChild(numbered);
    EXPECT_EQ(lua.Run("SetCurrentWeapon(player, 5) return 1"), Values{"1"});
    EXPECT_EQ(player->currentWeapon, numbered);
    EXPECT_NE(lua.Run("SetCurrentWeapon(nil, {})").at(0).find("string expected"), std::string::npos);
    EXPECT_EQ(lua.Run("SetCurrentWeapon(nil, 5) SetCurrentWeapon(nil, 'lgun') return 1"), Values{"1"});
}

TEST_F(PlayerFunctionsTest, FindObjectChecksItsNameAndHandsTheScriptAReference)
{
    // The name is checked first, even with no object to look in: a text or
    // a number (as its text), nothing else.
    for (const char* call : {"FindObject(nil, {})", "FindObject(player, true)", "FindObject(player)"}) {
        const Values r = lua.Run(std::string("return ") + call);
        ASSERT_EQ(r.size(), 1u) << call;
        EXPECT_NE(r[0].find("string expected"), std::string::npos) << call << ": " << r[0];
    }
    EXPECT_EQ(lua.Run("return FindObject(nil, 7)"), Values{"null"});
    CPPtr<CPGameObject> numbered = new CPGameObject("7");
    player->AddChild(numbered);
    const int held = numbered->GetRefCount();
    EXPECT_EQ(lua.Object("return FindObject(player, 7)"), numbered.Get());
    EXPECT_EQ(numbered->GetRefCount(), held + 1);
    numbered->Release();
    EXPECT_EQ(lua.Run("return FindObject(nil, 'lgun')"), Values{"null"});
    EXPECT_EQ(lua.Run("return FindObject(player, 'nothing')"), Values{"null"});

    // A descendant at any depth, held once more for the script.
    CPPtr<CPGameObject> flash = player->FindChild("flare_hmgun_02");
    ASSERT_TRUE(flash);
    const int before = flash->GetRefCount();
    EXPECT_EQ(lua.Object("return FindObject(player, 'flare_hmgun_02')"), flash.Get());
    EXPECT_EQ(flash->GetRefCount(), before + 1);
    flash->Release();
}

TEST_F(PlayerFunctionsTest, AJumpPushesOnlyARigidBody)
{
    CPPtr<CPPhysics> physics = new CPPhysics();
    CPPtr<TestMesh> mesh;
    CPPtr<CPGameObject> ground = BuildTestGround(mesh);
    physics->AddLevelMesh(mesh);
    physics->CreateWorld();
    CPPtr<CPGameObject> crate = BuildTestBox("crate", 1, 1, 1, 2.0f, {0, 0, 5});
    CPPtr<CPGameObject> door = BuildTestBox("door", 1, 1, 1, -1.0f, {5, 0, 5});
    CPPtr<CPGameObject> plain = new CPGameObject("plain");
    for (const CPPtr<CPGameObject>& object : {crate, door}) physics->AddBody(object, true);
    ASSERT_TRUE(crate->GetPhysicData()->rigidBody);
    ASSERT_FALSE(door->GetPhysicData()->rigidBody);
    lua.SetHandle("crate", crate.Get());
    lua.SetHandle("door", door.Get());
    lua.SetHandle("plain", plain.Get());

    EXPECT_EQ(lua.Run("return IsRigid(crate), IsRigid(door), IsRigid(plain), IsRigid(nil)"),
              (Values{"true", "false", "false", "false"}));

    // An impulse of 3 × (0, 0, 2) on a body of its mass, at its centre.
    plat::PhysicsRigidBody* body = crate->GetPhysicData()->rigidBody;
    const float mass = body->GetMass();
    ASSERT_GT(mass, 0);
    lua.Run("Jump(crate, 0, 0, 2)");
    EXPECT_NEAR(body->GetVelocity().z, 6 / mass, 1e-3);
    EXPECT_NEAR(body->GetVelocity().x, 0, 1e-4);
    EXPECT_NEAR(body->GetAngularVelocity().x, 0, 1e-4);

    // An animated body, or none, is not pushed.
    const Vector3 doorAt = door->GetPosition();
    EXPECT_EQ(lua.Run("Jump(door, 0, 0, 50) Jump(plain, 0, 0, 50) Jump(nil, 1, 1, 1) return 1"), Values{"1"});
    EXPECT_EQ(door->GetPosition().z, doorAt.z);

    for (const CPPtr<CPGameObject>& object : {crate, door}) physics->RemoveObject(object);
    crate->GetPhysicData()->DestroyBody();
    door->GetPhysicData()->DestroyBody();
    physics->DestroyWorld();
}

}  // namespace
