#pragma once
#include <cstddef>
#include <cstdint>

// The program's own byte scrambler: byte i of a block gets key[i mod 1933]
// added (Scramble) or subtracted (Unscramble), modulo 256. Archives and
// scrambled files (scores, saves) must be made with this same key.
void Scramble(std::uint8_t* bytes, std::size_t count);
void Unscramble(std::uint8_t* bytes, std::size_t count);
// The same for a piece of a block: bytes[0] is byte position of the block,
// so a block read piece by piece is unscrambled as it arrives.
void Unscramble(std::uint8_t* bytes, std::size_t count, std::size_t position);
// The same, from a piece's scrambled bytes into other memory, in one pass.
void UnscrambleCopy(std::uint8_t* to, const std::uint8_t* from, std::size_t count, std::size_t position);
