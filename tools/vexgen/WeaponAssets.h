#pragma once
#include <string>

// What the weapon records draw: the gib pieces (a small body of its own),
// the burnt look of the crate and the gauss beam's texture.
bool WriteWeaponAssets(const std::string& dataFolder);
