#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>

#include "LsanSuppressions.h"
#include "script/EngineFunctions.h"

// Leaks inside system libraries we do not own; ours are still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return kLsanSuppressions;
}

int main(int argc, char** argv)
{
    // Allocations are unwound by their frame pointers, quickly. The window
    // layer loads Mesa's EGL and unloads it at its end, leaving allocations
    // behind whose stacks would then name no library: held loaded, they
    // stay Mesa's and meet their suppression.
    dlopen("libEGL_mesa.so.0", RTLD_LAZY | RTLD_NODELETE);
    // Headless by default: no display, no sound card.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    // Scripts made by tests see the same functions as the game's.
    InstallScriptFunctions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
