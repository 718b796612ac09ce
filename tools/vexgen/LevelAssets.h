#pragma once
#include <string>

// The demo levels: for every source text Data/Levels/<name>.lvl.txt, the
// level Data/Levels/<name>.lvl, its terrain and minimap textures under
// Data/Textures/<name> and its own model <name>.msh; then the terrain tile
// land.msh and the models the levels place (box, wall, gate, force field,
// rock).
bool WriteLevelAssets(const std::string& dataFolder);
