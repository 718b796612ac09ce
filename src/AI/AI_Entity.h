#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "AI/AI_AttackDesc.h"
#include "AI/AI_TypeDesc.h"
#include "AI/SimpleVehicle.h"
#include "AI/Vector3.h"
#include "core/CPManagedObject.h"
#include "core/CPPtr.h"
#include "core/CPStringMap.h"
#include "game/CPGameObject.h"

class CPParticleSystem;

// One cell of a path on the AI grid.
struct AI_PathStep {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// One enemy: its kind's values, the steering vehicle that plans its motion,
// the game object that stands for it in the level, and its path on the
// grid. The AI task keeps one prototype per kind, without a body until a
// mission needs the kind; live enemies are clones of it.
//
// An entity does not think or move yet: Update leaves it as it is.
class AI_Entity : public CPManagedObject {
public:
    AI_Entity(const std::string& kind, const Vector3& position, const Vector3& baseDirection);
    ~AI_Entity() override;

    std::uint32_t GetObjectSize() override { return sizeof(AI_Entity); }
    std::string GetTypeName() override { return "AI_Entity"; }

    // The per-frame tick, with the frame time.
    void Update(float dt);
    // One verbose log line on the enemy: kind, place and health.
    void DumpInfo() const;
    // A fresh prototype takes its kind's values and a vehicle of its own.
    void ApplyType(const AI_TypeDesc& type);
    // Why this prototype cannot be cloned into the level now; null when it can.
    const char* CloneRefusal() const;
    // A live enemy of this prototype's kind at (x, y): its own vehicle, a copy
    // of the body in the level and the physics. Empty when CloneRefusal says
    // why not.
    CPPtr<AI_Entity> Clone(float x, float y);
    // Binds the entity and the object to each other.
    void AttachGameObject(CPPtr<CPGameObject> object);
    CPPtr<CPGameObject> GetGameObject() const { return body; }

    CPPtr<SimpleVehicle> vehicle;
    CPPtr<CPGameObject> body;
    // The kind's base direction, flat and of length 1 (or 0).
    Vector3 baseDirection;
    Vector3 lastPosition;
    CPPtr<CPParticleSystem> smoke;
    float health = 0;
    float maxHealth = 0;
    float sightRange = 0;
    float fireRange = 0;
    float minDistance = 0;
    bool canFire = false;
    bool melee = false;
    std::string weaponWord;
    std::int32_t meleeCount = 1;
    float groundHeight = 0;
    float maxSpeed = 0;
    float rightingStrength = 0;
    std::string splashWord;
    AI_AttackDesc meleeAttack1;
    AI_AttackDesc meleeAttack2;
    AI_AttackDesc fireAttack;
    // The registry deletes the entity at its next pass.
    bool removeMe = false;
    std::string kind;
    // Event name -> sound name.
    CPStringMap<std::string> sounds{100};
    // Set once the AI task has been told that the enemy left: by its death,
    // or by its leaving without one.
    bool deathHandled = false;
    bool removalCounted = false;
    std::int32_t reward = 0;
    float animationSpeed = 1.0f;

    // Path following on the AI grid (AI_Task::FindPath).
    std::int32_t pathReplanCounter = 0;
    std::int32_t pathLength = 0;
    // 1-based number of the current waypoint; 0 before the first.
    std::int32_t pathIndex = 0;
    // From the first step after the start to the target, pathLength cells.
    std::vector<AI_PathStep> path;
    // 1 following a path, 2 the last search found none, 0 done or never searched.
    std::int32_t pathState = 0;
    // The steering target in grid coordinates.
    float pathTargetX = 0;
    float pathTargetY = 0;
};
