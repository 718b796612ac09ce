#pragma once
#include <string>

// The main menu's binary assets: the bitmap font "menu" rasterised from a
// TrueType font of the system (Data/Fonts/menu.fnt and its texture), the
// menu's interface texture and the mouse cursor model's mesh and texture.
bool WriteMenuAssets(const std::string& dataFolder);
