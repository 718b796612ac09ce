#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"

namespace {

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TEST(GlobalTimerTest, ScaledFrameTimeAndRunningTime)
{
    CPPtr<CPGlobalTimer> timer = new CPGlobalTimer();
    ASSERT_TRUE(timer->Start());
    EXPECT_EQ(g_frameTime, 0.0f);
    g_timeScale = 0.5f;
    Sleep(40);
    timer->Update();
    g_timeScale = 1.0f;
    EXPECT_EQ(g_frameCounter, 1u);
    EXPECT_GE(g_frameTime, 0.019f);
    EXPECT_LT(g_frameTime, 0.5f);
    EXPECT_DOUBLE_EQ(g_runningTime, g_frameTime);
}

TEST(GlobalTimerTest, ResumeDoesNotCountThePause)
{
    CPPtr<CPGlobalTimer> timer = new CPGlobalTimer();
    ASSERT_TRUE(timer->Start());
    Sleep(150);
    timer->Resume();
    timer->Update();
    EXPECT_LT(g_frameTime, 0.1f);
}

TEST(GlobalTimerTest, SecondStartKeepsCountersAndStopMarksStopped)
{
    CPPtr<CPGlobalTimer> timer = new CPGlobalTimer();
    ASSERT_TRUE(timer->Start());
    timer->Update();
    timer->Update();
    const double running = g_runningTime;
    timer->Stop();
    EXPECT_TRUE(timer->IsStopped());
    EXPECT_TRUE(timer->IsKilled());
    ASSERT_TRUE(timer->Start());
    EXPECT_FALSE(timer->IsStopped());
    EXPECT_EQ(g_frameCounter, 2u);
    EXPECT_EQ(g_runningTime, running);
    EXPECT_EQ(g_frameTime, 0.0f);
    EXPECT_FALSE(timer->Start());  // already running
}

}  // namespace
