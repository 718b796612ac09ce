#include "gameapi/TaskFunctions.h"

#include <lua.hpp>

#include "Sound/CNSound.h"
#include "core/CPGlobalTimer.h"
#include "core/CPKernel.h"
#include "script/CPLuaScript.h"
#include "script/ScriptHandles.h"

namespace GameFunctions {

int StopScript(lua_State* L)
{
    if (CPLuaScript* script = ToObject<CPLuaScript>(L, 1)) script->Kill();
    return 0;
}

int ClearTimer(lua_State*)
{
    g_frameTime = 0.0f;
    g_timeScale = 1.0f;
    return 0;
}

int IsTimerStopped(lua_State* L)
{
    const CPGlobalTimer* timer = CPGlobalTimer::Get();
    lua_pushboolean(L, timer && timer->IsStopped());
    return 1;
}

int StopGlobalTimer(lua_State*)
{
    CPGlobalTimer* timer = CPGlobalTimer::Get();
    if (!timer) return 0;
    // Its kill flag is set too: the kernel takes it out at its next pass.
    timer->Stop();
    g_frameTime = 0.0f;
    return 0;
}

int StartGlobalTimer(lua_State*)
{
    CPGlobalTimer* timer = CPGlobalTimer::Get();
    CPKernel* kernel = CPKernel::Get();
    // Refused by the kernel while the timer runs.
    if (timer && kernel) kernel->AddTask(CPPtr<CPTask>(timer));
    return 0;
}

int ClearGlobalTimer(lua_State*)
{
    g_frameTime = 0.0f;
    g_timeScale = 1.0f;
    CNSound::SetPlaybackRate(1.0f);
    return 0;
}

}  // namespace GameFunctions
