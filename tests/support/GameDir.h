#pragma once
#include <string>

// The game folder the build assembles, and its program.
inline const std::string kGameDir = VEXMOOR_GAME_DIR;
inline const std::string kProgram = kGameDir + "/vexmoor";
