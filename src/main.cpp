#include <cstdlib>

#include "core/CPApplication.h"
#include "core/CPLog.h"
#include "core/CPRandom.h"
#include "core/GameFolder.h"
#include "platform/system/Clock.h"
#include "platform/system/QuitSignal.h"
#include "platform/system/Shell.h"
#include "platform/system/Window.h"

namespace {

// The game from finding its folder to the last singleton gone; the exit code.
int RunGame()
{
    if (!EnterGameFolder()) return 2;
    // Without a display the window system would fall back to an invisible
    // window; running without one is asked for by naming a driver.
    if (!plat::Window::DisplayAvailable()) {
        GetLog()->Write(kLogError,
                        "There is no display: DISPLAY and WAYLAND_DISPLAY are unset. To run without one, ask "
                        "for a video driver by name (SDL_VIDEODRIVER=offscreen)\n");
        return 2;
    }

    const std::uint32_t seed = plat::TimeGetTime();
    PSRand(seed);
    std::srand(seed);  // the scripts' math.random draws from libc

    CPApplication* application = new CPApplication();
    application->Init();
    application->Run();
    const int exitCode = application->GetExitCode();
    delete application;
    return exitCode;
}

}  // namespace

int main(int /*argc*/, char** /*argv*/)
{
    // Before the window system starts, so that a signal's quit takes the
    // same path as the window's close, also in the middle of a script.
    plat::InstallQuitSignals();
    GetLog()->Init();
    // The sound library's probing of absent devices is nothing a player can act on.
    if (!GetLog()->IsVerbose()) setenv("ALSOFT_LOGLEVEL", "0", 0);

    const int exitCode = RunGame();

    g_appExiting = 1;
    // At every exit, a failed start included, once everything is gone.
    plat::OpenWebPage(GetPublisherPage());
    return exitCode;
}
