// How an enemy is made from its kind's prototype and bound to its body, and
// how it is hurt, dies and pays.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "AI/AI_Entity.h"
#include "AI/AI_Task.h"
#include "core/CPRandom.h"
#include "core/TruncToInt.h"
#include "game/CPGameData.h"
#include "game/CPLevel.h"
#include "game/CPPhysicData.h"
#include "game/CPPhysics.h"
#include "game/CPWeaponsSystem.h"
#include "platform/math/MathConstants.h"
#include "platform/math/Matrix.h"
#include "scene/CPParticleSystem.h"
#include "script/CPScriptManager.h"

namespace {

using plat::kTwoPi;

// The largest of the three half sizes of the object's box of part boxes.
float LargestHalfSize(CPGameObject& object)
{
    // The parts box encloses the object's part boxes; this value becomes the vehicle's radius in
    // AttachGameObject.
    const plat::Vec3& h = object.GetPartsBox().halfSize;
    return std::max({h.x, h.y, h.z});
}

}  // namespace

// Copies every tuning field from the kind's description, and sets health and maxHealth from the
// same value so a prototype starts whole. It then builds a vehicle at the entity's last position
// and base direction. Sounds are merged by key, and a key already present is overwritten.
void AI_Entity::ApplyType(const AI_TypeDesc& type)
{
    health = type.health;
    maxHealth = type.health;
    sightRange = type.sightRange;
    fireRange = type.fireRange;
    minDistance = type.minDistance;
    canFire = type.canFire;
    melee = type.melee;
    weaponWord = type.weaponWord;
    meleeCount = type.meleeCount;
    groundHeight = type.groundHeight;
    maxSpeed = type.maxSpeed;
    rightingStrength = type.rightingStrength;
    splashWord = type.splashWord;
    reward = type.reward;
    animationSpeed = type.animationSpeed;
    meleeAttack1 = type.meleeAttack1;
    meleeAttack2 = type.meleeAttack2;
    fireAttack = type.fireAttack;

    // The vehicle starts at rest, and its max force equals maxSpeed, so steering force and top
    // speed scale together.
    vehicle = new SimpleVehicle();
    vehicle->Reset();
    vehicle->SetSpeed(0);
    vehicle->SetMaxSpeed(maxSpeed);
    vehicle->SetMaxForce(maxSpeed);
    vehicle->SetPosition(lastPosition.x, lastPosition.y, lastPosition.z);
    vehicle->SetForward(baseDirection.x, baseDirection.y, baseDirection.z);

    type.animationSounds.ForEach([this](const std::string& key, const std::string& value) { sounds[key] = value; });
}

// Returns text naming the first missing precondition of Clone, checked as body, physics data,
// level, physics world. Null means Clone may go ahead; AddEnemy logs the text.
const char* AI_Entity::CloneRefusal() const
{
    if (!body) return "its model is not loaded";
    if (!body->GetPhysicData()) return "its model has no physics body";
    if (!GetLevel()) return "no level is loaded";
    const CPPhysics* physics = GetPhysics();
    if (!physics || !physics->GetSimulator()) return "the level has no physics world (stopped?)";
    return nullptr;
}

CPPtr<AI_Entity> AI_Entity::Clone(float x, float y)
{
    // Callers must check for the empty pointer returned on refusal.
    if (CloneRefusal()) return {};
    CPPhysics* physics = GetPhysics();

    CPPtr<AI_Entity> e = new AI_Entity(kind, lastPosition, baseDirection);
    const CPGameData* data = GetGameData();
    // Example: a prototype with health 40 and coefficient 1.5 gives a clone with 60, which is also
    // its maxHealth. Without game data the factor is 1.
    e->health = health * (data ? data->enemyHealthCoefficient : 1.0f);
    e->maxHealth = e->health;
    e->sightRange = sightRange;
    e->fireRange = fireRange;
    e->minDistance = minDistance;
    e->canFire = canFire;
    e->melee = melee;
    e->weaponWord = weaponWord;
    e->meleeCount = meleeCount;
    e->groundHeight = groundHeight;
    e->maxSpeed = maxSpeed;
    e->fireAttack = fireAttack;
    e->rightingStrength = rightingStrength;
    e->meleeAttack1 = meleeAttack1;
    e->meleeAttack2 = meleeAttack2;
    e->splashWord = splashWord;
    e->reward = reward;
    e->animationSpeed = animationSpeed;

    e->vehicle = new SimpleVehicle();
    e->vehicle->SetSpeed(0);
    e->vehicle->SetMaxSpeed(e->maxSpeed);
    e->vehicle->SetMaxForce(e->maxSpeed);
    e->vehicle->SetPosition(lastPosition.x, lastPosition.y, lastPosition.z);
    e->vehicle->SetForward(baseDirection.x, baseDirection.y, baseDirection.z);

    // The copy is placed at x, y at the kind's ground height, and its transform is rebuilt before
    // it enters the physics.
    CPPtr<CPGameObject> copy = new CPGameObject(kind);
    copy->CopyFrom(body);
    copy->SetPosition({x, y, e->groundHeight});
    copy->SetBoundsValid(false);
    copy->UpdateTransform();

    physics->AddObject(copy);
    physics->AddBody(copy, true);

    // Ray tests find an enemy in a volume four times as tall as its model's
    // boxes; its physics body keeps its own shapes.
    CPAabb& parts = copy->GetPartsBox();
    // Example: a half height of 0.5 becomes 2, and minimum and maximum are recomputed from the
    // centre, so the box stays centred.
    parts.halfSize.z *= 4;
    parts.minimum = parts.centre - parts.halfSize;
    parts.maximum = parts.centre + parts.halfSize;
    for (CPObb& box : copy->GetPartBoxes()) {
        box.halfSize.z *= 4;
        box.Update();
    }

    GetLevel()->AddObject(copy);
    // Binding happens after physics registration, so AttachGameObject can initialise the rigid
    // body of a body already in the world.
    e->AttachGameObject(copy);
    sounds.ForEach([&](const std::string& key, const std::string& value) { e->sounds[key] = value; });
    return e;
}

void AI_Entity::AttachGameObject(CPPtr<CPGameObject> object)
{
    // The back pointer is cleared only while it still names this entity, so an old body taken over
    // by another entity keeps that owner.
    if (body && body != object && body->GetAIEntity() == this) body->SetAIEntity(nullptr);
    body = object;
    if (!body) return;
    body->SetAIEntity(this);

    // A body with physics data is marked for a controller and gets any stored angular momentum
    // zeroed before its rigid body is reinitialised.
    if (CPPtr<CPPhysicData> data = body->GetPhysicData()) {
        data->addController = true;
        if (data->rigidBody) std::fill(std::begin(data->storedAngularMomentum), std::end(data->storedAngularMomentum), 0.0f);
        data->InitRigidBody();
    }
    if (vehicle) vehicle->SetRadius(LargestHalfSize(*body));
    smoke = new CPParticleSystem(body.Get(), "smoke");
}

void AI_Entity::OnDamage(const Vector3& point, const Vector3& direction, float damage, bool noSplash, bool oilOnly,
                         bool weakOnly)
{
    if (dead) return;
    // With oilOnly false the damage is subtracted again below. Example: health 4 hit for 3 ends at
    // -2.
    if (weakOnly) {
        // Only a weakened enemy feels it, and then twice.
        if (health > 5.0f) return;
        health -= damage;
    }
    const CPPtr<CPPhysicData> data = body ? body->GetPhysicData() : CPPtr<CPPhysicData>();
    if (data) data->applyStoredMotion = false;

    CPWeaponsSystem* weapons = GetWeaponsSystem();
    // The splash record is created at the hit point with a velocity opposite the hit scaled by
    // damage. Example: direction (1,0,0) and damage 3 give (-3,0,0).
    const auto splash = [&] {
        if (noSplash || !weapons) return;
        const Vector3 away = direction.Negated().ScaledBy(damage);
        weapons->Create(splashWord, &point, &away, -1, {}, nullptr, false);
    };
    // An oil-only hit hurts only kinds whose splash word is "oil1"; any other kind takes nothing,
    // but still falls through to the death check if its health is already 0 or less.
    if (oilOnly) {
        if (splashWord == "oil1") {
            health -= damage;
            splash();
        }
    } else {
        health -= damage;
        splash();
    }
    if (health > 0) return;

    // A repeated lethal call finds deathHandled set and skips the count, payout, gibs and report,
    // but still re-enters Death below.
    if (!deathHandled) {
        // One that blew itself up was counted out already.
        if (!removalCounted)
            if (AI_Task* task = AI_Task::Get()) task->OnEnemyRemoved(kind);
        if (CPGameData* game = GetGameData()) {
            // The new money total is sent to the "gamemenu" script as text formatted with %f.
            game->money += static_cast<float>(reward);
            if (CPScriptManager* scripts = GetScriptManager()) {
                char money[512];
                std::snprintf(money, sizeof money, "%f", static_cast<double>(game->money));
                scripts->SendCommandByName("gamemenu", "change_money", money);
            }
            // The sum is taken in 64 bits, so the addition itself cannot overflow before it is
            // narrowed back to int.
            const std::int64_t score = static_cast<std::int64_t>(game->score) + reward;
            game->score = SaturateToInt(score);
        }
        // Gibs appear only for kinds with gibOnDeath set that splash "blood1". PRand() % 5 + 5
        // gives 5 to 9 pieces when PRand is non-negative, each launched from the body position
        // raised by groundHeight.
        if (gibOnDeath && splashWord == "blood1" && body) {
            body->SetVisible(false);
            const Vector3 origin = body->GetPosition() + Vector3{0, 0, groundHeight};
            const int pieces = PRand() % 5 + 5;
            Vector3 v{0, 0, 1};
            for (int i = 0; i < pieces; ++i) {
                const float roll = PRand01() * kTwoPi;
                const float pitch = PRand01() * kTwoPi;
                const float yaw = PRand01() * kTwoPi;
                // Each piece flies on from the turn of the one before.
                v = plat::Vec3TransformNormal(v, plat::MatrixRotationYawPitchRoll(yaw, pitch, roll));
                const char* record = PRand() % 2 == 1 ? "gib1" : "gib2";
                if (weapons) weapons->Create(record, &origin, &v, -1, {}, nullptr, false);
            }
        }
        ReportDeath();
    }
    // Setting the flag after the block makes later lethal calls skip the payout. Death and
    // collision id 4 are applied on every lethal call.
    deathHandled = true;
    EnterState(Death);
    if (data) data->SetCollisionId(4);
}
