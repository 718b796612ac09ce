/*
 * Folds ASCII letters to lower case byte by byte; ToLowerCopy folds a copy of the view.
 */
#include "platform/system/AsciiText.h"

namespace plat {

void ToLower(std::string& text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

std::string ToLowerCopy(std::string_view text)
{
    std::string lower(text);
    ToLower(lower);
    return lower;
}

}  // namespace plat
