#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Writes a generated asset whole or not at all; says on stderr which file
// could not be written.
bool WriteAsset(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A repeatable noise byte (0 to 255) for a texel, so assets are the same on
// every build.
unsigned NoiseByte(unsigned x, unsigned y);
