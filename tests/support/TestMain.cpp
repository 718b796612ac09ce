#include <gtest/gtest.h>

#include <cstdlib>

#include "LsanSuppressions.h"

// Leaks inside system libraries we do not own; ours are still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return kLsanSuppressions;
}

int main(int argc, char** argv)
{
    // Headless by default: no display, no sound card.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
