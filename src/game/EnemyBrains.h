#pragma once
#include "AI/Vector3.h"

class AI_Entity;

// What the game objects and the level below the AI need of the enemy
// brains: whether a brain an object points to is still alive, its
// animation events and its hits. The AI task installs it when the program
// makes it (CPGameObject::SetEnemyBrains); without it no object reaches a
// brain, and the level counts no enemies.
class EnemyBrains {
public:
    virtual ~EnemyBrains() = default;

    // Whether the AI still runs the entity: an object may keep the pointer
    // of one that has gone.
    virtual bool HasEntity(const AI_Entity* entity) const = 0;
    // Set once the enemy lies dead: it takes no hits and is no target.
    virtual bool IgnoresHits(const AI_Entity& entity) const = 0;
    // A live enemy of the walker kinds, which blasts do not push.
    virtual bool IsWalker(const AI_Entity* entity) const = 0;

    // The body's animated drawable ended its animation, or reached its
    // first or second report frame.
    virtual void OnAnimationStopped(AI_Entity& entity) = 0;
    virtual void OnAnimationReport(AI_Entity& entity, float value) = 0;
    virtual void OnSecondAnimationReport(AI_Entity& entity, float value) = 0;

    // A hit, the damage factor already applied.
    virtual void OnDamage(AI_Entity& entity, const Vector3& point, const Vector3& direction, float damage,
                          bool noSplash, bool oilOnly, bool weakOnly) = 0;
    virtual void SetGibOnDeath(AI_Entity& entity, bool on) = 0;
};
