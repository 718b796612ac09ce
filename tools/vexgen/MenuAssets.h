#pragma once
#include <string>

// The menus' binary assets: the bitmap fonts "menu" and "small" rasterised
// from a TrueType font of the system (Data/Fonts/<name>.fnt and its texture), the
// menu's interface texture and the mouse cursor model's mesh and texture.
bool WriteMenuAssets(const std::string& dataFolder);
