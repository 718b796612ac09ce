#pragma once
#include <string>

// The demo models' mesh files in Data/Meshes and their textures in
// Data/Textures; their .rdf descriptions are text under data/Meshes.
bool WriteDemoModels(const std::string& dataFolder);
