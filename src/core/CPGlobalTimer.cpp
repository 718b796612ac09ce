/*
 * Measures how long each frame took and publishes it through the frame globals that the rest of
 * the program reads. Start prepares the clock, each Update reads it, turns the difference into
 * seconds, caps it, scales it by g_timeScale and adds it to the running time. Resume re-reads the
 * clock so that time spent suspended is skipped. The performance counter is used when its
 * frequency can be read; otherwise the millisecond clock is used.
 */
#include "core/CPGlobalTimer.h"

#include "platform/system/Clock.h"

std::uint32_t g_frameCounter = 0;
float g_frameTime = 0.0f;
double g_runningTime = 0.0;
float g_timeScale = 1.0f;

CPGlobalTimer* CPGlobalTimer::s_instance = nullptr;

CPGlobalTimer::CPGlobalTimer()
{
    s_instance = this;
}

CPGlobalTimer::~CPGlobalTimer()
{
    if (s_instance == this) s_instance = nullptr;
}

std::int64_t CPGlobalTimer::ReadClock() const
{
    return m_counterAvailable ? plat::QueryPerformanceCounter()
                              : static_cast<std::int64_t>(plat::TimeGetTime());
}

bool CPGlobalTimer::Start()
{
    // Only the first Start zeroes the frame counter and running time; a later restart keeps both.
    if (!m_started) {
        g_frameCounter = 0;
        g_runningTime = 0.0;
    }
    m_started = 1;
    m_counterAvailable = plat::QueryPerformanceFrequency(m_frequency) ? 1 : 0;
    m_lastReading = ReadClock();
    g_frameTime = 0.0f;
    m_stopped = 0;
    return CPTask::Start();
}

void CPGlobalTimer::Update()
{
    ++g_frameCounter;
    const std::int64_t now = ReadClock();
    if (m_counterAvailable)
        g_frameTime = static_cast<float>(static_cast<double>(now - m_lastReading) /
                                         static_cast<double>(m_frequency));
    else  // the millisecond clock wraps at 2^32: the difference is taken in 32 bits
        g_frameTime = static_cast<float>(static_cast<std::uint32_t>(now - m_lastReading)) * 0.001f;
    m_lastReading = now;
    // The cap comes before the scale: a 1-second stall with g_timeScale 0.5 becomes 0.2, then 0.1.
    if (g_frameTime > MaxFrameSeconds) g_frameTime = MaxFrameSeconds;
    g_frameTime = g_frameTime * g_timeScale;
    g_runningTime += g_frameTime;
}

void CPGlobalTimer::Resume()
{
    // The time spent suspended is not a frame.
    m_lastReading = ReadClock();
}

void CPGlobalTimer::Stop()
{
    m_running = 0;
    m_stopped = 1;
    m_kill = 1;
}
