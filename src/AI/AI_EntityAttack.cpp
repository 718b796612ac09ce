// The enemy's attacks, made at the report frames of its attack animations:
// melee hits along a short ray toward the player, and shots of the weapons
// system by the kind's weapon word. The end of an attack chains the next.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AI/AI_Entity.h"
#include "AI/AI_Task.h"
#include "core/CPRandom.h"
#include "game/CPLevel.h"
#include "game/CPPhysicData.h"
#include "game/CPWeaponsSystem.h"
#include "platform/math/MathConstants.h"
#include "platform/math/Matrix.h"
#include "platform/physics/PhysicsBody.h"
#include "script/CPScriptManager.h"
#include "Sound/CNAudio.h"
#include "Sound/CNSound.h"

namespace {

using plat::kTwoPi;

void CreateShot(const char* record, const Vector3& at, const Vector3& direction)
{
    if (CPWeaponsSystem* weapons = GetWeaponsSystem()) weapons->Create(record, &at, &direction, -1, {}, nullptr, false);
}

// A direction within the angle spread of the aim: the tilt from it is
// uniform in angle, its side uniform around it.
Vector3 Scatter(const Vector3& aim, float spread)
{
    // The turn of (0, 1, 0) onto the aim. An aim along ±y gives no axis to
    // turn about; any axis across y serves for the half turn.
    Vector3 axis{aim.z, 0, -aim.x};
    if (axis.x == 0 && axis.z == 0) axis = {0, 0, 1};
    const float angle = std::acos(std::clamp(aim.y, -1.0f, 1.0f));
    const plat::Matrix turn = plat::MatrixRotationAxis(axis, angle);
    const float roll = PRand01() * spread;
    const float yaw = PRand01() * kTwoPi;
    const plat::Matrix scatter = plat::MatrixRotationYawPitchRoll(yaw, 0, roll);
    return plat::Vec3TransformNormal(plat::Vec3TransformNormal({0, 1, 0}, scatter), turn);
}

}  // namespace

void AI_Entity::OnAnimationStopped()
{
    const std::string& name = animation.name;
    if (name == "melee1" || name == "melee2") {
        const std::int32_t k = PRand() % std::max(meleeCount, 1) + 1;
        meleeName = k == 1 ? "melee1" : "melee2";
        const AI_AttackDesc& attack = k == 1 ? meleeAttack1 : meleeAttack2;
        PlayAnimation(meleeName, true, true, attack.firstReportFrame, attack.secondReportFrame);
        Think();
        soundStarted = false;
    } else if (name == "fire") {
        PlayAnimation("fire", true, true, fireAttack.firstReportFrame, fireAttack.secondReportFrame);
        Think();
        soundStarted = false;
    } else if (name == "death1" || name == "death2") {
        if (body) body->SetCollision(false);
        // The lying time counts from the end of the fall.
        stateTimer = 0;
        soundStarted = false;
    } else {
        soundStarted = false;
    }
}

void AI_Entity::OnAnimationReport(float)
{
    OnReport(true);
}

void AI_Entity::OnSecondAnimationReport(float)
{
    OnReport(false);
}

void AI_Entity::ReportDeath()
{
    if (deathReported || removalCounted) return;
    if (CPScriptManager* scripts = GetScriptManager()) {
        const Vector3& p = body ? body->GetPosition() : lastPosition;
        char where[160];
        std::snprintf(where, sizeof where, "%f,%f,%f", static_cast<double>(p.x), static_cast<double>(p.y),
                      static_cast<double>(p.z));
        scripts->SendCommandByCategory("level", "enemy_death", kind + "," + where);
    }
    deathReported = true;
}

void AI_Entity::OnReport(bool first)
{
    if (!vehicle || !body) return;
    const std::string& name = animation.name;
    if (name == "melee1")
        MeleeHit(meleeAttack1, first ? meleeAttack1.firstOffset : meleeAttack1.secondOffset, "hit1", first,
                 weaponWord == "explosion");
    else if (name == "melee2")
        MeleeHit(meleeAttack2, first ? meleeAttack2.firstOffset : meleeAttack2.secondOffset, "hit2", first, false);
    else if (name == "fire")
        Shoot(first ? fireAttack.firstOffset : fireAttack.secondOffset, first);
}

void AI_Entity::MeleeHit(const AI_AttackDesc& attack, const Vector3& offset, const char* soundName, bool first,
                         bool explodes)
{
    CPLevel* level = GetLevel();
    const CPPtr<CPPlayer> player = level ? level->GetPlayer() : CPPtr<CPPlayer>();
    if (!player) return;
    // Offsets are in the model's frame, whose forward is the base direction.
    const plat::Matrix m = plat::MatrixRotationZ(HeadingAngle(baseDirection, FlatHeading()));
    const Vector3 v = vehicle->GetPosition();
    Vector3 toPlayer = plat::Vec3Normalize(player->GetPosition().Minus(v));
    if (toPlayer.x == 0 && toPlayer.y == 0 && toPlayer.z == 0) toPlayer = FlatHeading();
    Vector3 flat = plat::Vec3Normalize({toPlayer.x, toPlayer.y, 0});
    if (flat.x == 0 && flat.y == 0) flat = FlatHeading();

    RayQuery ray;
    ray.skip = body;
    ray.origin = {v.x, v.y, 1.5f};
    ray.direction = flat;
    ray.length = static_cast<float>(Vector3::Length(offset));
    if (flat.x != 0 || flat.y != 0) level->CrossRayEx(ray, true);
    const bool landed = ray.hitOwner && ray.hitOwner.Get() == player.Get();
    const Vector3 hit = v + Vector3(plat::Vec3TransformNormal(offset, m));
    const Vector3 push = plat::Vec3TransformNormal(attack.pushDirection, m);

    if (explodes) {
        // It blows itself up, and the blast does the damage.
        CreateShot("mine_exp1", hit, toPlayer);
        EnterState(Death);
        ReportDeath();
        // Gone as surely as a killed one: its kind's count and loop sound
        // follow.
        if (!removalCounted) {
            removalCounted = true;
            if (AI_Task* task = AI_Task::Get()) task->OnEnemyRemoved(kind);
        }
        return;
    }
    if (!landed) return;

    if (CNAudio* audio = GetAudio())
        if (const CPPtr<CNSound> sound = audio->GetSound(sounds[soundName])) {
            if (sound->IsPlaying()) {
                sound->Stop();
                sound->Rewind();
            }
            sound->Play(0, 0);
        }
    if (const CPPtr<CPPhysicData> data = player->GetPhysicData(); data && data->rigidBody)
        data->rigidBody->ApplyImpulse(push.ScaledBy(3 * attack.pushStrength), hit);
    static_cast<CPGameObject&>(*player).Damage(hit, hit, attack.damage, false, false, false);
    CreateShot("sparks", hit, first ? Vector3{0, 0, 10} : Vector3{0, 0, 1});
}

void AI_Entity::Shoot(const Vector3& offset, bool first)
{
    CPLevel* level = GetLevel();
    const CPPtr<CPPlayer> player = level ? level->GetPlayer() : CPPtr<CPPlayer>();
    if (!player) return;
    // A burst begun on the screen holds its fire once the enemy is off it.
    if (!InView()) return;
    const plat::Matrix m = plat::MatrixRotationZ(HeadingAngle(baseDirection, FlatHeading()));
    const Vector3 muzzle = vehicle->GetPosition() + Vector3(plat::Vec3TransformNormal(offset, m));
    const Vector3& p = player->GetPosition();
    // The enemies aim 0.3 above the player's origin; a muzzle right there
    // fires along the heading.
    Vector3 aim = plat::Vec3Normalize(Vector3{p.x, p.y, p.z + 0.3f}.Minus(muzzle));
    if (aim.x == 0 && aim.y == 0 && aim.z == 0) aim = FlatHeading();
    if (aim.x == 0 && aim.y == 0 && aim.z == 0) return;

    const auto along = [&](const char* record) { CreateShot(record, muzzle, aim); };
    const auto spread = [&](const char* record, float angle) { CreateShot(record, muzzle, Scatter(aim, angle)); };
    const auto specialRocket = [&](std::int32_t threshold, const char* ordinary) {
        ++shotCount;
        if (shotCount >= threshold && PRand() % 2 == 0) {
            along("srocket2");
            shotCount = 0;
            return;
        }
        spread(ordinary, 0.1f);
        spread(ordinary, 0.1f);
    };

    const std::string& w = weaponWord;
    if (w == "hmgun") {
        spread("trasser22", 0.1f);
    } else if (w == "hmgun2") {
        spread("trasser23_1", 0.1f);
        spread("trasser23_1", 0.1f);
    } else if (w == "rocket") {
        specialRocket(10, "trasser23_2");
    } else if (w == "rocket1") {
        specialRocket(10, "trasser23_3");
    } else if (w == "rocket1_1") {
        specialRocket(3, "trasser23_1");
    } else if (w == "rocket2") {
        along("srocket2");
    } else if (w == "plasma") {
        along("plazma_shot2");
    } else if (w == "plasma2") {
        along("plazma_shot3");
    } else if (w == "plasma3") {
        if (first) along("plazma_shot4");
    } else if (w == "mgun" || w == "lgun") {
        along("trasser21");
    } else if (w == "shotgun") {
        for (int i = 0; i < 8; ++i) spread("trasser23", 0.4f);
    }
}
