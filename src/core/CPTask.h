/*
 * A task holds a running flag, a kill flag and a priority of 5000 by default; Clone gives an empty
 * pointer unless a subclass overrides it.
 */
#pragma once
#include <cstdint>

#include "core/CPManagedObject.h"
#include "core/CPPtr.h"

// Base of every per-frame job the kernel runs.
class CPTask : public CPManagedObject {
public:
    virtual bool Start();
    virtual void Suspend() {}
    virtual void Update() = 0;
    virtual void Resume() {}
    virtual void Stop();
    // 1 level task, 2 interface task, 3 system task.
    virtual int GetKind() = 0;
    virtual CPPtr<CPTask> Clone() { return {}; }

    bool IsRunning() const { return m_running != 0; }
    bool IsKilled() const { return m_kill != 0; }
    // Sets only the kill flag: the task counts as running until Stop.
    void Kill() { m_kill = 1; }
    int GetPriority() const { return m_priority; }
    void SetPriority(int priority) { m_priority = priority; }

protected:
    std::uint8_t m_running = 0;
    std::uint8_t m_kill = 0;
    std::int32_t m_priority = 5000;
};
