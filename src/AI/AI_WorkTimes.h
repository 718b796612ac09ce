#pragma once
#include <chrono>

// Where the enemies' time goes: the obstacle avoidance, the level's ray
// tests (ground probe, sight, reach and melee hits) and the path searches,
// in seconds, gathered only while `on` (a benchmark turns it on). Off, a
// timer costs one test.
struct AI_WorkTimes {
    bool on = false;
    double avoidance = 0;
    double rays = 0;
    double paths = 0;

    static AI_WorkTimes& Get()
    {
        static AI_WorkTimes times;
        return times;
    }
};

// Adds the time of its scope to one of the work times.
class AI_WorkTimer {
public:
    explicit AI_WorkTimer(double AI_WorkTimes::*share)
    {
        AI_WorkTimes& times = AI_WorkTimes::Get();
        if (!times.on) return;
        m_total = &(times.*share);
        m_start = std::chrono::steady_clock::now();
    }
    ~AI_WorkTimer()
    {
        if (m_total) *m_total += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }
    AI_WorkTimer(const AI_WorkTimer&) = delete;
    AI_WorkTimer& operator=(const AI_WorkTimer&) = delete;

private:
    double* m_total = nullptr;
    std::chrono::steady_clock::time_point m_start;
};
