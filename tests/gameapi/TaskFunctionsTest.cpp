#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "Sound/CNSound.h"
#include "core/CPApplication.h"
#include "core/CPAppState.h"
#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "gameapi/TaskFunctions.h"
#include "platform/system/Clock.h"
#include "platform/system/MessageQueue.h"
#include "script/CPLuaScript.h"
#include "script/EngineFunctions.h"
#include "script/ScriptHandles.h"
#include "support/LuaCall.h"

namespace {

using namespace GameFunctions;

// A mission script's view of the frame timer: it stops and restarts the
// timer in the frames it is told and notes every frame's time and whether
// the timer is stopped. Its globals stopAt and startAt are set before it runs.
const char* const kTimerScript = R"(
times = {}
stopped = {}
local frame = 0
while true do
  frame = frame + 1
  if frame == stopAt then StopGlobalTimer() end
  if frame == startAt then StartGlobalTimer() end
  times[frame] = GetDeltaTime()
  stopped[frame] = IsTimerStopped()
  Update()
end)";

class TaskFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_appActive = 1;
        g_frameTime = 0.0f;
        g_timeScale = 1.0f;
        plat::ResetMessages();
        plat::SetWindowProc(MainWndProc);
        plat::SetTestClock(&now);
        InstallScriptFunctions();
        kernel = new CPKernel();
    }
    void TearDown() override
    {
        timer = nullptr;
        script = nullptr;
        delete kernel;
        CPManagedObject::CollectGarbage();
        plat::SetTestClock(nullptr);
        plat::ResetMessages();
        g_timeScale = 1.0f;
        g_frameTime = 0.0f;
        CNSound::SetPlaybackRate(1.0f);
    }

    // The timer at its priority, then the script after it, as in the game.
    void StartTimerAndScript(int stopAt, int startAt)
    {
        timer = new CPGlobalTimer();
        timer->SetPriority(10);
        ASSERT_TRUE(kernel->AddTask(timer));
        script = new CPLuaScript();
        ASSERT_EQ(script->LoadSource("mission", kTimerScript), 0);
        lua_State* L = script->GetState();
        lua_pushnumber(L, stopAt);
        lua_setglobal(L, "stopAt");
        lua_pushnumber(L, startAt);
        lua_setglobal(L, "startAt");
        script->SetPriority(20);
        ASSERT_TRUE(kernel->AddTask(script));
    }

    // Frames of 10 ms each.
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            now += 10000;
            kernel->RunPass();
        }
    }

    // The script's table as text, one entry a frame.
    std::string Noted(const char* name) const
    {
        lua_State* L = script->GetState();
        lua_getglobal(L, name);
        std::string text;
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            char value[32];
            if (lua_isboolean(L, -1)) std::snprintf(value, sizeof value, "%s", lua_toboolean(L, -1) ? "stopped" : "-");
            else std::snprintf(value, sizeof value, "%g", lua_tonumber(L, -1));
            text += (i > 1 ? " " : "") + std::string(value);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return text;
    }

    std::int64_t now = 1000000;  // microseconds
    CPKernel* kernel = nullptr;
    CPPtr<CPGlobalTimer> timer;
    CPPtr<CPLuaScript> script;
};

TEST_F(TaskFunctionsTest, TheTimerStoppedAndStartedInOneFrameOrInALaterOne)
{
    struct Case {
        int stopAt, startAt;
        const char* times;
        const char* stopped;
    };
    const Case cases[] = {
        // In one frame: it runs on, listed once.
        {2, 2, "0.01 0 0.01 0.01 0.01 0.01", "- - - - - -"},
        // Frames between measure nothing; the restart counts from itself,
        // not from the last frame measured (0.03 would be).
        {2, 4, "0.01 0 0 0 0.01 0.01", "- stopped stopped - - -"},
        // Started while it runs: the kernel refuses it, so it stays listed
        // once; its start has zeroed the rest of that frame.
        {0, 3, "0.01 0.01 0 0.01 0.01 0.01", "- - - - - -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stopAt) + " " + std::to_string(c.startAt));
        StartTimerAndScript(c.stopAt, c.startAt);
        Frames(6);
        EXPECT_EQ(Noted("times"), c.times);
        EXPECT_EQ(Noted("stopped"), c.stopped);
        EXPECT_TRUE(kernel->IsActive(timer.Get()));
        EXPECT_EQ(kernel->GetActiveCount(), 2u);  // the timer once, the script
        script->Kill();
        timer->Kill();
        Frames(1);
        script = nullptr;
        timer = nullptr;
        CPManagedObject::CollectGarbage();
    }
}

TEST_F(TaskFunctionsTest, ClearingPutsTheTimeBackToNormalSpeed)
{
    LuaCall lua;
    g_frameTime = 0.3f;
    g_timeScale = 0.25f;
    CNSound::SetPlaybackRate(0.5f);
    lua.Call(ClearTimer);
    EXPECT_EQ(g_frameTime, 0.0f);
    EXPECT_EQ(g_timeScale, 1.0f);
    EXPECT_EQ(CNSound::GetPlaybackRate(), 0.5f);  // the sounds are ClearGlobalTimer's

    g_frameTime = 0.3f;
    g_timeScale = 0.25f;
    lua.Call(ClearGlobalTimer);
    EXPECT_EQ(g_frameTime, 0.0f);
    EXPECT_EQ(g_timeScale, 1.0f);
    EXPECT_EQ(CNSound::GetPlaybackRate(), 1.0f);
}

TEST_F(TaskFunctionsTest, BeforeTheTimerExistsItsFunctionsDoNothing)
{
    ASSERT_EQ(CPGlobalTimer::Get(), nullptr);
    LuaCall lua;
    g_frameTime = 0.3f;
    EXPECT_EQ(lua.Call(StopGlobalTimer), Values{});
    EXPECT_EQ(lua.Call(StartGlobalTimer), Values{});
    EXPECT_EQ(lua.Call(IsTimerStopped), Values{"false"});
    EXPECT_EQ(g_frameTime, 0.3f);
    EXPECT_EQ(kernel->GetActiveCount(), 0u);
}

TEST_F(TaskFunctionsTest, StopScriptEndsTheScriptAtTheNextPass)
{
    CPPtr<CPLuaScript> victim = new CPLuaScript();
    ASSERT_EQ(victim->LoadSource("victim", "n = 0 while true do n = n + 1 Update() end"), 0);
    ASSERT_TRUE(kernel->AddTask(victim));
    Frames(2);
    LuaCall lua;
    lua_State* L = lua.State();
    PushHandle(L, victim.Get());
    lua_setglobal(L, "victim");
    auto count = [&] {
        lua_getglobal(victim->GetState(), "n");
        const double n = lua_tonumber(victim->GetState(), -1);
        lua_pop(victim->GetState(), 1);
        return n;
    };
    const double before = count();
    EXPECT_GE(before, 2);
    lua.Call(StopScript, "victim");
    Frames(2);
    EXPECT_FALSE(kernel->IsActive(victim.Get()));
    EXPECT_FALSE(victim->IsRunning());
    EXPECT_EQ(count(), before);  // not resumed again

    // A handle that is no script, or none at all, does nothing.
    for (const char* arg : {"nil", "12", "'victim'"}) EXPECT_EQ(lua.Call(StopScript, arg), Values{}) << arg;
}

}  // namespace
