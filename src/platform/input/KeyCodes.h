#pragma once
#include <cstdint>

namespace plat {

// Keys are numbered by the scan codes of the classic PC keyboard; keys
// reached through the extended prefix have 0x80 added.
inline constexpr int kKeyCodeCount = 256;

// The key code of an SDL scancode; 0 for a key that has none.
std::uint8_t KeyCodeOfScancode(int scancode);

// How many SDL scancodes there are (the table's size).
int GetScancodeCount();

}  // namespace plat
