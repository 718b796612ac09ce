#pragma once
#include <string>

// The particle and ground-spot textures of Data/Textures that the particle
// data files name: fire (a 2 × 2 grid of flame shapes), smoke, sparks,
// dust, blood, and the stains of blood (2 × 2 splats), oil and scorch.
bool WriteParticleTextures(const std::string& dataFolder);
