/*
 * Drives the global timer from a test clock that the fixture moves by hand. Each test checks the
 * frame time, running time and frame count the timer writes to globals. They cover scaling by
 * g_timeScale, clamping long frames, leaving out paused and stopped time, and a millisecond clock
 * wrapping at 32 bits.
 */
#include <gtest/gtest.h>

#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "platform/system/Clock.h"

namespace {

// The timer on a clock the test moves, in microseconds.
class GlobalTimerTest : public ::testing::Test {
protected:
    // The clock reads now, in microseconds; the destructor unhooks it and resets the speed to 1
    // for later tests.
    GlobalTimerTest() { plat::SetTestClock(&now); }
    ~GlobalTimerTest() override
    {
        plat::SetTestClock(nullptr);
        g_timeScale = 1.0f;
    }
    void Advance(double seconds) { now += static_cast<std::int64_t>(seconds * 1e6); }

    std::int64_t now = 5000000;
    CPPtr<CPGlobalTimer> timer = new CPGlobalTimer();
};

TEST_F(GlobalTimerTest, ScaledFrameTimeAndRunningTime)
{
    ASSERT_TRUE(timer->Start());
    EXPECT_EQ(g_frameTime, 0.0f);
    g_timeScale = 0.5f;
    // 40 ms at half speed counts as 20 ms, both for the frame and for the running total.
    Advance(0.040);
    timer->Update();
    EXPECT_EQ(g_frameCounter, 1u);
    EXPECT_FLOAT_EQ(g_frameTime, 0.02f);
    EXPECT_FLOAT_EQ(static_cast<float>(g_runningTime), 0.02f);
    g_timeScale = 1.0f;
    Advance(0.010);
    timer->Update();
    EXPECT_FLOAT_EQ(g_frameTime, 0.01f);
    // The running total adds the 10 ms at full speed: 0.02 + 0.01.
    EXPECT_FLOAT_EQ(static_cast<float>(g_runningTime), 0.03f);
}

// A long frame counts as a fifth of a second, before the game speed.
TEST_F(GlobalTimerTest, ALongFrameCountsAsTheLongestFrame)
{
    ASSERT_TRUE(timer->Start());
    Advance(0.19);
    timer->Update();
    EXPECT_FLOAT_EQ(g_frameTime, 0.19f);
    // Three seconds are clamped to MaxFrameSeconds, which the final running total shows to be 0.2.
    Advance(3.0);
    timer->Update();
    EXPECT_FLOAT_EQ(g_frameTime, CPGlobalTimer::MaxFrameSeconds);
    g_timeScale = 0.5f;
    Advance(1.0);
    timer->Update();
    // The clamp comes first and the speed after: 1 s becomes 0.2, then 0.1.
    EXPECT_FLOAT_EQ(g_frameTime, CPGlobalTimer::MaxFrameSeconds * 0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(g_runningTime), 0.19f + 0.2f + 0.1f);
}

TEST_F(GlobalTimerTest, ResumeDoesNotCountThePause)
{
    ASSERT_TRUE(timer->Start());
    Advance(3.0);
    // Resume restarts the measurement, so the 3 s before it drop out.
    timer->Resume();
    Advance(0.016);
    timer->Update();
    EXPECT_FLOAT_EQ(g_frameTime, 0.016f);
}

TEST_F(GlobalTimerTest, StopAndStartAgain)
{
    ASSERT_TRUE(timer->Start());
    Advance(0.5);
    timer->Update();
    timer->Update();
    const double running = g_runningTime;
    timer->Stop();
    EXPECT_TRUE(timer->IsStopped());
    // Stop also marks the timer killed.
    EXPECT_TRUE(timer->IsKilled());
    Advance(5.0);
    // A second start keeps the counters and does not count the stopped time.
    ASSERT_TRUE(timer->Start());
    EXPECT_FALSE(timer->IsStopped());
    EXPECT_EQ(g_frameCounter, 2u);
    EXPECT_EQ(g_runningTime, running);
    EXPECT_EQ(g_frameTime, 0.0f);
    Advance(0.02);
    timer->Update();
    EXPECT_FLOAT_EQ(g_frameTime, 0.02f);
    EXPECT_FALSE(timer->Start());  // already running
}

TEST_F(GlobalTimerTest, MillisecondClockAcrossItsWrap)
{
    plat::SetTestClock(&now, false);
    // 2^32 ms is where a 32-bit millisecond counter wraps; starting 10000 µs before it leaves 10
    // ms.
    now = (std::int64_t{1} << 32) * 1000 - 10000;  // 10 ms before the wrap
    ASSERT_TRUE(timer->Start());
    Advance(0.030);
    timer->Update();
    // The 30 ms frame crosses the wrap and is still measured as 0.03.
    EXPECT_FLOAT_EQ(g_frameTime, 0.03f);
}

}  // namespace
