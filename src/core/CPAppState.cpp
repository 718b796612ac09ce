#include "core/CPAppState.h"

// Defined below the shell, which sets them, so that the kernel and the
// subsystems read them without reaching up to it.
std::uint8_t g_appActive = 1;
std::uint8_t g_appExiting = 0;
