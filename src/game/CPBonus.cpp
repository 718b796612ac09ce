/*
 * A pickup built on the weapon object. Init reads its model, records, lifetime and kind from the
 * parameters, and Launch places it and makes its appear record. While it is active, each Update
 * either ends it after its lifetime or collects it when the player comes near and MayCollect
 * agrees. After collection, a time bonus keeps updating through SlowMotion until the time scale is
 * back to 1; every other kind applies its effect on the next update and returns false. Retire
 * restores the time scale and sound rate for a collected time bonus.
 */
#include "game/CPBonus.h"

#include <algorithm>
#include <cmath>

#include "core/CPGlobalTimer.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPlayer.h"
#include "game/CPWeaponsSystem.h"
#include "scene/CPModelLoader.h"
#include "script/CPScriptManager.h"
#include "Sound/CNSound.h"

namespace {

// The fill one mine takes, as the launcher counts it; 0 without a launcher
// that can hold one.
float MineShare(const CPPlayer& player)
{
    // A capacity of 0 makes the share infinite or NaN, which the check below turns into 0.
    // Example: capacity 20, bulletsFactor 1 and ammoPerMine 2 give 0.1.
    const float capacity = static_cast<float>(player.mineRecord.capacity) * player.bulletsFactor;
    const float share = static_cast<float>(player.mineRecord.ammoPerMine) / capacity;
    return capacity > 0 && std::isfinite(share) && share > 0 ? share : 0.0f;
}

const char* TextKey(CPBonus::Kind kind)
{
    // Only these four kinds show a text when collected; laser and unknown kinds show none.
    switch (kind) {
    case CPBonus::KindTime:
        return "td";
    case CPBonus::KindMoney:
        return "gp";
    case CPBonus::KindArmor:
        return "ar";
    case CPBonus::KindSuper:
        return "na";
    default:
        return nullptr;
    }
}

}  // namespace

CPBonus::Kind CPBonus::KindOf(const std::string& word)
{
    if (word == "time") return KindTime;
    if (word == "money") return KindMoney;
    if (word == "armor") return KindArmor;
    if (word == "super") return KindSuper;
    if (word == "laser_u") return KindLaser;
    return KindNone;
}

bool CPBonus::Init(const std::vector<std::string>& parameters)
{
    // The model's contents are copied in only when it loads; the other parameters are read either
    // way.
    if (CPPtr<CPGameObject> model = LoadModelAnyway(Param(parameters, 0) + ".rdf", 20)) CopyFrom(model);
    appearRecord = Param(parameters, 1);
    expireRecord = Param(parameters, 2);
    pickupRecord = Param(parameters, 3);
    lifetime = ParamFloat(parameters, 4);
    kindWord = Param(parameters, 5);
    kind = KindOf(kindWord);
    return CPWeaponObject::Init(parameters);
}

CPPtr<CPWeaponObject> CPBonus::Clone()
{
    // The copy also takes the running state (timer, active, phase, scale), so it continues where
    // this one is.
    CPPtr<CPBonus> copy = new CPBonus(GetName());
    CopyPrototypeFields(copy);
    copy->CopyFrom(this);
    copy->appearRecord = appearRecord;
    copy->expireRecord = expireRecord;
    copy->pickupRecord = pickupRecord;
    copy->lifetime = lifetime;
    copy->timer = timer;
    copy->active = active;
    copy->phase = phase;
    copy->scale = scale;
    copy->kind = kind;
    copy->kindWord = kindWord;
    return copy;
}

void CPBonus::CreateHere(const std::string& record, const Vector3& direction)
{
    const Vector3 at = m_position;
    if (CPWeaponsSystem* weapons = GetWeaponsSystem()) weapons->Create(record, &at, &direction, -1, {}, nullptr, false);
}

void CPBonus::Launch(const Vector3* position, const Vector3* direction, float newDamageOverride,
                     CPPtr<CPGameObject> owner, const float* speedReference, bool homing)
{
    (void)owner;
    (void)speedReference;
    (void)homing;
    // Launching resets the collection state, so a reused object starts uncollected with a fresh
    // timer. The owner, speed reference and homing are dropped, and the base class gets an empty
    // owner.
    phase = 0;
    scale = 1.0f;
    active = true;
    CPWeaponObject::Launch(position, direction, newDamageOverride, {}, nullptr, false);
    if (position) SetPosition(*position);
    UpdateTransform();
    SetVisible(true);
    timer = 0;
    CreateHere(appearRecord, {0, 0, 1});
}

bool CPBonus::MayCollect(Kind kind, const CPPlayer& player)
{
    switch (kind) {
    case KindTime:
        // A time bonus is refused while the time scale is anything but 1, as during another slow
        // motion.
        return g_timeScale == 1.0f;
    case KindMoney:
        // Only while there is a launcher with room for more mines.
        return player.minesFitted && MineShare(player) > 0 && player.mineFill < 1.0f;
    case KindArmor:
        // Armour is refused only at exactly full health.
        return player.health != player.maxHealth;
    case KindSuper:
        return true;
    case KindLaser: {
        const CPGameData* data = GetGameData();
        return data && data->CanUpgradeCurrentWeapon(player.weaponSlot);
    }
    default:
        return false;
    }
}

void CPBonus::ApplyEffect(CPPlayer& player)
{
    CPGameData* data = GetGameData();
    switch (kind) {
    case KindMoney:
        // Gives ten mines' worth, capped at full: with a share of 0.1, a fill of 0.5 becomes 1,
        // not 1.5.
        player.mineFill = std::min(1.0f, player.mineFill + 10 * MineShare(player));
        break;
    case KindArmor:
        player.health = std::min(player.health + 100, player.maxHealth);
        SendToMenu("update_game_interface", "");
        break;
    case KindSuper:
        // The count stops at 99.
        if (data && data->currentCar.superWeaponCount < 99) ++data->currentCar.superWeaponCount;
        SendToMenu("update_game_interface", "");
        break;
    case KindLaser:
        if (data) data->UpgradeWeapon(player.weaponSlot);
        break;
    default:
        break;
    }
}

bool CPBonus::SlowMotion()
{
    // The frame time is already slowed: in real seconds the step is longer.
    const float step = g_frameTime / scale;
    timer += step;
    if (phase == 0) {
        // The scale falls 0.25 per real second, so from 1 it reaches 0.5 after about 2 seconds.
        // The timer bound of 2 ends this phase too. It then holds until second 8 and climbs back
        // by second 10.
        scale -= 0.25f * step;
        if (scale < SlowScale || timer >= 2) {
            scale = SlowScale;
            phase = 1;
        }
    } else if (phase == 1) {
        if (timer >= 8) phase = 2;
    } else {
        scale += 0.25f * step;
        // The timer bound ends the slow motion even if the scale has not reached 1.
        if (scale > 1 || timer >= 10) {
            scale = 1;
            g_timeScale = 1;
            CNSound::SetPlaybackRate(1);
            return false;
        }
    }
    g_timeScale = scale;
    CNSound::SetPlaybackRate(scale);
    return true;
}

bool CPBonus::Update()
{
    CPLevel* level = GetLevel();
    CPPlayer* player = level ? level->player.Get() : nullptr;

    if (active) {
        // The lifetime counts frame time from launch.
        timer += g_frameTime;
        if (timer >= lifetime) {
            CreateHere(expireRecord, {0, 0, 1});
            return false;
        }
        if (!player) return true;
        const Vector3& p = player->GetPosition();
        // Height does not count. Example: dx 3 and dy 2 give 13, below 16, so the player is in
        // reach.
        const float dx = p.x - m_position.x, dy = p.y - m_position.y;
        if (dx * dx + dy * dy < PickupRadius * PickupRadius && MayCollect(kind, *player)) {
            CreateHere(pickupRecord, {0, 0, 5});
            // From here the bonus is inactive, and the next update gives the effect. The timer
            // restarts at 0 for the slow motion.
            active = false;
            SetVisible(false);
            timer = 0;
            if (const char* key = TextKey(kind)) {
                CPGameData* data = GetGameData();
                SendToMenu("mission_text2", data ? data->GetText(key) : std::string());
            }
        }
        return true;
    }

    // A time bonus stays alive while its slow motion runs. Every other kind gives its effect once
    // and returns false. Without a player, the effect is lost.
    if (kind == KindTime) return SlowMotion();
    if (player) ApplyEffect(*player);
    return false;
}

void CPBonus::Retire()
{
    // Only a collected time bonus changes the time scale. After its slow motion ends on its own,
    // both values are already 1.
    if (active || kind != KindTime) return;
    g_timeScale = 1;
    CNSound::SetPlaybackRate(1);
}

void CPBonus::ListCreatedRecords(std::vector<std::string>& records) const
{
    // Appends the appear, expire and pickup records, in that order.
    records.insert(records.end(), {appearRecord, expireRecord, pickupRecord});
}
