#include <gtest/gtest.h>

#include <cstdlib>

// Leaks inside system libraries we do not own; ours are still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libGLX\nleak:libEGL\nleak:libgallium\nleak:_dri.so\nleak:libdrm\n"
           "leak:libX11\nleak:libxcb\nleak:libdbus\nleak:libopenal\nleak:libSDL2\n"
           "leak:libLLVM\nleak:libfontconfig\n";
}

int main(int argc, char** argv)
{
    // Headless by default: no display, no sound card.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
