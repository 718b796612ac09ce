/*
 * Start refuses a running task; Stop also marks it killed.
 */
#include "core/CPTask.h"

bool CPTask::Start()
{
    if (m_running) return false;
    m_kill = 0;
    m_running = 1;
    return true;
}

void CPTask::Stop()
{
    m_kill = 1;
    m_running = 0;
}
