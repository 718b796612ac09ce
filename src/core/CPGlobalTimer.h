#pragma once
#include <cstdint>

#include "core/CPTask.h"

// Frame values the whole program reads; written by the frame timer.
extern std::uint32_t g_frameCounter;
extern float g_frameTime;
extern double g_runningTime;
extern float g_timeScale;

// The first task of every pass: measures the frame and publishes it.
class CPGlobalTimer : public CPTask {
public:
    CPGlobalTimer();
    ~CPGlobalTimer() override;

    std::uint32_t GetObjectSize() override { return 56; }
    std::string GetTypeName() override { return "CPGlobalTimer"; }
    bool Start() override;
    void Update() override;
    void Resume() override;
    void Stop() override;
    int GetKind() override { return 3; }

    // The longest frame counted, in seconds before the game-speed factor.
    // A machine that cannot draw five frames a second plays the game slower
    // rather than in leaps that the physics, the enemies and the scripts
    // each take differently; a stall (a load, a window dragged) is not a
    // jump either.
    static constexpr float MaxFrameSeconds = 0.2f;

    bool IsStopped() const { return m_stopped != 0; }

    static CPGlobalTimer* Get() { return s_instance; }

private:
    std::int64_t ReadClock() const;

    std::uint8_t m_counterAvailable = 1;
    std::int64_t m_frequency = 0;
    std::int64_t m_lastReading = 0;
    std::uint8_t m_started = 0;
    std::uint8_t m_stopped = 0;

    static CPGlobalTimer* s_instance;
};
