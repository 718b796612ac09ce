/*
 * Drives the player's vehicle and its weapons each frame. Update heats or cools the engine, passes
 * throttle and steering to the car, drops mines, refills the selected slot's magazine, times the
 * muzzle flash and adds repair and income. Fire takes an aim point, turns the weapon toward it,
 * applies the flame damage gathered by flame particle callbacks and, when the trigger is held and
 * the weapon ready, spends part of the magazine and hands the shots to FireShots, which makes them
 * through the weapons system or the particle manager. ApplyEquipment sets up sounds, laser,
 * factors, mines, armour and engine from the current car's configuration, and SelectWeapon or
 * StepWeapon choose the slot and its catalogue record. Scripts hear of interface changes, engine
 * heat, critical health and death.
 */
#include "game/CPPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/CPGlobalTimer.h"
#include "core/CPRandom.h"
#include "core/Geometry.h"
#include "game/CPCamera.h"
#include "game/CPCar.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPhysicData.h"
#include "game/CPPhysics.h"
#include "game/CPWeaponsSystem.h"
#include "platform/math/MathConstants.h"
#include "platform/math/Matrix.h"
#include "Render/CPMaterialManager.h"
#include "Render/CPPerspectiveCamera.h"
#include "Render/CPRender.h"
#include "Render/CPRenderBlock.h"
#include "scene/CPParticleBatch.h"
#include "scene/CPParticlesManager.h"
#include "scene/CPRenderObject.h"
#include "script/CPScriptManager.h"
#include "Sound/CNAudio.h"
#include "Sound/CNSound.h"
#include "Sound/CNSoundCache.h"

// Indexed by the Sound enumerators; ApplyEquipment loads each file from the sound cache.
const char* const CPPlayer::kWeaponSoundFiles[WeaponSoundCount] = {
    "fire_gun_flame.wav", "rocket2.wav", "rocket3.wav", "hmgun1.wav", "hmgun2.wav",
    "hmgun3.wav",         "plazma1.wav", "plazma2.wav", "plazma3.wav"};

namespace {

using plat::kPi;
// Past this the engine loses power and the display warns.
constexpr float kHotTemperature = 0.8f;
// A shotgun shell holds at most this many pellets, whatever the catalogue
// says: a huge count would stall the frame.
constexpr std::int32_t kMaxPellets = 100;
// A dropped mine's throw, back and up, as parts of its impulse: far enough
// that a mine lands clear of the blast it makes under an enemy, some nine
// units behind a car that stands.
constexpr float kMineTossBack = 1.2f;
constexpr float kMineTossUp = 0.5f;

float Uniform()
{
    // Scaled into 0..1 by the generator's maximum.
    return static_cast<float>(PRand()) / static_cast<float>(P_RAND_MAX);
}

void SendToScript(const char* script, const char* command, const std::string& params = std::string())
{
    // Without a script manager the command is dropped.
    if (CPScriptManager* manager = GetScriptManager()) manager->SendCommandByName(script, command, params);
}

// Read from the translation row of the world matrix, so it reflects the last UpdateTransform.
Vector3 WorldPosition(const CPGameObject& object)
{
    const plat::Matrix& m = object.GetWorldMatrix();
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

// Normalised, or null when the vector has no length to speak of.
bool NormalisedIfLong(const Vector3& v, Vector3& out)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A NaN length fails the first test, an infinite one the second.
    if (!(length > 1e-6f) || !std::isfinite(length)) return false;
    out = {v.x / length, v.y / length, v.z / length};
    return true;
}

void PlayOnce(const CPPtr<CNSound>& sound, bool rewind)
{
    // A missing sound is skipped, so callers need not check the cache's result.
    if (!sound) return;
    if (rewind) sound->Rewind();
    sound->Play(0, 0);
}

}  // namespace

CPPlayer::CPPlayer() : CPGameObject("PLAYER")
{
    // Looked up once; without audio it stays null and every use checks for that.
    if (CNAudio* audio = GetAudio()) engineSound = audio->GetSound("motor_high");
}

CPPlayer::~CPPlayer()
{
    StopEngineSound();
}

void CPPlayer::Deactivate()
{
    // The engine sound is the audio manager's and would loop on without us.
    StopEngineSound();
    CPGameObject::Deactivate();
}

void CPPlayer::StopEngineSound()
{
    if (engineSound) engineSound->Stop();
}

void CPPlayer::Update()
{
    // A dead player gets nothing, repair and income included.
    if (dead) return;
    const float dt = g_frameTime;

    // Engine temperature.
    const float before = engineTemperature;
    // Any nonzero throttle, forward or back, heats the engine at heatingRate per second; otherwise
    // it cools at coolingRate.
    if (std::fabs(throttle) > 0)
        engineTemperature += dt * engineRecord.heatingRate;
    else
        engineTemperature -= dt * engineRecord.coolingRate;
    // Clamped both ways: a catalogue may give negative rates.
    if (!(engineTemperature < 1.0f)) engineTemperature = 1.0f;
    // The negated tests also turn a NaN temperature into 1 at the first check.
    if (!(engineTemperature > 0.0f)) engineTemperature = 0.0f;
    // Scripts hear only crossings of 0.8: a rise from 0.79 to 0.81 sends "1" once, a fall back
    // below sends "0".
    if (before < kHotTemperature && engineTemperature >= kHotTemperature) SendToScript("gamemenu", "engine_temp", "1");
    if (before >= kHotTemperature && engineTemperature < kHotTemperature) SendToScript("gamemenu", "engine_temp", "0");

    // Drive.
    shotTimer -= dt;
    // Only at the clamp of 1 is the throttle cut to 40 %: full throttle becomes 0.4.
    const float power = engineTemperature >= 1.0f ? 0.4f : 1.0f;
    // Through the physics task the controls go to SetCarControls, which ignores a vehicle without
    // a car; without the task they go to the car directly.
    if (CPPhysics* physics = GetPhysics())
        physics->SetCarControls(CPPtr<CPGameObject>(this), throttle * power, steering);
    else if (CPPtr<CPCar> car = GetCar())
        car->SetControls(throttle * power, steering);

    bool refresh = false;

    // Mines.
    if (minesFitted) {
        mineTimer -= dt;
        if (dropMine && mineTimer <= 0) {
            // The cost is the part of the magazine one mine uses: capacity 10 with ammoPerMine 2
            // costs 0.2, and a drop rate of 0.5 sets the next mine 2 s later.
            const float capacity = static_cast<float>(mineRecord.capacity) * bulletsFactor;
            const float rate = mineRecord.dropRate * firerateFactor;
            const float cost = std::max(0.0f, static_cast<float>(mineRecord.ammoPerMine) / capacity);
            // A launcher without capacity or rate drops nothing.
            if (capacity > 0 && rate > 0 && std::isfinite(capacity) && std::isfinite(cost) && cost <= mineFill) {
                mineTimer = 1.0f / rate;
                mineFill -= cost;
                // Brings the world matrix up to date before the launch point and tail are read
                // from it.
                UpdateTransform();
                // In the car's frame, one unit toward the tail (the nose is local -y) and three
                // up.
                const Vector3 at = plat::Vec3TransformCoord({0, 1, 3}, GetWorldMatrix());
                // The mine launcher lays the fitted mine (its record is
                // named after it), tossed back and up off the tail, so that
                // its body lands behind the car and not on the aim.
                Vector3 back{0, 1, 0};
                const Vector3 tail = plat::Vec3TransformNormal({0, 1, 0}, GetWorldMatrix());
                // The tail flattened to the ground; when it has no horizontal length the throw
                // keeps the world's +y.
                NormalisedIfLong({tail.x, tail.y, 0}, back);
                const Vector3 toss{kMineTossBack * back.x, kMineTossBack * back.y, kMineTossUp};
                // The throttle's address is passed where shots elsewhere get the shot speed.
                CreateShot(mineName, at, toss, 20.0f, CPPtr<CPGameObject>(this), &throttle, false);
            }
            // The interface is refreshed whenever the drop is held and the timer is out, whether
            // or not a mine was laid.
            refresh = true;
        }
    }

    // Magazine refill.
    if (reloading) {
        // The refill ends for a slot outside 0..2 or a full magazine.
        if (weaponSlot < 0 || weaponSlot > 2 || reloadFractions[weaponSlot] >= 1.0f) {
            reloading = false;
        } else {
            const float capacity = static_cast<float>(weaponRecord.capacity) * bulletsFactor;
            // A fraction per second scaled by the frame: capacity 20, reload rate 5 and a factor
            // of 1 over 0.1 s add 0.025.
            const float rise = regenerationFactor * weaponRecord.reloadRate * dt / capacity;
            // A magazine without capacity never refills.
            if (capacity > 0 && std::isfinite(rise)) {
                float& fraction = reloadFractions[weaponSlot];
                fraction = std::clamp(fraction + rise, 0.0f, 1.0f);
                refresh = true;
            }
        }
    }

    if (refresh) SendToScript("gamemenu", "update_game_interface");

    // Muzzle flash.
    if (flashLit && weaponSlot >= 0) {
        flashTimer -= dt;
        if (flashTimer <= 0) {
            // The & 3 keeps the index inside the four flashes.
            if (const CPPtr<CPGameObject>& flash = flashes[flashIndex & 3]) flash->SetVisible(false);
            flashLit = false;
        }
    }

    // Engine sound.
    if (engineSoundRestart) {
        // Plays in a loop; the flag asks for this only once.
        if (engineSound) engineSound->Play(0, plat::PlayLooping);
        engineSoundRestart = false;
    }

    // Repair, capped at the maximum every frame.
    health = std::min(health + dt * repairRate, maxHealth);

    // Income.
    if (CPGameData* data = GetGameData()) {
        // The running total is sent to the menu every frame as decimal text.
        data->money += dt * income;
        char text[64];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(data->money));
        SendToScript("gamemenu", "change_money", text);
    }
}

void CPPlayer::ChooseStartWeapon()
{
    // The first of the three slots with a weapon name, or -1 when all are empty; SelectWeapon then
    // sets it up.
    weaponSlot = -1;
    if (CPGameData* data = GetGameData()) {
        for (std::int32_t i = 0; i < 3; ++i) {
            if (!data->currentCar.weapons[static_cast<std::size_t>(i)].empty()) {
                weaponSlot = i;
                break;
            }
        }
    }
    SelectWeapon();
}

std::int32_t CPPlayer::FireModeOf(const std::string& name)
{
    // Names the table does not hold fire nothing; "shotgun" and "autoshotgun" share mode 12.
    static const struct {
        const char* name;
        std::int32_t mode;
    } kModes[] = {{"lgun", 0},          {"mgun", 0},          {"mgun2x", 0},       {"lgun2x", 1},
                  {"hmgun", 2},         {"hmgun2", 3},        {"hmgun3", 4},       {"ssrlauncher", 5},
                  {"ssrlauncher2", 6},  {"ssrlauncher3", 7},  {"rlauncher", 8},    {"firethrower", 9},
                  {"firethrower2", 10}, {"firethrower3", 11}, {"shotgun", 12},     {"autoshotgun", 12},
                  {"gauss", 13},        {"plasma", 14}};
    for (const auto& m : kModes)
        if (name == m.name) return m.mode;
    return kNoFireMode;
}

std::string CPPlayer::BaseNameOf(const std::string& name)
{
    // Upgrades share their base weapon's model child and flash names.
    if (name == "hmgun2" || name == "hmgun3") return "hmgun";
    if (name == "ssrlauncher2" || name == "ssrlauncher3") return "ssrlauncher";
    if (name == "firethrower2" || name == "firethrower3") return "firethrower";
    return name;
}

float CPPlayer::LobAngle(float h)
{
    // h is never negative here: at 0 the angle is pi/2, at about 29.5 it reaches pi/4, and beyond
    // that the asin argument is capped at 1, so it stays pi/4.
    return kPi / 2 - std::asin(std::min(1.0f, 9.8f * h / 289.0f)) / 2;
}

void CPPlayer::AimAhead()
{
    UpdateTransform();
    // The nose is local -y; a nose pointing straight up or down falls back to world -y.
    const Vector3 nose = plat::Vec3TransformNormal({0, -1, 0}, GetWorldMatrix());
    Vector3 level{nose.x, nose.y, 0};
    if (!NormalisedIfLong(level, level)) level = {0, -1, 0};
    const Vector3 position = WorldPosition(*this);
    // Ten units ahead at the car's height, with a flat lob of pi/4.
    aimPoint = {position.x + level.x * 10, position.y + level.y * 10, position.z};
    aimVector = level;
    lobAngle = kPi / 4;
    m_aimSet = true;
}

void CPPlayer::SelectWeapon()
{
    if (dead) return;
    // The old weapon is hidden before the slot is checked, so an invalid slot leaves none shown.
    if (currentWeapon) currentWeapon->SetVisible(false);
    CPGameData* data = GetGameData();
    if (weaponSlot < 0 || weaponSlot > 2 || !data) {
        weaponSlot = -1;
        currentWeapon = nullptr;
    } else {
        weaponName = data->currentCar.weapons[static_cast<std::size_t>(weaponSlot)];
        const std::string base = BaseNameOf(weaponName);
        // A model without the weapon's child leaves no weapon to aim or fire.
        currentWeapon = base.empty() ? CPPtr<CPGameObject>() : FindChild(base);
        if (currentWeapon) currentWeapon->SetVisible(true);

        const WeaponInfo* record = data->weapons.Find(weaponName);
        // A weapon missing from the catalogue gets a default record.
        weaponRecord = record ? *record : WeaponInfo{};

        const std::string flash = "flare_" + base;
        const char* const suffixes[4] = {"", "_01", "_02", "_03"};
        for (std::size_t i = 0; i < 4; ++i) {
            // Each flash is looked for under the weapon, then under the whole player, as
            // flare_<base> with suffixes _01 to _03.
            flashes[i] = currentWeapon ? currentWeapon->FindChild(flash + suffixes[i]) : nullptr;
            if (!flashes[i]) flashes[i] = base.empty() ? CPPtr<CPGameObject>() : FindChild(flash + suffixes[i]);
            if (flashes[i]) flashes[i]->SetVisible(false);
        }
        // Starting at 3 makes the first shot light flash 0.
        flashIndex = 3;
        flashLit = false;
        // An uncatalogued weapon has no numbers to fire with.
        fireMode = record ? FireModeOf(weaponName) : kNoFireMode;
    }
    if (!m_aimSet) AimAhead();
    const Vector3 point = aimPoint;
    // Re-aims the new weapon at the last point at once; if the trigger is held and the weapon
    // ready, this also fires.
    Fire(point, nullptr);
}

void CPPlayer::Fire(const Vector3& point, CPPtr<CPGameObject> object)
{
    if (dead) return;
    // A point a script got wrong would leave the aim and the mines NaN.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return;
    // The point is kept even when there is no weapon, so a later SelectWeapon aims at it.
    aimPoint = point;
    m_aimSet = true;
    // A weapon object that the scripts set without a slot only hears the point.
    if (!currentWeapon || weaponSlot < 0 || weaponSlot > 2) return;
    const float dt = g_frameTime;

    // Flame damage, one tick per 0.2 s to everything the flames touched.
    if (fireMode == kFlameMode) {
        // Counts down by frame time; each crossing of zero owes one damage tick.
        flameDamageTimer -= dt;
        // A frame of absurd length owes a bounded number of ticks, not a hang.
        if (!std::isfinite(flameDamageTimer) || flameDamageTimer < -10.0f) flameDamageTimer = -10.0f;
        if (flameDamageTimer <= 0) {
            // The targets are copied out of the set before damage is dealt; the set is cleared
            // only after the ticks.
            std::vector<CPPtr<CPGameObject>> hit(hitSet.begin(), hitSet.end());
            const Vector3 from = WorldPosition(*this);
            while (flameDamageTimer <= 0) {
                for (const CPPtr<CPGameObject>& target : hit) {
                    Vector3 at = target->GetPosition();
                    const Vector3 direction = at.Minus(from);
                    HitWithFlame(target, at, direction, weaponRecord.damage);
                }
                flameDamageTimer += 0.2f;
            }
        }
        // Cleared on every call in flame mode, so a tick damages only what the flames touched
        // since the previous call.
        hitSet.clear();
    }

    // Barrel spin.
    if (fire && fireMode >= 2 && fireMode <= 4) {
        // Modes 2 to 4 spin the barrel at 10.5 radians per second while the trigger is held.
        barrelAngle += dt * 10.5f;
        if (CPPtr<CPGameObject> barrel = currentWeapon->FindChild("stvol"))
            barrel->SetRotation(plat::QuaternionRotationAxis({0, 1, 0}, barrelAngle));
    }

    // Aim.
    UpdateTransform();
    const plat::Matrix& world = GetWorldMatrix();
    // The weapon's position taken through the player's world matrix.
    const Vector3 mount = plat::Vec3TransformCoord(currentWeapon->GetPosition(), world);
    const Vector3 forward = plat::Vec3TransformNormal({0, -1, 0}, world);
    Vector3 aim = point.Minus(mount);
    const bool rigidTarget = object && object->GetPhysicData() && object->GetPhysicData()->rigidBody;
    // Against a target with a rigid body, the aim height goes to the centre of its parts box.
    if (rigidTarget) aim.z = object->GetPartsBox().centre.z - mount.z;

    // Lob angle.
    const float h = std::sqrt(aim.x * aim.x + aim.y * aim.y);
    const float lob = LobAngle(h);

    // Turn; an aim straight up or down keeps the last angle.
    Vector3 u, level;
    // The angle between the flattened nose and the flattened aim, signed by their cross product:
    // an aim along the nose gives 0.
    if (NormalisedIfLong({aim.x, aim.y, 0}, u) && NormalisedIfLong({forward.x, forward.y, 0}, level)) {
        float angle = SafeAcos(level.x * u.x + level.y * u.y);
        if (u.x * level.y - u.y * level.x > 0) angle = -angle;
        m_turnAngle = angle;
    }
    // The lob mode also tilts the weapon back by the lob angle before turning it.
    plat::Quaternion turn =
        fireMode == kLobMode
            ? plat::QuaternionRotationMatrix(plat::MatrixRotationX(-lob) * plat::MatrixRotationZ(m_turnAngle))
            : plat::QuaternionRotationAxis({0, 0, 1}, m_turnAngle);
    currentWeapon->SetRotation(turn);
    currentWeapon->UpdateTransform();
    // Except against a rigid target the stored aim is flat.
    if (!rigidTarget) aim.z = 0;
    aimVector = aim;
    lobAngle = lob;

    // Drawn before the firing gate, so the beam follows the aim even when nothing fires.
    DrawLaser();

    // Gate.
    if (reloading || !fire || shotTimer >= 0) return;

    // Cost; a weapon without capacity or rate never fires.
    float& fraction = reloadFractions[static_cast<std::size_t>(weaponSlot)];
    // Kept to decide below whether the magazine needs refilling.
    const float before = fraction;
    const float capacity = static_cast<float>(weaponRecord.capacity) * bulletsFactor;
    const float rate = firerateFactor * weaponRecord.fireRate;
    // The part of the magazine one trigger pull uses: ammoPerShot 1 with capacity 50 costs 0.02.
    float cost = std::max(0.0f, static_cast<float>(weaponRecord.ammoPerShot) / capacity);
    // A weapon with no fire mode passes these checks with a finite cost but fires nothing and
    // spends nothing.
    if (fireMode == kNoFireMode) {
        if (!std::isfinite(cost)) cost = 0;
    } else if (!(capacity > 0) || !(rate > 0) || !std::isfinite(capacity) || !std::isfinite(cost)) {
        return;
    }
    // When the magazine holds less than one cost nothing fires, but the refill can still start
    // below.
    if (fraction >= cost) {
        // Muzzle flash.
        if (const CPPtr<CPGameObject>& lit = flashes[flashIndex & 3]) lit->SetVisible(false);
        // Cycles through 0..3, so the lit flash moves on with each shot.
        flashIndex = (flashIndex + 1) % 4;
        if (const CPPtr<CPGameObject>& lit = flashes[flashIndex]) lit->SetVisible(true);
        flashTimer = 0.1f;
        flashLit = true;
        const CPPtr<CPGameObject>& litFlash = flashes[flashIndex];
        const Vector3 M = WorldPosition(litFlash ? *litFlash : *currentWeapon);
        CPPtr<CPCar> car = GetCar();
        // Shots get this field's address, so they read the speed captured at the trigger pull.
        shotSpeed = car ? car->speed : 0.0f;
        Vector3 d;
        // Without a usable aim the nose is taken, and failing that world -y.
        if (!NormalisedIfLong(aimVector, d) && !NormalisedIfLong(forward, d)) d = {0, -1, 0};

        FireShots(M, d, forward);

        if (fireMode != kNoFireMode) {
            // Update counts shotTimer down, and the gate above waits for it to fall below zero: 1
            // / rate seconds.
            shotTimer = 1.0f / rate;
            fraction -= cost;
        }
    }
    // Tested with the fraction before the shot: from 0.03 with a cost of 0.02 the refill starts,
    // from 0.05 it does not; a magazine too empty to fire starts it too.
    if (before - cost < cost) reloading = true;
    SendToScript("gamemenu", "update_game_interface");
}

void CPPlayer::FireShots(const Vector3& M, const Vector3& d, const Vector3& forward)
{
    const CPPtr<CPGameObject> weapon = currentWeapon;
    const float damage = weaponRecord.damage;

    // One spread direction: a random angle up to c about the rotation R of
    // (0, 1, 0) onto a.
    auto spread = [](const Vector3& a, float c, const plat::Matrix& R) -> Vector3 {
        (void)a;
        // A tilt up to c about z, then a random turn about y, applied before R, so the shot lies
        // in a cone of half-angle up to c around the axis R gives.
        const float roll = Uniform() * c;
        const float yaw = Uniform() * 2 * kPi;
        return plat::Vec3TransformNormal({0, 1, 0}, plat::MatrixRotationYawPitchRoll(yaw, 0, roll) * R);
    };
    auto spreadBase = [](const Vector3& a) -> plat::Matrix {
        const plat::Vec3 axis = plat::Vec3Cross({0, 1, 0}, a);
        // Turns y onto a about their common perpendicular by acos of a.y.
        if (plat::Vec3Length(axis) > 1e-6f) return plat::MatrixRotationAxis(axis, SafeAcos(a.y));
        // a lies along y: none or a half turn keeps the aim.
        return a.y >= 0 ? plat::MatrixIdentity() : plat::MatrixRotationZ(kPi);
    };
    auto create = [&](const char* record, const Vector3& at, const Vector3& direction, float amount,
                      CPPtr<CPGameObject> owner) {
        // Every shot gets the address of shotSpeed as its speed.
        CreateShot(record, at, direction, amount, std::move(owner), &shotSpeed, false);
    };

    switch (fireMode) {
    case 0:
    case 1:
        // Light guns fire one tracer and throw one shell.
        create("trasser11", M, d, damage, weapon);
        EjectShell(weapon.Get());
        break;
    case 2:
    case 3:
    case 4: {
        static const char* const kRecords[3] = {"trasser12", "trasser14", "trasser15"};
        static const std::int32_t kCounts[3] = {2, 3, 3};
        const std::int32_t i = fireMode - 2;
        const plat::Matrix R = spreadBase(d);
        for (std::int32_t n = 0; n < kCounts[i]; ++n) {
            // Each tracer of the spread starts 1.5 units along its own direction from the muzzle.
            const Vector3 s = spread(d, 0.1f, R);
            create(kRecords[i], {M.x + 1.5f * s.x, M.y + 1.5f * s.y, M.z + 1.5f * s.z}, s, damage, weapon);
        }
        PlayOnce(weaponSounds[static_cast<std::size_t>(SoundHmgun1 + i)], true);
        break;
    }
    case 5:
        create("srocket1", M, d, -1, weapon);
        break;
    case 6:
    case 7: {
        const std::int32_t count = fireMode == 6 ? 2 : 3;
        for (std::int32_t n = 0; n < count; ++n) {
            // Offsets of -0.5 to 0.5 are added to the direction's x and y, which is not normalised
            // again.
            const float dy = Uniform() - 0.5f;
            const float dx = Uniform() - 0.5f;
            create(fireMode == 6 ? "srocket1_1" : "srocket1_2", M, {d.x + dx, d.y + dy, d.z}, -1, weapon);
        }
        PlayOnce(weaponSounds[fireMode == 6 ? SoundRocket2 : SoundRocket3], false);
        break;
    }
    case 8:
        // The third component carries the lob angle in place of the aim's height.
        create("rocket1", M, {d.x, d.y, lobAngle}, damage, weapon);
        break;
    case 9:
    case 10:
    case 11: {
        // The plasma charge hangs from the lit flash and starts at its origin.
        const CPPtr<CPGameObject> owner = flashes[flashIndex & 3] ? flashes[flashIndex & 3] : weapon;
        if (fireMode == 9) {
            create("plazma", {0, 0, 0}, {0, -1, 0}, damage, owner);
        } else {
            const char* record = fireMode == 10 ? "plazma_2" : "plazma_3";
            const float y = fireMode == 10 ? -1.0f : -1.1f;
            // Two charges leave 0.2 to either side in the owner's frame.
            create(record, {0, 0, 0}, {0.2f, y, 0}, damage, owner);
            create(record, {0, 0, 0}, {-0.2f, y, 0}, damage, owner);
        }
        PlayOnce(weaponSounds[static_cast<std::size_t>(SoundPlasma1 + fireMode - 9)], false);
        break;
    }
    case 12: {
        // The cone's centre dips with a z of -0.2.
        const Vector3 a{d.x, d.y, -0.2f};
        const plat::Matrix R = spreadBase(a);
        // The pellet count is ammoPerShot held to 0..100, and each pellet throws a shell.
        const std::int32_t pellets = std::clamp(weaponRecord.ammoPerShot, 0, kMaxPellets);
        for (std::int32_t n = 0; n < pellets; ++n) {
            const Vector3 s = spread(a, 0.4f, R);
            create("trasser13", M, s, damage, weapon);
            EjectShell(weapon.Get());
        }
        break;
    }
    case 13:
        create("gauss1", M, d, damage, weapon);
        break;
    case kFlameMode: {
        ParticleDesc desc;
        desc.batchName = "firethrower";
        desc.position = M;
        // Lives 0.8 to 1.1 s, and its direction is jittered by up to 0.1 radians about each axis.
        desc.lifetime = 0.8f + 0.3f * Uniform();
        const float roll = Uniform() * 0.2f - 0.1f;
        const float pitch = Uniform() * 0.2f - 0.1f;
        const float yaw = Uniform() * 0.2f - 0.1f;
        const Vector3 turned = plat::Vec3TransformNormal(d, plat::MatrixRotationYawPitchRoll(yaw, pitch, roll));
        // The car's speed is added along the nose, and subtracted when the throttle is not
        // forward: speed 10 with the throttle back takes 10 times the nose off the velocity.
        const float k = throttle > 0 ? 1.0f : -1.0f;
        CPLevel* level = GetLevel();
        const float v = level ? level->playerSpeed : 0.0f;
        desc.velocity = {turned.x * 25 + forward.x * k * v, turned.y * 25 + forward.y * k * v,
                         turned.z * 25 + forward.z * k * v};
        // Called for each step of the particle with this player, it gathers what the flames touch.
        desc.callback = &CPPlayer::FlameParticleStep;
        desc.callbackObject = CPPtr<CPManagedObject>(this);
        if (g_particlesManager) g_particlesManager->Spawn(desc);
        PlayOnce(weaponSounds[SoundFlame], false);
        break;
    }
    default:
        break;
    }
}

void CPPlayer::EjectShell(CPGameObject* weapon)
{
    if (!weapon || !g_particlesManager) return;
    ParticleDesc desc;
    desc.batchName = "gilze";
    desc.position = WorldPosition(*weapon);
    desc.lifetime = 1 + Uniform();
    // Thrown toward the weapon's local (-1, 0, 2), scaled by 4 to 5 and pulled down by 24.8 on z.
    const Vector3 out = plat::Vec3TransformNormal({-1, 0, 2}, weapon->GetWorldMatrix());
    desc.velocity = out.ScaledBy(4 + Uniform());
    desc.acceleration = {0, 0, -24.8f};
    desc.size = 0.2f;
    g_particlesManager->Spawn(desc);
}

void CPPlayer::FlameParticleStep(CPManagedObject* owner, Particle& particle)
{
    // A callback object that is not a player, or a missing level, does nothing.
    CPPlayer* player = dynamic_cast<CPPlayer*>(owner);
    CPLevel* level = GetLevel();
    if (!player || !level) return;

    CPLevel::ObjectList touched;
    // Objects within the particle's size of its position count as touched.
    level->CollectObjectsInSphere(particle.position, particle.size, touched, false, false, false);

    const Vector3 way = particle.position.Minus(particle.spawnPosition);
    RayQuery query;
    if (NormalisedIfLong(way, query.direction)) {
        query.origin = particle.spawnPosition;
        query.length = static_cast<float>(Vector3::Length(way));
        query.skip = CPPtr<CPGameObject>(player);
        // The ray runs from the spawn point to the particle, skipping the player; a hit records
        // the struck object and sets the particle's age to 1000, well past the lifetimes FireShots
        // gives.
        if (level->CrossRayEx(query, true)) {
            if (query.hitOwner) player->hitSet.insert(query.hitOwner);
            particle.age = 1000;
        }
    }
    // The player itself is never added.
    for (const CPPtr<CPGameObject>& object : touched)
        if (object && object.Get() != player) player->hitSet.insert(object);
}

bool CPPlayer::ApplyEquipment()
{
    // The audio manager's cache is preferred; the global cache is the fallback.
    CNSoundCache* cache = GetAudio() ? GetAudio()->GetSoundCache() : g_soundCache;
    for (std::size_t i = 0; i < WeaponSoundCount; ++i)
        weaponSounds[i] = cache ? cache->GetSound(kWeaponSoundFiles[i], false, false) : nullptr;

    deathReported = false;
    engineTemperature = 0;
    // Each call makes a new beam object and mesh.
    BuildLaser();

    // Every factor is reset before the equipment list is read, so removed items lose their effect.
    repairRate = 0;
    bulletsFactor = 1.0f;
    firerateFactor = 1.0f;
    regenerationFactor = 1.0f;
    income = 0;
    SetDamageFactor(1.0f);
    laserOn = false;

    CPGameData* data = GetGameData();
    if (!data) return true;
    const CarConfig& car = data->currentCar;

    // Items the catalogue does not list change nothing.
    for (const std::string& item : car.equipment) {
        const EquipmentInfo* record = data->FindEquipment(item);
        if (!record) continue;
        const float value = record->value;
        // When an item appears twice the last one's value stands.
        if (item == "repair")
            repairRate = value;
        else if (item == "bullets")
            bulletsFactor = value;
        else if (item == "firerate")
            firerateFactor = value;
        else if (item == "damage")
            SetDamageFactor(value);
        else if (item == "regeneration")
            regenerationFactor = value;
        else if (item == "analyzer")
            income = value;
        else if (item == "laser")
            laserOn = true;
    }
    if (laserOn && laserBeam) laserBeam->SetVisible(true);

    if (!car.mine.empty()) {
        // A catalogued mine fits the launcher with a tenth of a magazine.
        if (const MineInfo* record = data->FindMine(car.mine)) {
            mineName = car.mine;
            mineRecord = *record;
            minesFitted = true;
            mineFill = 0.1f;
        }
    }

    // Health is 100 unless catalogued armour gives its own value.
    health = 100.0f;
    maxHealth = 100.0f;
    if (!car.armour.empty()) {
        if (const ArmorInfo* record = data->FindArmor(car.armour)) {
            health = record->value;
            maxHealth = record->value;
        }
    }

    if (!car.bumper.empty()) {
        // "bamper1" shows the child "bumper1"; any other bumper shows "bumper_thorn".
        if (CPPtr<CPGameObject> bumper = FindChild(car.bumper == "bamper1" ? "bumper1" : "bumper_thorn"))
            bumper->SetVisible(true);
    }

    if (!car.engine.empty()) {
        if (const EngineInfo* record = data->FindEngine(car.engine)) engineRecord = *record;
    }

    // A count below one is refilled to three.
    if (data->currentCar.superWeaponCount < 1) data->currentCar.superWeaponCount = 3;
    return true;
}

void CPPlayer::BuildLaser()
{
    laserBeam = new CPGameObject("laser");
    laserMesh = new CPRenderObject(laserBeam.Get());
    // Four vertices all at the origin with the texture's corners; DrawLaser places them every
    // frame.
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& t : uv) {
        CPVertex v{};
        v.position = {0, 0, 0};
        v.diffuse = 0xffffffffu;
        v.tu = t[0];
        v.tv = t[1];
        laserMesh->GetLocalVertices().push_back(v);
    }
    laserMesh->GetIndices() = {0, 1, 2, 0, 2, 3};
    laserMesh->ResetWorldVertices();
    if (g_materialManager) laserMesh->SetMaterial(g_materialManager->GetMaterial(23, "trasser.fx", {"lazer.tga"}));
    // Hidden until ApplyEquipment finds a laser.
    laserBeam->SetDrawable(laserMesh, DrawableMesh);
    laserBeam->SetVisible(false);
}

void CPPlayer::DrawLaser()
{
    if (!laserOn || !laserBeam || !laserMesh) return;
    const CPPtr<CPGameObject>& flash = flashes[flashIndex & 3];
    // From the lit flash, or the weapon without one, 90 units along the flattened aim at muzzle
    // height.
    const Vector3 S = WorldPosition(flash ? *flash : *currentWeapon);
    Vector3 along;
    if (!NormalisedIfLong({aimVector.x, aimVector.y, 0}, along)) return;
    const Vector3 E{S.x + along.x * 90, S.y + along.y * 90, S.z};

    // Without a level camera, or with the eye on the beam's line, the
    // beam has no side to face and is not drawn.
    CPLevel* level = GetLevel();
    if (!level || !level->GetCamera() || !level->GetCamera()->GetPerspectiveCamera()) return;
    const Vector3 C = level->GetCamera()->GetPerspectiveCamera()->GetEye();
    Vector3 side;
    // The side is perpendicular to both the beam and the line to the eye, so the 0.1-wide strip
    // faces the camera.
    if (!NormalisedIfLong(plat::Vec3Cross(E.Minus(S), C.Minus(S)), side)) return;
    side = side.ScaledBy(0.05f);

    std::vector<CPVertex>& vertices = laserMesh->GetWorldVertices();
    // Rebuilt from the local vertices when the world copy is not four long, before four corners
    // are written into it.
    if (vertices.size() != 4) laserMesh->ResetWorldVertices();
    const Vector3 corners[4] = {S + side, E + side, E.Minus(side), S.Minus(side)};
    for (std::size_t i = 0; i < 4; ++i) vertices[i].position = corners[i];
    // Bounds are marked stale because the corners moved; the beam joins the render block each
    // frame it is drawn.
    laserBeam->SetBoundsValid(false);
    if (g_render) {
        if (CPPtr<CPRenderBlock> block = g_render->GetRenderBlock()) block->AddObject(laserBeam);
    }
}

bool CPPlayer::Damage(float amount)
{
    CPGameData* data = GetGameData();
    // Scaled by the game data's player coefficient, or by 1 without game data.
    const float damage = amount * (data ? data->playerDamageCoefficient : 1.0f);
    // A hit of no finite size would leave health NaN and the player immortal.
    if (!std::isfinite(damage)) return !deathReported || health > 0;

    // Scripts hear once per crossing of 20: health 25 hit for 10 goes to 15 and triggers it.
    if (health > 20 && health - damage <= 20) SendToScript("main", "say_critical");
    health -= damage;
    // Only health below 0 is death; it is set back to 0, reported to the scripts once, and the
    // call returns false.
    if (health < 0) {
        health = 0;
        SendToScript("gamemenu", "update_game_interface");
        if (!deathReported) {
            if (CPScriptManager* manager = GetScriptManager()) manager->SendCommandByCategory("main", "player_dead", "");
            deathReported = true;
        }
        return false;
    }
    SendToScript("gamemenu", "update_game_interface");
    return true;
}

void CPPlayer::Kill()
{
    // A wreck does not die twice.
    if (dead) return;
    StopEngineSound();
    dead = true;
    SetVisible(false);
    SetCollision(false);
    // DestroyBody parks the body and frees it a few physics updates later.
    if (m_physicData) m_physicData->DestroyBody();
    if (CPPhysics* physics = GetPhysics()) physics->RemoveObject(CPPtr<CPGameObject>(this));
    const Vector3 at{m_position.x, m_position.y, m_position.z + 1.5f};
    // The death effect rises from 1.5 above the wreck and has no owner.
    CreateShot("player_death", at, {0, 0, 10}, -1, nullptr, nullptr, false);
    SendToScript("level", "death");
}

void CPPlayer::PrevWeapon()
{
    StepWeapon(-1);
}

void CPPlayer::NextWeapon()
{
    StepWeapon(1);
}

void CPPlayer::StepWeapon(int step)
{
    const std::int32_t old = weaponSlot;
    CPGameData* data = GetGameData();
    // Without game data every slot counts as empty.
    const auto empty = [&](std::int32_t slot) {
        return !data || data->currentCar.weapons[static_cast<std::size_t>(slot)].empty();
    };
    if (empty(0) && empty(1) && empty(2)) {
        weaponSlot = -1;
    } else {
        // Steps wrap within three slots and skip empty ones: from slot 2 forward the next is 0, or
        // 1 when 0 is empty; from no slot the search starts at 2 going back or 0 going forward.
        std::int32_t slot = weaponSlot;
        if (slot < 0 || slot > 2)
            slot = step < 0 ? 2 : 0;
        else
            slot = (slot + step + 3) % 3;
        while (empty(slot)) slot = (slot + step + 3) % 3;
        weaponSlot = slot;
    }
    if (CNAudio* audio = GetAudio()) {
        // The "undo_weapon" sound plays when the step ends on the same slot.
        if (CPPtr<CNSound> sound = audio->GetSound(weaponSlot == old ? "undo_weapon" : "change_weapon")) {
            // A sound already playing is restarted from its beginning.
            if (sound->IsPlaying()) {
                sound->Stop();
                sound->Rewind();
            }
            sound->Play(0, 0);
        }
    }
    SelectWeapon();
}

// The weapons system's side of a shot.
void CPPlayer::CreateShot(const std::string& record, const Vector3& position, const Vector3& direction, float damage,
                          CPPtr<CPGameObject> owner, float* speed, bool homing)
{
    // Without a weapons system no shot is made.
    if (CPWeaponsSystem* weapons = GetWeaponsSystem())
        weapons->Create(record, &position, &direction, damage, std::move(owner), speed, homing);
}

void CPPlayer::HitWithFlame(const CPPtr<CPGameObject>& target, const Vector3& point, const Vector3& direction,
                            float damage)
{
    // Each flame tick also shows the target's damage.
    target->Damage(point, direction, damage, false, false, false);
    target->ShowDamage();
}

void CPPlayer::SetDamageFactor(float factor)
{
    // Written to a global, not to this player.
    g_damageFactor = factor;
}
