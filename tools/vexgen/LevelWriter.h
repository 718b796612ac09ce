#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/LevelFile.h"

// The .lvl writer and the level source text it is written from. Used by
// vexgen for the demo level and by the tests and fuzz seeds.
namespace levelgen {

// The file as the level reads it; light records after the first (up to
// lightCount) are written as 28 zero bytes.
std::vector<std::uint8_t> EncodeLevel(const LevelFile& level);

// The source text: "#" comments, then lines
//   half <half width> <half height>
//   light <0xRRGGBB> <dx> <dy> <dz>          (colour, direction of the light)
//   <name> <x> <y> <z> <heading in degrees>  (one record)
// A heading turns about z. Objects are stored conjugated and the player
// plainly, as the level reads them, so the text says what is seen. Model
// names ending in digits are refused: the level strips those digits.
bool ParseLevelSource(std::string_view text, LevelFile& out, std::string& error);

}  // namespace levelgen
