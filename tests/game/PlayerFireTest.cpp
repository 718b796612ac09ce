// The player's weapons: what each fire mode creates, from where, toward
// what and on whose behalf; the aim, the lob, the magazine, the flashes,
// the laser sight, the shell casings and the flames' hit test.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/CPCamera.h"
#include "game/CPCar.h"
#include "game/CPWeaponObject.h"
#include "game/CPWeaponsSystem.h"
#include "platform/math/Matrix.h"
#include "Render/CPPerspectiveCamera.h"
#include "scene/CPParticleBatch.h"
#include "scene/CPParticlesManager.h"
#include "scene/CPRenderObject.h"
#include "Sound/CNAudio.h"
#include "Sound/CNSound.h"
#include "PlayerFixture.h"

namespace {

// What one created object was launched with.
struct Launched {
    // Name of the prototype the Probe was cloned from, so it names the record that the fire mode
    // asked the weapons system for.
    std::string record;
    Vector3 position;
    Vector3 direction;
    // Damage handed to Launch: the catalogue's 5 for most modes, or -1 for the modes that keep the
    // record's own damage.
    float damage;
    // Raw pointer taken from the owner at launch. The tests compare it with the current weapon,
    // the first flash or the player itself.
    CPGameObject* owner;
    // Speed reference handed to Launch, or -1 when Launch got a null speed pointer. The tests
    // expect the car's speed of 7, or the throttle for mines.
    float speed;
};
// Global, so that Probe clones made inside the weapons system can report. SetUp and Arm clear it,
// so each case sees only its own shots.
std::vector<Launched> g_launched;

// A record whose objects only note their launch and finish at once.
class Probe : public CPWeaponObject {
public:
    // The name is kept as given, so every clone reports the same record name as its prototype.
    explicit Probe(std::string name) : CPWeaponObject(std::move(name)) {}
    CPPtr<CPWeaponObject> Clone() override { return new Probe(GetName()); }
    bool Update() override { return false; }
    // Position and direction are dereferenced without a check, so every caller must pass both. The
    // values are copied at once, so later changes by the caller don't alter the record.
    void Launch(const Vector3* position, const Vector3* d, float damage, CPPtr<CPGameObject> owner,
                const float* speed, bool homing) override
    {
        // No player fire mode in these tests asks for a homing launch.
        EXPECT_FALSE(homing);
        g_launched.push_back({GetName(), *position, *d, damage, owner.Get(), speed ? *speed : -1.0f});
    }
};

// Each name gets a Probe prototype in SetUp: the records in OneShotOfEveryMode's table, the death
// record and the two mines.
const char* const kRecords[] = {"trasser11", "trasser12", "trasser13", "trasser14", "trasser15", "srocket1",
                                "srocket1_1", "srocket1_2", "rocket1", "plazma", "plazma_2", "plazma_3",
                                "gauss1", "player_death", "mine1", "mine2"};

// Unsigned angle in radians between two non-zero vectors, from the cosine of the dot product over
// the product of the lengths. Rounding can push the cosine of parallel vectors to about 1.0000001.
// The clamp keeps acos from returning NaN.
float Angle(const Vector3& a, const Vector3& b)
{
    const float c = static_cast<float>(a.Dot(b) / (Vector3::Length(a) * Vector3::Length(b)));
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c)));
}

// The world matrix keeps its translation in row 3, so this is the object's world position as of
// its last UpdateTransform.
Vector3 WorldOf(const CPPtr<CPGameObject>& object)
{
    const plat::Matrix& m = object->GetWorldMatrix();
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

class PlayerFireTest : public PlayerFixture {
protected:
    // The base fixture comes first. The Probe prototypes must be registered before any player can
    // fire. The particle manager must be started before shots spawn casings or flames.
    void SetUp() override
    {
        PlayerFixture::SetUp();
        g_launched.clear();
        weapons = new CPWeaponsSystem();
        for (const char* record : kRecords) weapons->AddPrototype(record, new Probe(record));
        particles = new CPParticlesManager();
        // The batch names "gilze" (shell casings) and "firethrower" (flame particles) are the ones
        // that Shells and the flame checks later look up with FindBatch.
        particles->ReadBatches("gilze particle_spark.tga particle_blend.fx 1 1 1 0 1\n"
                               "firethrower particle_fire.tga particle_add.fx 1 1 1 0 2\n",
                               false);
        // If the particle task fails to start, SetUp aborts here, so no test runs without
        // particles.
        ASSERT_TRUE(particles->CPTask::Start());
        // Every weapon of the table: 2 a shot (the shotgun's pellets), a
        // magazine of 100, 10 shots a second, damage 5.
        for (const char* name : {"lgun", "lgun2x", "hmgun", "hmgun2", "hmgun3", "ssrlauncher", "ssrlauncher2",
                                 "ssrlauncher3", "rlauncher", "firethrower", "firethrower2", "firethrower3",
                                 "shotgun", "gauss", "plasma", "mystery"})
            ReadCatalogue(std::string(name) + ";w;1;2;0;1;5;10;100;10;0;d;0\n", data->weapons);
    }
    // Teardown runs in reverse of SetUp. Particles are cleared before the manager and weapons
    // system are released, and the base fixture goes last.
    void TearDown() override
    {
        particles->Clear();
        particles = nullptr;
        weapons = nullptr;
        PlayerFixture::TearDown();
    }

    // A player at (3, 4, 0), turned a quarter about z, with the weapon in slot 0.
    void Arm(const std::string& name)
    {
        MakePlayer({CPPlayer::BaseNameOf(name)});
        player->SetPosition({3, 4, 0});
        // 1.5707963 is π/2. With this quarter turn, the car's own +y maps to world -x, which the
        // mine test relies on.
        player->SetRotation(plat::QuaternionRotationAxis({0, 0, 1}, 1.5707963f));
        player->UpdateTransform();
        // The weapon list and the slot are written before SelectWeapon and ApplyEquipment, which
        // read them.
        data->currentCar.weapons = {name, "", ""};
        player->weaponSlot = 0;
        player->SelectWeapon();
        player->ApplyEquipment();
        // A fresh car with speed 7. Every launch in OneShotOfEveryMode expects 7 as its speed, so
        // the shot speed comes from this field.
        car = new CPCar(player.Get());
        car->speed = 7;
        player->SetCar(car);
        // Launches made while arming are dropped, so the counts below start at zero.
        g_launched.clear();
    }

    // Live particles in the casing batch. OneShotOfEveryMode clears the batch before each shot.
    std::size_t Shells() { return particles->FindBatch("gilze")->GetParticleCount(); }

    CPPtr<CPWeaponsSystem> weapons;
    CPPtr<CPParticlesManager> particles;
    CPPtr<CPCar> car;
};

TEST_F(PlayerFireTest, OneShotOfEveryMode)
{
    struct Case {
        const char* weapon;
        // The fireMode the weapon name maps to. Here 0 to 14 are the known modes and 15 is the
        // unknown one.
        std::int32_t mode;
        const char* record;
        std::size_t count;
        // Aim: straight at the flattened target. Spread01: within 0.1 rad of it. Spread04: within
        // 0.4 of it tilted down. Offset: each axis within 0.5. Lob: z holds the lob angle. Plasma:
        // fixed directions local to a flash. Flame: one particle and no launch. None: nothing.
        enum { Aim, Spread01, Spread04, Offset, Lob, Plasma, None, Flame } direction;
        bool ownDamage;  // -1: the record's own
        // Casings the one shot ejects: 1 for the two light guns, 2 for the shotgun, 0 for the
        // rest.
        std::size_t shells;
    };
    const Case cases[] = {
        {"lgun", 0, "trasser11", 1, Case::Aim, false, 1},
        {"lgun2x", 1, "trasser11", 1, Case::Aim, false, 1},
        {"hmgun", 2, "trasser12", 2, Case::Spread01, false, 0},
        {"hmgun2", 3, "trasser14", 3, Case::Spread01, false, 0},
        {"hmgun3", 4, "trasser15", 3, Case::Spread01, false, 0},
        {"ssrlauncher", 5, "srocket1", 1, Case::Aim, true, 0},
        {"ssrlauncher2", 6, "srocket1_1", 2, Case::Offset, true, 0},
        {"ssrlauncher3", 7, "srocket1_2", 3, Case::Offset, true, 0},
        {"rlauncher", 8, "rocket1", 1, Case::Lob, false, 0},
        {"firethrower", 9, "plazma", 1, Case::Plasma, false, 0},
        {"firethrower2", 10, "plazma_2", 2, Case::Plasma, false, 0},
        {"firethrower3", 11, "plazma_3", 2, Case::Plasma, false, 0},
        {"shotgun", 12, "trasser13", 2, Case::Spread04, false, 2},
        {"gauss", 13, "gauss1", 1, Case::Aim, false, 0},
        {"plasma", 14, "", 0, Case::Flame, false, 0},
        {"mystery", 15, "", 0, Case::None, false, 0},
    };
    // Up and to the left of the car at (3, 4, 0). The aim d below ignores the height of 5.
    const Vector3 target{-20, 30, 5};
    for (const Case& c : cases) {
        Arm(c.weapon);
        ASSERT_EQ(player->fireMode, c.mode) << c.weapon;
        ASSERT_TRUE(player->currentWeapon) << c.weapon;
        particles->Clear();
        player->fire = true;
        // An expired timer lets Fire shoot on this very call.
        player->shotTimer = -1;
        g_frameTime = 0.01f;
        player->Fire(target, nullptr);

        // Muzzle of the first flash, where direct shots start.
        const Vector3 M = WorldOf(player->flashes[0]);
        EXPECT_TRUE(player->flashes[0]->IsVisible()) << c.weapon;
        EXPECT_EQ(player->flashIndex, 0) << c.weapon;
        // Weapon mount in world space. The aim is measured from here, not from the muzzle.
        const Vector3 mount = plat::Vec3TransformCoord(player->currentWeapon->GetPosition(), player->GetWorldMatrix());
        // Horizontal unit aim. A mount at (3, 4, 1) would give (-23, 26, 4), flattened to (-23,
        // 26, 0) and divided by its length 34.71.
        Vector3 d = target.Minus(mount);
        d.z = 0;
        d = d.DividedBy(static_cast<float>(Vector3::Length(d)));

        ASSERT_EQ(g_launched.size(), c.count) << c.weapon;
        for (std::size_t i = 0; i < g_launched.size(); ++i) {
            const Launched& l = g_launched[i];
            SCOPED_TRACE(std::string(c.weapon) + " #" + std::to_string(i));
            EXPECT_EQ(l.record, c.record);
            EXPECT_EQ(l.damage, c.ownDamage ? -1.0f : 5.0f);
            EXPECT_EQ(l.speed, 7.0f);
            // Plasma shots belong to the first flash and use its local frame. They start at x = 0
            // and z = 0 and head along -y, the model's nose. The length is 1.1 for mode 11 and 1
            // otherwise. Modes 10 and 11 send one shot with +0.2 sideways, then one with -0.2.
            if (c.direction == Case::Plasma) {
                EXPECT_EQ(l.owner, player->flashes[0].Get());
                EXPECT_EQ(l.position.x, 0.0f);
                EXPECT_EQ(l.position.z, 0.0f);
                const float y = c.mode == 11 ? -1.1f : -1.0f;
                const float x = c.mode == 9 ? 0.0f : (i == 0 ? 0.2f : -0.2f);
                EXPECT_FLOAT_EQ(l.direction.x, x);
                EXPECT_FLOAT_EQ(l.direction.y, y);
                EXPECT_EQ(l.direction.z, 0.0f);
                continue;
            }
            // Every other mode that launches records the weapon itself as owner.
            EXPECT_EQ(l.owner, player->currentWeapon.Get());
            switch (c.direction) {
            case Case::Aim:
                // Only x and y of the start are checked against the muzzle.
                EXPECT_NEAR(Angle(l.direction, d), 0, 1e-3f);
                EXPECT_NEAR(l.position.x, M.x, 1e-4f);
                EXPECT_NEAR(l.position.y, M.y, 1e-4f);
                break;
            case Case::Spread01:
                // The direction stays a unit vector up to 0.1 rad off the aim, and the start is
                // pushed 1.5 along that direction ahead of the muzzle.
                EXPECT_LE(Angle(l.direction, d), 0.1f + 1e-3f);
                EXPECT_NEAR(Vector3::Length(l.direction), 1.0, 1e-4);
                EXPECT_NEAR(l.position.x, M.x + 1.5f * l.direction.x, 1e-4f);
                EXPECT_NEAR(l.position.z, M.z + 1.5f * l.direction.z, 1e-4f);
                break;
            case Case::Spread04: {
                // Reference axis: d with z of -0.2, not normalized. Pellets may lie up to 0.4 rad
                // from it, with 0.05 slack.
                const Vector3 a{d.x, d.y, -0.2f};
                EXPECT_LE(Angle(l.direction, a), 0.4f + 0.05f);
                EXPECT_NEAR(l.position.x, M.x, 1e-4f);
                break;
            }
            case Case::Offset:
                // z is compared exactly with d.z, which is 0, so the offset is horizontal only.
                EXPECT_LE(std::fabs(l.direction.x - d.x), 0.5f);
                EXPECT_LE(std::fabs(l.direction.y - d.y), 0.5f);
                EXPECT_EQ(l.direction.z, d.z);
                break;
            case Case::Lob:
                // The z component holds lobAngle itself rather than a unit component.
                EXPECT_NEAR(l.direction.x, d.x, 1e-4f);
                EXPECT_NEAR(l.direction.z, player->lobAngle, 1e-6f);
                break;
            // Flame and None launch nothing, so the loop body never runs for them.
            default:
                break;
            }
        }
        EXPECT_EQ(Shells(), c.shells) << c.weapon;
        // Only the flame mode spawns into the flame batch, and one shot spawns one particle.
        const std::size_t flames = particles->FindBatch("firethrower")->GetParticleCount();
        EXPECT_EQ(flames, c.direction == Case::Flame ? 1u : 0u) << c.weapon;
        if (c.direction == Case::Flame) {
            const Particle& p = particles->FindBatch("firethrower")->GetParticles()[0];
            // The flame starts at size 0 at the muzzle, with the player as callback object, which
            // FlameParticleStep takes as its owner.
            EXPECT_EQ(p.size, 0.0f);
            EXPECT_NEAR(p.spawnPosition.x, M.x, 1e-4f);
            EXPECT_EQ(p.callbackObject.Get(), player.Get());
        }
        // Every mode but the unknown one spends 2 of 100 and sets the timer.
        EXPECT_FLOAT_EQ(player->reloadFractions[0], c.mode == 15 ? 1.0f : 0.98f) << c.weapon;
        // 0.1 s is one over 10 shots a second. The 0.98 above is 1 - 2/100. The unknown mode
        // leaves the timer at -1.
        EXPECT_FLOAT_EQ(player->shotTimer, c.mode == 15 ? -1.0f : 0.1f) << c.weapon;
        // Each mode, known or not, sends exactly one interface update per shot.
        EXPECT_EQ(Count(Log("gamemenu"), "update_game_interface();"), 1) << c.weapon;
    }
}

TEST_F(PlayerFireTest, TheWeaponTurnsTowardTheAimAndTheRocketLauncherPitches)
{
    // The light gun stays level, and the rocket launcher also pitches up by the lob angle.
    for (const char* weapon : {"lgun", "rlauncher"}) {
        Arm(weapon);
        const Vector3 mount = plat::Vec3TransformCoord(player->currentWeapon->GetPosition(), player->GetWorldMatrix());
        // Horizontal offsets of length 10, 40, 5 and 10 in four directions, one of them behind the
        // car.
        for (const Vector3& offset : {Vector3{10, 0, 0}, Vector3{0, -40, 0}, Vector3{-3, 4, 0}, Vector3{6, 8, 0}}) {
            const Vector3 target = mount + offset;
            // The weapon turns and lobAngle is updated on every Fire call. The fire flag isn't
            // set, so no shot is needed.
            player->Fire(target, nullptr);
            const float h = static_cast<float>(Vector3::Length(offset));
            EXPECT_NEAR(player->lobAngle, CPPlayer::LobAngle(h), 1e-6f);
            // The model's nose, (0, -1, 0), now points along the aim.
            const Vector3 nose = plat::Vec3TransformNormal({0, -1, 0}, player->currentWeapon->GetWorldMatrix());
            const Vector3 flat{nose.x, nose.y, 0};
            EXPECT_NEAR(Angle(flat, offset), 0, 1e-3f) << weapon << " " << offset.x << "," << offset.y;
            if (std::string(weapon) == "rlauncher")
                EXPECT_NEAR(std::atan2(nose.z, static_cast<float>(Vector3::Length(flat))), player->lobAngle, 1e-3f);
            else
                EXPECT_NEAR(nose.z, 0, 1e-5f);
        }
        // Straight above the mount: the turn keeps its angle, no NaN.
        const plat::Quaternion before = player->currentWeapon->GetRotation();
        // With a horizontal distance of 0, the lob angle is π/2.
        player->Fire(mount + Vector3{0, 0, 30}, nullptr);
        EXPECT_NEAR(player->lobAngle, 3.14159265f / 2, 1e-6f);
        if (std::string(weapon) == "lgun") {
            // No horizontal direction exists here, so the light gun keeps its previous yaw
            // component unchanged.
            EXPECT_EQ(player->currentWeapon->GetRotation().z, before.z);
        }
        EXPECT_FALSE(std::isnan(player->currentWeapon->GetRotation().w));
    }
}

TEST_F(PlayerFireTest, LobAngleAtTenUnitsAndBeyondReach)
{
    Arm("rlauncher");
    const Vector3 mount = plat::Vec3TransformCoord(player->currentWeapon->GetPosition(), player->GetWorldMatrix());
    // Horizontal distance 10 (6, 8) gives a lob angle of about 1.398 rad.
    player->Fire(mount + Vector3{6, 8, 0}, nullptr);
    EXPECT_NEAR(player->lobAngle, 1.398f, 0.001f);
    // At 29.6, past the reach, the angle is π/4.
    player->Fire(mount + Vector3{0, 29.6f, 0}, nullptr);
    EXPECT_NEAR(player->lobAngle, 0.7853982f, 1e-6f);
}

TEST_F(PlayerFireTest, FourShotsOfAQuarterThenReloading)
{
    ReadCatalogue("lgun;w;1;1;0;1;5;10;4;10;0;d;0\n", data->weapons);  // cost 0.25
    Arm("lgun");
    player->fire = true;
    g_frameTime = 0.01f;
    int shots = 0;
    // Frames of 0.11 s are longer than the 0.1 s shot interval, so each frame can fire once until
    // reloading starts.
    for (int frame = 0; frame < 200 && !player->reloading; ++frame) {
        Frames(1, 0.11f);
        const std::size_t before = g_launched.size();
        player->Fire({0, 0, 0}, nullptr);
        shots += static_cast<int>(g_launched.size() - before);
    }
    // The magazine runs from 1 to 0.75, 0.5, 0.25 and then 0 in four shots.
    EXPECT_EQ(shots, 4);
    EXPECT_TRUE(player->reloading);
    EXPECT_EQ(player->reloadFractions[0], 0.0f);
    // Nothing leaves until the magazine is full again (10 a second of 4).
    int during = 0;
    for (;;) {
        // Refilling 4 at 10 a second takes 0.4 s, so about 8 frames of 0.05 s.
        Frames(1, 0.05f);
        if (!player->reloading) break;
        const std::size_t before = g_launched.size();
        player->Fire({0, 0, 0}, nullptr);
        during += static_cast<int>(g_launched.size() - before);
    }
    EXPECT_EQ(during, 0);
    EXPECT_EQ(player->reloadFractions[0], 1.0f);
    Frames(1, 0.05f);
    player->Fire({0, 0, 0}, nullptr);
    // The first shot after the refill is the fifth launch in all.
    EXPECT_EQ(g_launched.size(), 5u);
}

TEST_F(PlayerFireTest, ShopEquipmentChangesTheMagazineTheShotTimerAndTheRefill)
{
    // A magazine of 4 at 1 a shot, 10 shots a second, refilled at 10 a
    // second: 4 shots 0.1 s apart, then 0.4 s to fill it again.
    ReadCatalogue("lgun;w;1;1;0;1;5;10;4;10;0;d;0\n", data->weapons);
    const struct {
        const char* item;
        int shots;
        float interval, refill;
    } cases[] = {
        {"", 4, 0.1f, 0.4f},
        {"bullets", 8, 0.1f, 0.8f},         // twice the magazine: half the cost a shot, twice the refill
        {"firerate", 4, 0.1f / 1.5f, 0.4f},  // 1.5 times the rate
        {"regeneration", 4, 0.1f, 0.4f / 3},  // three times the refill
    };
    const float dt = 0.01f;
    for (const auto& c : cases) {
        // The equipment is written before Arm, whose ApplyEquipment reads it.
        data->currentCar.equipment = {c.item, ""};
        Arm("lgun");
        player->fire = true;
        std::vector<float> shotTimes;
        float t = 0;
        // Shots are taken each 0.01 s frame until the magazine empties. Each shot is stamped with
        // its time.
        for (int frame = 0; frame < 500 && !player->reloading; ++frame) {
            Frames(1, dt);
            t += dt;
            const std::size_t before = g_launched.size();
            player->Fire({0, 0, 0}, nullptr);
            if (g_launched.size() > before) shotTimes.push_back(t);
        }
        ASSERT_TRUE(player->reloading) << c.item;
        EXPECT_EQ(static_cast<int>(shotTimes.size()), c.shots) << c.item;
        ASSERT_GE(shotTimes.size(), 2u) << c.item;
        // Whole frames: the timer runs out within one frame of its time.
        EXPECT_NEAR(shotTimes[1] - shotTimes[0], c.interval, dt * 1.5f) << c.item;

        // Refill time is counted in whole frames until reloading clears, so the check allows 2.5
        // frames of slack.
        float refill = 0;
        for (int frame = 0; frame < 500 && player->reloading; ++frame) {
            Frames(1, dt);
            refill += dt;
        }
        EXPECT_FALSE(player->reloading) << c.item;
        EXPECT_NEAR(refill, c.refill, dt * 2.5f) << c.item;
    }
}

TEST_F(PlayerFireTest, AnUnknownWeaponCyclesItsFlashesAndCreatesNothing)
{
    Arm("mystery");
    ASSERT_EQ(player->fireMode, 15);
    player->fire = true;
    player->shotTimer = -1;
    // Six shots step the index 0, 1, 2, 3, 0, 1, so it wraps after the four flashes.
    for (int i = 0; i < 6; ++i) {
        // Logs are cleared so each Fire's interface message is checked on its own.
        ClearLogs();
        player->Fire({0, 0, 0}, nullptr);
        EXPECT_EQ(player->flashIndex, i % 4);
        for (int f = 0; f < 4; ++f) EXPECT_EQ(player->flashes[static_cast<std::size_t>(f)]->IsVisible(), f == i % 4);
        EXPECT_EQ(Log("gamemenu"), "update_game_interface();");
    }
    EXPECT_TRUE(g_launched.empty());
    // The unknown mode spends nothing and never sets the timer, so each call fires again.
    EXPECT_EQ(player->reloadFractions[0], 1.0f);
    EXPECT_EQ(player->shotTimer, -1.0f);
    // The flash goes out after 0.1 s.
    Frames(1, 0.2f);
    for (const CPPtr<CPGameObject>& flash : player->flashes) EXPECT_FALSE(flash->IsVisible());
}

TEST_F(PlayerFireTest, WithoutASlotFireOnlyStoresThePoint)
{
    Arm("lgun");
    player->weaponSlot = -1;  // what SetCurrentWeapon alone leaves
    player->fire = true;
    player->shotTimer = -1;
    player->Fire({9, 8, 7}, nullptr);
    // Fire records the aim point even when no slot is selected and nothing is launched.
    EXPECT_EQ(player->aimPoint.x, 9.0f);
    EXPECT_TRUE(g_launched.empty());
}

TEST_F(PlayerFireTest, MissingFlashesFireFromTheWeapon)
{
    // No parts and no flashes. The only child is a bare weapon at (0, 1, 2).
    MakePlayer({});
    CPPtr<CPGameObject> bare = new CPGameObject("gauss");
    bare->SetPosition({0, 1, 2});
    player->AddChild(bare);
    player->UpdateTransform();
    data->currentCar.weapons = {"gauss", "", ""};
    player->weaponSlot = 0;
    player->SelectWeapon();
    player->fire = true;
    player->shotTimer = -1;
    player->Fire({0, -30, 2}, nullptr);
    ASSERT_EQ(g_launched.size(), 1u);
    // With no flashes, the launch starts at the weapon's own position.
    EXPECT_NEAR(g_launched[0].position.y, 1.0f, 1e-5f);
    EXPECT_NEAR(g_launched[0].position.z, 2.0f, 1e-5f);
}

TEST_F(PlayerFireTest, TheMineLauncherTossesTheFittedMineOffTheTail)
{
    // The record named after the fitted mine, from the tail's point, back
    // and up whatever the aim, with the throttle as its speed reference.
    const struct {
        const char* mine;
        bool aimed;
    } cases[] = {{"mine1", true}, {"mine2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mine);
        Arm("lgun");
        // ApplyEquipment is called again so the player picks up the newly fitted mine.
        data->currentCar.mine = c.mine;
        player->ApplyEquipment();
        player->mineFill = 1;
        // In the aimed case, the weapon is turned first to show the aim doesn't steer the toss.
        if (c.aimed) player->Fire(WorldOf(player) + Vector3{0, 20, 0}, nullptr);
        player->dropMine = true;
        // The throttle of 0.5 becomes the mine's speed reference.
        player->throttle = 0.5f;
        g_launched.clear();
        Frames(1, 0.01f);
        ASSERT_EQ(g_launched.size(), 1u);
        const Launched& mine = g_launched[0];
        EXPECT_EQ(mine.record, c.mine);
        EXPECT_EQ(mine.damage, 20.0f);
        EXPECT_EQ(mine.owner, player.Get());
        EXPECT_EQ(mine.speed, 0.5f);
        // The tail point (0, 1, 3) in the car's frame. The car turns only about z, so the height
        // stays 3.
        const Vector3 expected = plat::Vec3TransformCoord({0, 1, 3}, player->GetWorldMatrix());
        EXPECT_NEAR(mine.position.x, expected.x, 1e-4f);
        EXPECT_NEAR(mine.position.y, expected.y, 1e-4f);
        EXPECT_NEAR(mine.position.z, 3.0f, 1e-4f);
        // The car is turned a quarter: its tail, +y of its own, is -x.
        EXPECT_NEAR(mine.direction.x, -1.2f, 1e-5f);
        EXPECT_NEAR(mine.direction.y, 0.0f, 1e-5f);
        EXPECT_NEAR(mine.direction.z, 0.5f, 1e-6f);
    }
}

TEST_F(PlayerFireTest, TheLaserStaysLevelAndFacesTheEye)
{
    Arm("lgun");
    data->currentCar.equipment = {"laser", ""};
    player->ApplyEquipment();
    level->camera = new CPCamera();
    // Eye straight above at height 50, so the beam's face turns upward.
    level->camera->GetPerspectiveCamera()->SetEye({0, 0, 50});
    // A rigid target high up: the aim has a height, the beam none.
    CPPtr<CPGameObject> target = new CPGameObject("target");
    CPPtr<CPPhysicData> physics = new CPPhysicData(target.Get());
    target->SetPhysicData(physics);
    player->Fire({40, 4, 30}, target);  // no rigid body: the point's height is dropped
    const std::vector<CPVertex>& v = player->laserMesh->GetWorldVertices();
    ASSERT_EQ(v.size(), 4u);
    // The fourth flash is where the beam starts.
    const Vector3 S = WorldOf(player->flashes[3]);
    // The tolerance is half the 0.1 width, plus slack.
    for (const CPVertex& vertex : v) EXPECT_NEAR(vertex.position.z, S.z, 0.051f);
    // S ± side, E ± side: 90 long, 0.1 wide.
    const Vector3 start = Vector3(v[0].position) + Vector3(v[3].position);
    const Vector3 end = Vector3(v[1].position) + Vector3(v[2].position);
    // A fixed 90 units, longer than the roughly 37 to the aim point.
    EXPECT_NEAR(Vector3::Length(end.Minus(start).DividedBy(2)), 90.0, 1e-3);
    EXPECT_NEAR(Vector3::Length(Vector3(v[0].position).Minus(v[3].position)), 0.1, 1e-4);
    EXPECT_NEAR(start.z / 2, S.z, 1e-4f);
    EXPECT_NEAR(end.z / 2, S.z, 1e-4f);

    // The eye on the beam's line: the beam is left as it was, nothing is NaN.
    const std::vector<CPVertex> before = v;
    // The eye on the beam's own line leaves no side direction to face it, and the previous
    // vertices are kept exactly.
    level->camera->GetPerspectiveCamera()->SetEye(S);
    player->Fire({40, 4, 30}, nullptr);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(std::isnan(v[i].position.x));
        EXPECT_EQ(v[i].position.x, before[i].position.x);
    }
}

TEST_F(PlayerFireTest, ShellCasingsFlyUpAndOutOfTheWeapon)
{
    Arm("lgun");
    player->EjectShell(player->currentWeapon.Get());
    ASSERT_EQ(Shells(), 1u);
    const Particle& p = particles->FindBatch("gilze")->GetParticles()[0];
    // The weapon's -x side and up, in world space.
    const Vector3 out = plat::Vec3TransformNormal({-1, 0, 2}, player->currentWeapon->GetWorldMatrix());
    EXPECT_NEAR(Angle(p.velocity, out), 0, 1e-4f);
    // Speed is between 4 and 5 times the length of the out vector.
    EXPECT_GE(Vector3::Length(p.velocity), 4 * Vector3::Length(out) - 1e-3);
    EXPECT_LE(Vector3::Length(p.velocity), 5 * Vector3::Length(out) + 1e-3);
    // Casings fall under a gravity of -24.8 and live between 1 and 2 s.
    EXPECT_FLOAT_EQ(p.acceleration.z, -24.8f);
    EXPECT_FLOAT_EQ(p.size, 0.2f);
    EXPECT_GE(p.lifetime, 1.0f);
    EXPECT_LE(p.lifetime, 2.0f);
}

// A box standing in the level, with a script that logs its damage.
CPPtr<CPGameObject> Box(CPLevel& level, const Vector3& at, CPPtr<CPLuaScript> script)
{
    CPPtr<CPGameObject> box = new CPGameObject("box");
    // The same box is stored as the object's box and as its only part box.
    CPObb obb({0, 0, 0, 0}, {1, 1, 1, 0});
    box->SetObb(obb);
    box->GetPartBoxes().push_back(obb);
    box->SetPosition(at);
    box->SetScript(script);
    box->UpdateTransform();
    // Added to the level, so the flame hit test can find it.
    level.AddObject(box);
    return box;
}

TEST_F(PlayerFireTest, FlamesDamageWhatTheyTouchOncePerTick)
{
    Arm("plasma");
    CPPtr<CPLuaScript> logger = new CPLuaScript();
    // LoadSource returns 0 on success.
    ASSERT_EQ(logger->LoadSource("box", kCommandLogScript), 0);
    scripts->AddScript(logger, {});
    // Added as a task, so each RunPass runs the logger script.
    ASSERT_TRUE(kernel->AddTask(logger));
    CPPtr<CPGameObject> near = Box(*level, {20, 0, 0}, logger);
    CPPtr<CPGameObject> far = Box(*level, {60, 0, 0}, nullptr);
    // One pass to start the script before any damage arrives.
    kernel->RunPass();

    // A flame of size 0 spawned at the origin, now at (30, 0, 0): the ray
    // from its spawn point finds the box between and ends the flame.
    Particle flame;
    flame.spawnPosition = {0, 0, 0};
    flame.position = {30, 0, 0};
    flame.lifetime = 1;
    CPPlayer::FlameParticleStep(player.Get(), flame);
    // An age of 1000 is far past the lifetime of 1, which ends the flame.
    EXPECT_EQ(flame.age, 1000.0f);
    EXPECT_EQ(player->hitSet.count(near), 1u);
    EXPECT_EQ(player->hitSet.count(far), 0u);

    // Size 0 at a point inside the far box: collected without a ray hit.
    Particle inside;
    inside.spawnPosition = {60, 0, 0.5f};
    inside.position = {60, 0, 0.5f};
    CPPlayer::FlameParticleStep(player.Get(), inside);
    EXPECT_EQ(player->hitSet.count(far), 1u);
    // An age of 0: the flame goes on inside the box.
    EXPECT_EQ(inside.age, 0.0f);

    // Frames of 0.05 s: many particles a frame, one damage every 0.2 s.
    player->fire = false;
    player->flameDamageTimer = 0.01f;  // clear of the tick boundaries
    int ticks = 0;
    // Fifteen frames of 0.05 s, which is 0.75 s. The damage tick of 0.2 s falls every fourth
    // frame.
    for (int frame = 0; frame < 15; ++frame) {
        for (int i = 0; i < 5; ++i) {
            Particle p = flame;
            p.age = 0;
            CPPlayer::FlameParticleStep(player.Get(), p);
        }
        g_frameTime = 0.05f;
        // Fire runs with the fire flag off, yet it still deals the collected damage and empties
        // hitSet.
        player->Fire({30, 0, 0}, nullptr);
        EXPECT_TRUE(player->hitSet.empty());
        // Lets the logger script record the damage calls made this frame.
        kernel->RunPass();
    }
    lua_State* L = logger->GetState();
    lua_getglobal(L, "log");
    const std::string log = lua_tostring(L, -1);
    lua_pop(L, 1);
    // Each tick dealt the catalogue's damage of 5 once to the near box.
    ticks = Count(log, "damage(5.000000);");
    // Frames 1, 5, 9 and 13.
    EXPECT_EQ(ticks, 4);
    // The script task is stopped before the fixture tears down.
    logger->Stop();
}

}  // namespace

namespace {

// The demo's own sounds through OpenAL: each mode plays its sound, the
// engine loops until the car is deactivated or gone, and the weapon
// switches play theirs.
TEST_F(PlayerFireTest, EachModePlaysItsSoundAndTheEngineStopsWithTheCar)
{
    // The working directory is saved, then moved to the game directory so the sound files load by
    // relative path, and restored at the end.
    const auto oldDir = std::filesystem::current_path();
    std::filesystem::current_path(VEXMOOR_GAME_DIR);
    auto* audio = new CNAudio();
    audio->Init(nullptr);
    const struct {
        const char* weapon;
        std::int32_t sound;  // -1: none
    } cases[] = {{"lgun", -1},
                 {"hmgun", CPPlayer::SoundHmgun1},
                 {"hmgun2", CPPlayer::SoundHmgun2},
                 {"hmgun3", CPPlayer::SoundHmgun3},
                 {"ssrlauncher", -1},
                 {"ssrlauncher2", CPPlayer::SoundRocket2},
                 {"ssrlauncher3", CPPlayer::SoundRocket3},
                 {"rlauncher", -1},
                 {"firethrower", CPPlayer::SoundPlasma1},
                 {"firethrower2", CPPlayer::SoundPlasma2},
                 {"firethrower3", CPPlayer::SoundPlasma3},
                 {"shotgun", -1},
                 {"gauss", -1},
                 {"plasma", CPPlayer::SoundFlame},
                 {"mystery", -1}};
    for (const auto& c : cases) {
        Arm(c.weapon);
        // Each weapon sound is stopped and rewound, so only this case's Fire can leave one
        // playing.
        for (const CPPtr<CNSound>& sound : player->weaponSounds) {
            ASSERT_TRUE(sound) << c.weapon;
            sound->Stop();
            sound->Rewind();
        }
        player->fire = true;
        player->shotTimer = -1;
        player->Fire({0, 0, 0}, nullptr);
        // Exactly the mode's sound plays, or none when the case has -1.
        for (std::int32_t i = 0; i < CPPlayer::WeaponSoundCount; ++i)
            EXPECT_EQ(player->weaponSounds[static_cast<std::size_t>(i)]->IsPlaying(), i == c.sound)
                << c.weapon << " " << CPPlayer::kWeaponSoundFiles[i];
    }

    // The engine: started by the restart flag, stopped with the car (the
    // cars of the cases above go first: each stops the shared sound).
    CPManagedObject::CollectGarbage();
    // The engine sound is one named sound shared by every player.
    CPPtr<CNSound> engine = audio->GetSound("motor_high");
    ASSERT_TRUE(engine);
    EXPECT_EQ(player->engineSound, engine);
    // The restart flag makes the next frame start the engine sound.
    player->engineSoundRestart = true;
    Frames(1, 0.01f);
    EXPECT_TRUE(engine->IsPlaying());
    // The player must be active before Deactivate can stop it.
    player->Activate(200);
    player->Deactivate();
    EXPECT_FALSE(engine->IsPlaying());
    player->engineSoundRestart = true;
    Frames(1, 0.01f);
    EXPECT_TRUE(engine->IsPlaying());
    // The level's reference and the test's are both dropped, so garbage collection destroys the
    // player and its car, which stops the engine.
    level->SetPlayer(nullptr);
    player = nullptr;
    CPManagedObject::CollectGarbage();
    EXPECT_FALSE(engine->IsPlaying());

    // Switching: "change_weapon" for a new slot, "undo_weapon" for the same.
    MakePlayer({"lgun"});
    data->currentCar.weapons = {"lgun", "", ""};
    // Slot -1, so the first NextWeapon moves to a new slot.
    player->weaponSlot = -1;
    player->NextWeapon();
    EXPECT_TRUE(audio->GetSound("change_weapon")->IsPlaying());
    EXPECT_FALSE(audio->GetSound("undo_weapon")->IsPlaying());
    // With only one weapon, the second switch lands on the same slot.
    player->NextWeapon();
    EXPECT_TRUE(audio->GetSound("undo_weapon")->IsPlaying());

    level->SetPlayer(nullptr);
    player = nullptr;
    car = nullptr;
    CPManagedObject::CollectGarbage();
    // Named sounds are cleared before the audio object is deleted. Collection runs again
    // afterwards, and the working directory is restored last.
    audio->GetNamedSounds().Clear();
    delete audio;
    CPManagedObject::CollectGarbage();
    std::filesystem::current_path(oldDir);
}

}  // namespace
