#pragma once
#include <functional>
#include <list>
#include <vector>

#include "core/CPPtr.h"
#include "core/CPTask.h"

namespace plat {
class Window;
}

// The task kernel: the active tasks in ascending priority, the suspended
// ones, and the main loop that interleaves the message pump with the passes.
class CPKernel {
public:
    CPKernel();
    virtual ~CPKernel();
    CPKernel(const CPKernel&) = delete;
    CPKernel& operator=(const CPKernel&) = delete;

    bool AddTask(const CPPtr<CPTask>& task);
    void SuspendTask(const CPPtr<CPTask>& task);
    void ResumeTask(const CPPtr<CPTask>& task);
    void KillAllTasks();
    int Execute();
    // Work a subsystem needs done once the loop has ended, before the
    // globals go: run in the order added. The kernel knows nothing above it.
    void AddExitHook(std::function<void()> hook);

    // One pass of the main loop; false once the loop is to end. Execute
    // runs it until then; tests drive it pass by pass.
    bool RunPass();

    void SetWindow(plat::Window* window) { m_window = window; }
    plat::Window* GetWindow() const { return m_window; }

    bool IsActive(const CPTask* task) const;
    bool IsSuspended(const CPTask* task) const;
    std::size_t GetActiveCount() const;

    static CPKernel* Get() { return s_instance; }

private:
    // How long an inactive pass waits for a message at most.
    static constexpr int kInactiveWaitMs = 100;

    void InsertActive(const CPPtr<CPTask>& task);
    void RemoveKilledTasks();
    void CompactActive();

    plat::Window* m_window = nullptr;
    // Entries removed while a pass walks the list are nulled, not unlinked,
    // and compacted after the walk, so the walk is never disturbed.
    std::list<CPPtr<CPTask>> m_active;
    std::list<CPPtr<CPTask>> m_suspended;
    bool m_walking = false;
    bool m_quitSeen = false;
    std::vector<std::function<void()>> m_exitHooks;

    static CPKernel* s_instance;
};
