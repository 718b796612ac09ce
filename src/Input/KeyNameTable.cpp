/*
 * Maps key codes to the names that bindings use, and back. GetKeyName reads the table by code and
 * answers "undefined" for any code outside it. LookupKeyCode scans the table linearly from code 1
 * and returns the first exact match, so repeated names resolve to their lowest code.
 */
#include "Input/KeyNameTable.h"

namespace {

// Each row holds eight names, and its trailing comment gives the hex code of the row's first name.
// The table has exactly kKeyNameCount (212) entries, from 0x00 to 0xD3. Names are matched case for
// case, so "Numpad =" at 0x8D and "NumPad 7" at 0x47 differ in how "pad" is written, and a binding
// must spell each one as it stands here.
const char* const kKeyNames[kKeyNameCount] = {
    "undefined", "Esc", "1", "2", "3", "4", "5", "6",  // 00
    "7", "8", "9", "0", "-", "=", "Backspace", "Tab",  // 08
    "Q", "W", "E", "R", "T", "Y", "U", "I",  // 10
    "O", "P", "[", "]", "Enter", "LCtrl", "A", "S",  // 18
    "D", "F", "G", "H", "J", "K", "L", ";",  // 20
    "'", "`", "LShift", "\\", "Z", "X", "C", "V",  // 28
    "B", "N", "M", ",", ".", "/", "RShift", "*",  // 30
    "LAlt", "Space", "CapsLock", "F1", "F2", "F3", "F4", "F5",  // 38
    "F6", "F7", "F8", "F9", "F10", "NumLock", "ScrollLock", "NumPad 7",  // 40
    "NumPad 8", "NumPad 9", "NumPad -", "NumPad 4", "NumPad 5", "NumPad 6", "NumPad +", "NumPad 1",  // 48
    "NumPad 2", "NumPad 3", "NumPad 0", "NumPad .", "undefined", "undefined", "undefined", "F11",  // 50
    "F12", "undefined", "undefined", "undefined", "undefined", "undefined", "undefined", "undefined",  // 58
    "undefined", "undefined", "undefined", "undefined", "F13", "F14", "F15", "undefined",  // 60
    "undefined", "undefined", "undefined", "undefined", "undefined", "undefined", "undefined", "undefined",  // 68
    "Kana", "undefined", "undefined", "undefined", "undefined", "undefined", "undefined", "undefined",  // 70
    "undefined", "Convert", "undefined", "NoConvert", "undefined", "Yen", "undefined", "undefined",  // 78
    "undefined", "undefined", "undefined", "undefined", "undefined", "undefined", "undefined", "undefined",  // 80
    "undefined", "undefined", "undefined", "undefined", "undefined", "Numpad =", "undefined", "undefined",  // 88
    "CircumFlex", "@", ":", "_", "Kanji", "Stop", "Ax", "Unlabeled",  // 90
    "undefined", "undefined", "undefined", "undefined", "NumPad Enter", "RCtrl", "undefined", "undefined",  // 98
    "undefined", "undefined", "undefined", "undefined", "undefined", "undefined", "undefined", "undefined",  // A0
    "undefined", "undefined", "undefined", "undefined", "undefined", "undefined", "undefined", "undefined",  // A8
    "undefined", "undefined", "undefined", "Numpad ,", "undefined", "Numpad /", "undefined", "SysRq",  // B0
    "RAlt", "undefined", "undefined", "undefined", "undefined", "undefined", "undefined", "undefined",  // B8
    "undefined", "undefined", "undefined", "undefined", "undefined", "Pause", "undefined", "Home",  // C0
    "Up", "PgUp", "undefined", "Left", "undefined", "Right", "undefined", "End",  // C8
    "Down", "PgDn", "Ins", "Del",  // D0
};

}  // namespace

const char* GetKeyName(int code)
{
    // Negative codes fall out here too. For example, -1 and 0xD4 (212) both answer "undefined".
    if (code < 0 || code >= kKeyNameCount) return "undefined";
    return kKeyNames[code];
}

std::uint8_t LookupKeyCode(std::string_view name)
{
    // The scan starts at 1, so code 0 is never returned for a match. A name not in the table and a
    // mouse name such as "mlb" both fall through to 0.
    for (int code = 1; code < kKeyNameCount; ++code)
        if (name == kKeyNames[code]) return static_cast<std::uint8_t>(code);
    return 0;
}
