// A record of the weapons system that only notes its launches, to see what
// the game asks the weapons system for.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "AI/Vector3.h"
#include "core/CPPtr.h"
#include "game/CPWeaponObject.h"

struct LaunchRecord {
    std::string name;
    Vector3 position;
    Vector3 direction;
    float damage;
    bool owned;
};

class LaunchLog : public CPWeaponObject {
public:
    explicit LaunchLog(std::string name, std::vector<LaunchRecord>& log)
        : CPWeaponObject(std::move(name)), m_log(log)
    {
    }
    CPPtr<CPWeaponObject> Clone() override
    {
        CPPtr<LaunchLog> copy = new LaunchLog(GetName(), m_log);
        CopyPrototypeFields(copy);
        return copy;
    }
    bool Update() override { return false; }
    void Launch(const Vector3* position, const Vector3* direction, float damage, CPPtr<CPGameObject> owner,
                const float*, bool) override
    {
        m_log.push_back({GetName(), position ? *position : Vector3::Zero, direction ? *direction : Vector3::Zero, damage,
                         owner != nullptr});
    }

private:
    std::vector<LaunchRecord>& m_log;
};
