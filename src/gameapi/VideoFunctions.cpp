#include "gameapi/VideoFunctions.h"

#include <lua.hpp>

#include "core/CPKernel.h"
#include "core/CPPtr.h"
#include "Render/CPAVIPlayer.h"

namespace GameFunctions {

int PlayVideo(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    CPKernel* kernel = CPKernel::Get();
    if (!g_videoPlayer || !kernel) return 0;
    // Not looked at: a video that cannot be opened still ends, with
    // "video_end" at the player's first update.
    g_videoPlayer->OpenVideo(name);
    g_videoPlayer->SetPriority(400);
    // Shown by whatever names the "video" texture, an interface's window.
    kernel->AddTask(CPPtr<CPTask>(g_videoPlayer));
    return 0;
}

int StopVideo(lua_State*)
{
    if (g_videoPlayer) g_videoPlayer->Stop();
    return 0;
}

}  // namespace GameFunctions
