#pragma once
#include <cstddef>
#include <cstdint>

// The program's own byte scrambler: byte i of a block gets key[i mod 1933]
// added (Scramble) or subtracted (Unscramble), modulo 256. Archives and
// scrambled files (scores, saves) must be made with this same key.
void Scramble(std::uint8_t* bytes, std::size_t count);
void Unscramble(std::uint8_t* bytes, std::size_t count);
