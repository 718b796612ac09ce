#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/CPGameObject.h"
#include "game/EnemyBrains.h"

// Stands in for the AI's brains: each object given a brain here gets a
// token of its own (never read through), and the hits the damage rules hand
// on are kept with the object's name. Installed for its lifetime.
class EnemyBrainsSpy : public EnemyBrains {
public:
    struct Hit {
        std::string name;
        Vector3 point;
        Vector3 direction;
        float damage;
    };

    EnemyBrainsSpy() : m_before(CPGameObject::GetEnemyBrains()) { CPGameObject::SetEnemyBrains(this); }
    ~EnemyBrainsSpy() override { CPGameObject::SetEnemyBrains(m_before); }
    EnemyBrainsSpy(const EnemyBrainsSpy&) = delete;
    EnemyBrainsSpy& operator=(const EnemyBrainsSpy&) = delete;

    void GiveBrain(CPGameObject& object, bool walker = false)
    {
        auto* token = reinterpret_cast<AI_Entity*>(0x10 * (m_objects.size() + 1));
        m_objects[token] = &object;
        if (walker) m_walkers.insert(token);
        object.SetAIEntity(token);
    }
    void TakeBrains()
    {
        for (auto& [token, object] : m_objects) object->SetAIEntity(nullptr);
        m_objects.clear();
        m_walkers.clear();
    }

    bool HasEntity(const AI_Entity* entity) const override { return m_objects.count(entity) != 0; }
    bool IgnoresHits(const AI_Entity&) const override { return false; }
    bool IsWalker(const AI_Entity* entity) const override { return m_walkers.count(entity) != 0; }
    void OnAnimationStopped(AI_Entity&) override {}
    void OnAnimationReport(AI_Entity&, float) override {}
    void OnSecondAnimationReport(AI_Entity&, float) override {}
    void OnDamage(AI_Entity& entity, const Vector3& point, const Vector3& direction, float damage, bool, bool,
                  bool) override
    {
        CPGameObject* object = m_objects.at(&entity);
        hits.push_back({object->GetName(), point, direction, damage});
        if (onHit) onHit(*object);
    }
    void SetGibOnDeath(AI_Entity& entity, bool on) override
    {
        gibOnDeath.push_back({m_objects.at(&entity)->GetName(), on});
    }

    std::vector<Hit> hits;
    // The break-apart flags set, by object name, in order (the damage rules
    // pass on one call in two, by the parity of a draw).
    std::vector<std::pair<std::string, bool>> gibOnDeath;
    // Run at each hit, with the object hit.
    std::function<void(CPGameObject&)> onHit;

private:
    EnemyBrains* m_before;
    std::map<const AI_Entity*, CPGameObject*> m_objects;
    std::set<const AI_Entity*> m_walkers;
};
