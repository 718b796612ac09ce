#pragma once
#include <string>
#include <string_view>

// Case folding of file names and keys: A to Z become a to z, every other
// byte stays, whatever the locale.
namespace plat {

void ToLower(std::string& text);
std::string ToLowerCopy(std::string_view text);

}  // namespace plat
