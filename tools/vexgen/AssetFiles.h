#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/GraphicsTypes.h"

// Writes a generated asset whole or not at all; says on stderr which file
// could not be written.
bool WriteAsset(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A repeatable noise byte (0 to 255) for a texel, so assets are the same on
// every build.
unsigned NoiseByte(unsigned x, unsigned y);

// A channel of 0 to 1 as a byte, rounded.
std::uint32_t Byte(float v);
// A colour of channels 0 to 1.
plat::Color Argb(float a, float r, float g, float b);

// A width × height TGA image, each texel from the place of its centre, 0 to
// 1 across and down.
std::vector<std::uint8_t> Texture(std::uint32_t width, std::uint32_t height,
                                  const std::function<plat::Color(float, float)>& texel);
std::vector<std::uint8_t> Texture(std::uint32_t size, const std::function<plat::Color(float, float)>& texel);
