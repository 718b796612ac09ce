#pragma once
#include <cstdint>
#include <string_view>

// The names of the keys by key code, as Actions.cfg and key assignment
// use them. Codes without a key name are "undefined".
inline constexpr int kKeyNameCount = 212;

// The name of a key code; "undefined" also for codes past the table.
const char* GetKeyName(int code);

// The first code from 1 up whose name equals the given one exactly; 0 when
// none does. "undefined" therefore answers 0x54.
std::uint8_t LookupKeyCode(std::string_view name);
