#pragma once
#include <cstdint>

// Set while the application is active: the kernel updates the tasks.
extern std::uint8_t g_appActive;
// Set once the application object is gone, before the web page opens.
extern std::uint8_t g_appExiting;
