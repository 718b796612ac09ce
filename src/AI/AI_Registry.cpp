/*
 * Keeps the live enemies and their vehicles in two parallel lists, and one registry is reachable
 * through a static pointer that the newest constructor sets and its destructor clears. Add appends
 * an entity and its vehicle. UpdateAll runs once per frame: it drops entities flagged removeMe
 * from both lists and from the level, and updates the rest. Clear runs at level stop: it tears
 * down each enemy's physics and level presence, and tells the task about enemies not yet counted
 * out.
 */
#include "AI/AI_Registry.h"

#include <algorithm>

#include "AI/AI_Entity.h"
#include "AI/AI_Task.h"
#include "core/CPGlobalTimer.h"
#include "game/CPGameObject.h"
#include "game/CPLevel.h"
#include "game/CPPhysicData.h"
#include "game/CPPhysics.h"

AI_Registry* AI_Registry::s_instance = nullptr;

AI_Registry::AI_Registry(AI_Task* task) : m_task(task)
{
    s_instance = this;
}

AI_Registry::~AI_Registry()
{
    entities.clear();
    vehicles.clear();
    // Only the current instance clears the static pointer, so destroying an older registry leaves
    // a newer one reachable.
    if (s_instance == this) s_instance = nullptr;
}

void AI_Registry::Add(CPPtr<AI_Entity> entity)
{
    if (!entity) return;
    // The vehicle pointer is read before the move leaves entity empty.
    vehicles.push_back(entity->vehicle.Get());
    entities.push_back(std::move(entity));
}

bool AI_Registry::Contains(const AI_Entity* entity) const
{
    // Returns false for a null argument even if a null entry is stored, so Contains(nullptr) is
    // always false.
    for (const CPPtr<AI_Entity>& e : entities)
        if (e.Get() == entity) return entity != nullptr;
    return false;
}

void AI_Registry::RemoveVehicle(const AI_Entity& entity)
{
    auto it = std::find(vehicles.begin(), vehicles.end(), entity.vehicle.Get());
    if (it != vehicles.end()) vehicles.erase(it);
}

void AI_Registry::UpdateAll()
{
    // By index: an update may add enemies, and removals shorten the list.
    for (std::size_t i = 0; i < entities.size();) {
        // The local copy holds a reference, so the entity survives its own erase from the list
        // while its update runs.
        CPPtr<AI_Entity> entity = entities[i];  // alive through its own update
        if (entity->removeMe) {
            RemoveVehicle(*entity);
            if (CPLevel* level = GetLevel(); level && entity->body) level->RemoveObject(entity->body);
            // i is not advanced after an erase: the next entity now sits at i.
            entities.erase(entities.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        entity->Update(g_frameTime);
        ++i;
    }
}

void AI_Registry::Clear()
{
    // Each pass handles the front entity and erases it, so the loop ends when the list is empty.
    // The physics body is destroyed and removed first; the body then loses collision and is drawn
    // as a group before it leaves the level.
    while (!entities.empty()) {
        CPPtr<AI_Entity> entity = entities.front();
        if (const CPPtr<CPGameObject>& body = entity->body) {
            if (CPPtr<CPPhysicData> data = body->GetPhysicData()) {
                data->applyStoredMotion = false;
                data->DestroyBody();
            }
            if (CPPhysics* physics = GetPhysics()) physics->RemoveObject(body);
            body->SetCollision(false);
            body->SetDrawableKind(DrawableGroup);
        }
        RemoveVehicle(*entity);
        if (CPLevel* level = GetLevel(); level && entity->body) level->RemoveObject(entity->body);
        // An enemy that leaves with its level is gone as surely as one that
        // died: its kind's count and loop sound must not outlive the level.
        if (!entity->deathHandled && !entity->removalCounted) {
            entity->removalCounted = true;
            if (m_task) m_task->OnEnemyRemoved(entity->kind);
        }
        entities.erase(entities.begin());
    }
}

void AI_Registry::DumpInfo() const
{
    for (const CPPtr<AI_Entity>& entity : entities) entity->DumpInfo();
}
