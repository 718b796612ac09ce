#include <gtest/gtest.h>

#include <cstdlib>

#include "LsanSuppressions.h"
#include "script/EngineFunctions.h"
#include "support/Sanitizers.h"

// Leaks inside system libraries we do not own; ours are still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return kLsanSuppressions;
}

// Malloc stacks are unwound fully, so that leaks inside system libraries
// built without frame pointers (the GL driver behind a test window) are
// attributed to them and suppressed.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

int main(int argc, char** argv)
{
    // Headless by default: no display, no sound card.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
#ifdef VEXMOOR_ASAN
    // The JIT rasteriser allocates so much that fully unwound allocations
    // take minutes; the plain software rasteriser is the same GL, quickly.
    // The game run by end-to-end tests inherits it.
    setenv("GALLIUM_DRIVER", "softpipe", 0);
#endif
    // Scripts made by tests see the same functions as the game's.
    InstallScriptFunctions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
