#include "core/CPDator.h"

#include <charconv>
#include <climits>

#include "core/TruncToInt.h"
#include "files/StringUtils.h"

namespace {

// The whole number at the start, its fraction and exponent included, and
// its integer part kept (saturated): "1e3" is 1000, never 1. A text that
// does not begin with digits is no number, as before.
bool ReadNumber(std::string_view text, int& value)
{
    int digits = 0;
    double number = 0.0;
    if (!ParseLeadingInt(text, digits) || !ParseLeadingDouble(text, number)) return false;
    value = TruncToInt(number);
    return true;
}

bool ReadNumber(std::string_view text, float& value)
{
    return ParseLeadingFloat(text, value);
}

// Integer sums saturate rather than overflow.
int Combine(int a, int b, int sign)
{
    const long long sum = static_cast<long long>(a) + sign * static_cast<long long>(b);
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : static_cast<int>(sum);
}

float Combine(float a, float b, int sign)
{
    return a + static_cast<float>(sign) * b;
}

std::string Format(int value)
{
    return std::to_string(value);
}

// What a stream writes by default, in the "C" locale whatever the user's.
std::string Format(float value)
{
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

}  // namespace

template <class T>
CPDatorBase* CPDator<T>::Set(std::string_view text)
{
    T value{};
    if (ReadNumber(text, value)) Value() = value;
    return this;
}

template <class T>
CPDatorBase* CPDator<T>::Add(std::string_view text)
{
    T value{};
    if (ReadNumber(text, value)) Value() = Combine(Value(), value, 1);
    return this;
}

template <class T>
CPDatorBase* CPDator<T>::Sub(std::string_view text)
{
    T value{};
    if (ReadNumber(text, value)) Value() = Combine(Value(), value, -1);
    return this;
}

template <class T>
std::string CPDator<T>::ToString()
{
    return Format(Value());
}

template class CPDator<int>;
template class CPDator<float>;
