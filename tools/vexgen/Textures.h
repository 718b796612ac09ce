#pragma once
#include <string>

// The demo textures of Data/Textures: the error texture and a few that the
// demo effects and tests draw with.
bool WriteTextures(const std::string& dataFolder);
