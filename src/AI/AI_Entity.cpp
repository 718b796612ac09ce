#include "AI/AI_Entity.h"

#include <algorithm>
#include <cstdlib>

#include "core/CPLog.h"
#include "game/CPGameData.h"
#include "game/CPGameObject.h"
#include "game/CPLevel.h"
#include "game/CPPhysicData.h"
#include "game/CPPhysics.h"
#include "platform/math/Matrix.h"
#include "scene/CPParticleSystem.h"

namespace {

// The largest of the three half sizes of the object's box of part boxes.
float LargestHalfSize(CPGameObject& object)
{
    const plat::Vec3& h = object.GetPartsBox().halfSize;
    return std::max({h.x, h.y, h.z});
}

}  // namespace

AI_Entity::AI_Entity(const std::string& kind, const Vector3& position, const Vector3& direction)
    : baseDirection{direction.x, direction.y, 0}, lastPosition(position), kind(kind)
{
    const double length = Vector3::Length(baseDirection);
    if (length > 0) baseDirection = baseDirection.DividedBy(static_cast<float>(length));
    // Enemies of one wave plan their paths on different frames.
    pathReplanCounter = std::rand() % 5;
}

AI_Entity::~AI_Entity()
{
    // The body may outlive its entity in other hands: it must not keep
    // pointing here.
    if (body && body->GetAIEntity() == this) body->SetAIEntity(nullptr);
    smoke = nullptr;
    body = nullptr;
    vehicle = nullptr;
}

void AI_Entity::Update(float)
{
    // Thinking, steering, attacks and death are not built yet: an enemy
    // stands where it was placed.
}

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

    vehicle = new SimpleVehicle();
    vehicle->Reset();
    vehicle->SetSpeed(0);
    vehicle->SetMaxSpeed(maxSpeed);
    vehicle->SetMaxForce(maxSpeed);
    vehicle->SetPosition(lastPosition.x, lastPosition.y, lastPosition.z);
    vehicle->SetForward(baseDirection.x, baseDirection.y, baseDirection.z);

    type.animationSounds.ForEach([this](const std::string& key, const std::string& value) { sounds[key] = value; });
}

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
    if (CloneRefusal()) return {};
    CPPhysics* physics = GetPhysics();

    CPPtr<AI_Entity> e = new AI_Entity(kind, lastPosition, baseDirection);
    const CPGameData* data = GetGameData();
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

    CPPtr<CPGameObject> copy = new CPGameObject(kind);
    copy->CopyFrom(body);
    copy->SetPosition({x, y, e->groundHeight});
    copy->UpdateTransform();

    physics->AddObject(copy);
    physics->AddBody(copy, true);

    // Ray tests find an enemy in a volume four times as tall as its model's
    // boxes; its physics body keeps its own shapes.
    CPAabb& parts = copy->GetPartsBox();
    parts.halfSize.z *= 4;
    parts.minimum = parts.centre - parts.halfSize;
    parts.maximum = parts.centre + parts.halfSize;
    for (CPObb& box : copy->GetPartBoxes()) {
        box.halfSize.z *= 4;
        box.Update();
    }

    GetLevel()->AddObject(copy);
    e->AttachGameObject(copy);
    sounds.ForEach([&](const std::string& key, const std::string& value) { e->sounds[key] = value; });
    return e;
}

void AI_Entity::AttachGameObject(CPPtr<CPGameObject> object)
{
    if (body && body != object && body->GetAIEntity() == this) body->SetAIEntity(nullptr);
    body = object;
    if (!body) return;
    body->SetAIEntity(this);

    if (CPPtr<CPPhysicData> data = body->GetPhysicData()) {
        data->addController = true;
        if (data->rigidBody) std::fill(std::begin(data->storedAngularMomentum), std::end(data->storedAngularMomentum), 0.0f);
        data->InitRigidBody();
    }
    if (vehicle) vehicle->SetRadius(LargestHalfSize(*body));
    smoke = new CPParticleSystem(body.Get(), "smoke");
}

void AI_Entity::DumpInfo() const
{
    const Vector3 at = body ? Vector3(body->GetPosition()) : lastPosition;
    GetLog()->Write(kLogVerbose, "AI entity %s at (%.2f, %.2f, %.2f), health %.1f of %.1f\n", kind.c_str(),
                    static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
                    static_cast<double>(health), static_cast<double>(maxHealth));
}
