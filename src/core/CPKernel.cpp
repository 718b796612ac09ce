#include "core/CPKernel.h"

#include <utility>

#include "core/CPAppState.h"
#include "core/CPGlobalTimer.h"
#include "platform/system/MessageQueue.h"

CPKernel* CPKernel::s_instance = nullptr;

CPKernel::CPKernel()
{
    s_instance = this;
}

CPKernel::~CPKernel()
{
    m_suspended.clear();
    m_active.clear();
    if (s_instance == this) s_instance = nullptr;
}

void CPKernel::InsertActive(const CPPtr<CPTask>& task)
{
    const int priority = task->GetPriority();
    auto it = m_active.begin();
    while (it != m_active.end() && (!*it || (*it)->GetPriority() <= priority)) ++it;
    m_active.insert(it, task);
}

bool CPKernel::AddTask(const CPPtr<CPTask>& task)
{
    if (!task) return false;
    if (!task->Start()) return false;
    // A task stopped and started again before a pass unlinked it is still
    // listed; listing it twice would update it twice per frame.
    if (IsActive(task.Get())) return true;
    InsertActive(task);
    return true;
}

void CPKernel::SuspendTask(const CPPtr<CPTask>& task)
{
    if (!task || !IsActive(task.Get())) return;
    task->Suspend();
    for (auto& entry : m_active)
        if (entry == task) entry = nullptr;
    if (!m_walking) CompactActive();
    m_suspended.push_back(task);
}

void CPKernel::ResumeTask(const CPPtr<CPTask>& task)
{
    if (!task || !IsSuspended(task.Get())) return;
    CPPtr<CPTask> keep = task;
    keep->Resume();
    m_suspended.remove(keep);
    InsertActive(keep);
}

void CPKernel::KillAllTasks()
{
    for (auto& entry : m_active)
        if (entry) entry->Kill();
}

bool CPKernel::IsActive(const CPTask* task) const
{
    for (const auto& entry : m_active)
        if (entry.Get() == task) return task != nullptr;
    return false;
}

bool CPKernel::IsSuspended(const CPTask* task) const
{
    for (const auto& entry : m_suspended)
        if (entry.Get() == task) return task != nullptr;
    return false;
}

std::size_t CPKernel::GetActiveCount() const
{
    std::size_t n = 0;
    for (const auto& entry : m_active)
        if (entry) ++n;
    return n;
}

void CPKernel::CompactActive()
{
    m_active.remove_if([](const CPPtr<CPTask>& entry) { return !entry; });
}

void CPKernel::RemoveKilledTasks()
{
    m_walking = true;
    for (auto it = m_active.begin(); it != m_active.end(); ++it) {
        if (!*it || !(*it)->IsKilled()) continue;
        CPPtr<CPTask> task = *it;
        *it = nullptr;
        task->Stop();
    }
    m_walking = false;
    CompactActive();
}

bool CPKernel::RunPass()
{
    if (GetActiveCount() == 0 && m_quitSeen) return false;

    if (!m_quitSeen && plat::PeekMessage()) {
        plat::Message message;
        if (!plat::GetMessage(message)) m_quitSeen = true;
        else plat::DispatchMessage(message);
    }

    if (g_appActive) {
        if (GetActiveCount() == 0) return false;
        m_walking = true;
        for (auto it = m_active.begin(); it != m_active.end(); ++it) {
            if (!*it) continue;
            CPPtr<CPTask> task = *it;  // keeps it alive through its own update
            if (task->IsKilled()) {
                *it = nullptr;
                task->Stop();
            } else {
                task->Update();
            }
        }
        m_walking = false;
        CompactActive();
    } else {
        g_frameTime = 0.0f;
        // Nothing runs while the window is inactive: sleep until the window
        // system has something to say rather than spin.
        if (!m_quitSeen) plat::WaitMessage(kInactiveWaitMs);
        // Closed while paused: the kill flags are set but no active pass
        // will come to remove the tasks, so remove them here.
        if (m_quitSeen) RemoveKilledTasks();
    }
    CPManagedObject::CollectGarbage();
    return true;
}

void CPKernel::AddExitHook(std::function<void()> hook)
{
    if (hook) m_exitHooks.push_back(std::move(hook));
}

int CPKernel::Execute()
{
    while (RunPass()) {
    }
    for (const std::function<void()>& hook : m_exitHooks) hook();
    return 0;
}
