#pragma once
#include <string>
#include <string_view>

#include "platform/system/AsciiText.h"

// Space, tab, carriage return and line feed.
bool IsSpace(char c);
// Removes IsSpace characters at both ends, in place.
void Trim(std::string& text);
// A to Z become a to z; every other byte stays, whatever the locale. The
// platform's file search folds names the same way, so the helpers live there.
using plat::ToLower;
using plat::ToLowerCopy;
// Every character a digit, "." or "-" (the empty text answers true).
bool IsNumber(std::string_view text);
// Every character a digit or "-" (the empty text answers true).
bool IsInteger(std::string_view text);

// Cuts text to at most maxBytes bytes, never inside a UTF-8 character:
// a character the cut would split goes whole.
void CutAtCharacter(std::string& text, std::size_t maxBytes);

// A name or line from a data file as a message shows it: control bytes
// and bytes that form no UTF-8 character (random bytes) become "?", and one
// longer than 64 bytes (a damaged record can carry a whole file in its
// name) is cut at a character's boundary and ends in "...".
std::string NameForMessage(std::string_view name);

// The number at the start of text, read the way the data files expect
// whatever the user's locale: leading blanks skipped, an optional sign,
// then as many characters as form the number; the rest is ignored.
// False when no number stands there (out is then untouched). Values out
// of range saturate; infinities and NaN are not numbers.
bool ParseLeadingInt(std::string_view text, int& out);
bool ParseLeadingFloat(std::string_view text, float& out);
bool ParseLeadingDouble(std::string_view text, double& out);
// The same, with 0 when no number stands there.
int ParseInt(std::string_view text);
float ParseFloat(std::string_view text);
