#pragma once
#include <string>

// The demo level: Data/Levels/level1.lvl from its source text
// Data/Levels/level1.lvl.txt, its terrain textures, the terrain tile
// land.msh and the level's own models (box, wall, gate).
bool WriteLevelAssets(const std::string& dataFolder);
