#pragma once
#include <string>

// What a level in play draws besides its objects: the fog along the
// field's edges and corners with the fences under it, the level's own model, and the minimap's
// arrows and markers with their textures.
bool WriteLevelPlayAssets(const std::string& dataFolder);
