#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

// A number truncated toward zero; beyond the 32-bit range it saturates and
// NaN gives 0, where a plain conversion would be undefined.
inline std::int32_t TruncToInt(double number)
{
    const double value = std::trunc(number);
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// A wide integer held to the 32-bit range.
inline std::int32_t SaturateToInt(std::int64_t value)
{
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// a + b, held to the 32-bit range where the sum would overflow.
inline std::int32_t AddSaturated(std::int32_t a, std::int32_t b)
{
    return SaturateToInt(std::int64_t{a} + std::int64_t{b});
}
