#include "files/StringUtils.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void Trim(std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1])) --end;
    std::size_t begin = 0;
    while (begin < end && IsSpace(text[begin])) ++begin;
    text.erase(end);
    text.erase(0, begin);
}

bool IsNumber(std::string_view text)
{
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) return false;
    return true;
}

bool IsInteger(std::string_view text)
{
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

namespace {

// Leading blanks as the C library counts them, then an optional sign.
std::size_t SkipBlanksAndSign(std::string_view text, bool& negative)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

bool ParseLeadingInt(std::string_view text, int& out)
{
    bool negative = false;
    std::size_t i = SkipBlanksAndSign(text, negative);
    if (i >= text.size() || !IsDigit(text[i])) return false;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit) value = limit;  // saturate, and keep reading the digits
    }
    out = static_cast<int>(negative ? -value : value);
    return true;
}

bool ParseLeadingDouble(std::string_view text, double& out)
{
    bool negative = false;
    std::size_t i = SkipBlanksAndSign(text, negative);
    // from_chars would also take "inf" and "nan": not numbers here.
    if (i >= text.size() || !(IsDigit(text[i]) || text[i] == '.')) return false;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    double value = 0.0;
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::invalid_argument) return false;
    if (ec == std::errc::result_out_of_range) {
        // Too small or too large for a double: the exponent's sign tells which.
        std::string_view digits(first, static_cast<std::size_t>(end - first));
        const std::size_t e = digits.find_first_of("eE");
        value = (e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-') ? 0.0
                                                                                               : DBL_MAX;
    }
    out = negative ? -value : value;
    return true;
}

bool ParseLeadingFloat(std::string_view text, float& out)
{
    double value = 0.0;
    if (!ParseLeadingDouble(text, value)) return false;
    out = static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
    return true;
}

int ParseInt(std::string_view text)
{
    int value = 0;
    return ParseLeadingInt(text, value) ? value : 0;
}

float ParseFloat(std::string_view text)
{
    float value = 0.0f;
    return ParseLeadingFloat(text, value) ? value : 0.0f;
}

void CutAtCharacter(std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes) return;
    std::size_t cut = maxBytes;
    // Continuation bytes (10xxxxxx) belong to the character before them.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
}

namespace {

// The length of the well-formed UTF-8 character at the start of text that
// a terminal shows (no C1 control), or 0.
std::size_t PrintableCharacterLength(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead >= 0x20 && lead < 0x7f) return 1;
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xc2 && lead <= 0xdf) length = 2, code = lead & 0x1fu;
    else if (lead >= 0xe0 && lead <= 0xef) length = 3, code = lead & 0x0fu;
    else if (lead >= 0xf0 && lead <= 0xf4) length = 4, code = lead & 0x07u;
    else return 0;
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0) != 0x80) return 0;
        code = code << 6 | (byte(i) & 0x3fu);
    }
    // Overlong forms, surrogates, beyond U+10FFFF, and the C1 controls.
    static constexpr std::uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return 0;
    if (code < 0xa0) return 0;
    return length;
}

}  // namespace

std::string NameForMessage(std::string_view name)
{
    constexpr std::size_t kLongest = 64;
    // Byte for byte: a character a terminal shows stays, any other byte
    // (control bytes, bytes of no well-formed character) becomes "?".
    std::string shown;
    for (std::size_t i = 0; i < name.size() && shown.size() < kLongest + 4;) {
        const std::size_t length = PrintableCharacterLength(name.substr(i));
        if (length == 0) {
            shown += '?';
            ++i;
        } else {
            shown.append(name.substr(i, length));
            i += length;
        }
    }
    if (name.size() <= kLongest) return shown;
    CutAtCharacter(shown, kLongest);
    return shown + "...";
}
