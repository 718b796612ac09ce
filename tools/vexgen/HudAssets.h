#pragma once
#include <string>

// The in-game display's binary assets: its interface texture (the weapon
// icons, the super weapon, mine and engine marks, the upgrade and grade
// lamps, the two kinds of arrow and the panel) and the three aiming
// cursors' models with their textures.
bool WriteHudAssets(const std::string& dataFolder);
