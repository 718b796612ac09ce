#pragma once
#include <string>

// What the blasts and pickups draw: the explosion's flip-book atlas, the
// mines and the barrels with their bodies, the bonus crates, the EMP's
// expanding shell with its "exp" animation, and their textures.
bool WriteBlastAssets(const std::string& dataFolder);
