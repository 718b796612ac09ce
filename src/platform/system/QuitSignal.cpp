/*
 * Turns SIGTERM, SIGINT and SIGHUP into a flag that the handler sets, and answers QuitRequested
 * from that flag or from a peek into SDL's queue for a quit or window-close event, which leaves
 * the event queued. The peek runs at most once per 50 ms of SDL ticks, and a positive answer is
 * kept for good.
 */
#include "platform/system/QuitSignal.h"

#include <SDL.h>

#include <csignal>
#include <initializer_list>

namespace plat {

namespace {

volatile std::sig_atomic_t g_signalled = 0;
volatile std::sig_atomic_t g_delivered = 0;
bool g_closeSeen = false;
Uint32 g_lastPump = 0;

extern "C" void OnQuitSignal(int)
{
    g_signalled = 1;
}

bool CloseWaiting()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) return true;
    SDL_Event events[32];
    // Only the first 32 queued window events are examined.
    const int n = SDL_PeepEvents(events, 32, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < n; ++i)
        if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) return true;
    return false;
}

}  // namespace

void InstallQuitSignals()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);
}

bool QuitRequested()
{
    if (g_signalled || g_closeSeen) return true;
    const Uint32 now = SDL_GetTicks();
    // Unsigned subtraction keeps this right when the tick count wraps.
    if (now - g_lastPump < 50) return false;
    g_lastPump = now;
    g_closeSeen = CloseWaiting();
    return g_closeSeen;
}

bool TakeQuitSignal()
{
    if (!g_signalled || g_delivered) return false;
    g_delivered = 1;
    return true;
}

}  // namespace plat
