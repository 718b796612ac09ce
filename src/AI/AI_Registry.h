#pragma once
#include <cstddef>
#include <vector>

#include "core/CPPtr.h"

class AI_Entity;
class AI_Task;
class SimpleVehicle;

// The live enemies in the order they were added, each with its vehicle.
// The AI task drives them once per frame and empties the list when a level
// stops.
class AI_Registry {
public:
    // The task is told when a cleared enemy leaves uncounted; not owned.
    explicit AI_Registry(AI_Task* task);
    virtual ~AI_Registry();
    AI_Registry(const AI_Registry&) = delete;
    AI_Registry& operator=(const AI_Registry&) = delete;

    void Add(CPPtr<AI_Entity> entity);
    bool Contains(const AI_Entity* entity) const;
    // The per-frame pass: an entity flagged for removal leaves the registry
    // and the level, every other one is updated once.
    void UpdateAll();
    // The level-stop pass: every enemy leaves the physics, the level and the
    // registry, and the AI task counts out each one it still counts.
    void Clear();
    std::size_t GetCount() const { return entities.size(); }
    // Each entity's line on the log, in order.
    void DumpInfo() const;

    static AI_Registry* Get() { return s_instance; }

    std::vector<CPPtr<AI_Entity>> entities;
    // The vehicle of each entity, not owned.
    std::vector<SimpleVehicle*> vehicles;

private:
    void RemoveVehicle(const AI_Entity& entity);

    AI_Task* m_task;
    static AI_Registry* s_instance;
};
