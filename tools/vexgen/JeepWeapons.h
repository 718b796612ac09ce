#pragma once
#include <string>

#include "MeshWriter.h"

// The jeep's weapon mounts, each with its hidden muzzle flashes (the heavy
// machine gun with its barrel "stvol"), and the two hidden bumpers.
void AddJeepWeapons(meshgen::Node& jeep);
// The laser sight's texture and the weapons' texture in Data/Textures.
bool WriteJeepWeaponTextures(const std::string& dataFolder);
