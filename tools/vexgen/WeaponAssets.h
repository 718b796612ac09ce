#pragma once
#include <string>

// What the weapon records draw: the gib pieces (a small body of its own),
// the burnt look of the crate, the rocket, and the textures of the gauss
// beam, the tracer, the plasma bolt and the plasma charge's atlas.
bool WriteWeaponAssets(const std::string& dataFolder);
