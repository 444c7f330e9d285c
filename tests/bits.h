// Doubles as bit patterns, for comparing results to the bit: shared by the
// Linux suite, the fuzzers and the Windows suite.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

inline std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline double fromBits(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Equal to the bit, signed zeros told apart, any NaN equal to any NaN.
inline bool sameBits(double expected, double actual)
{
    if (std::isnan(expected) || std::isnan(actual))
        return std::isnan(expected) && std::isnan(actual);
    return bitsOf(expected) == bitsOf(actual);
}

// Distance in units in the last place; NaN to NaN is 0, and so is -0 to +0
// (the signs of zeros are a separate question); NaN to a number is the most.
inline std::uint64_t ulpDistance(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) ? 0 : UINT64_MAX;
    // Doubles in the order of their values, as unsigned integers.
    auto ordered = [](double v) {
        constexpr std::uint64_t sign = std::uint64_t(1) << 63;
        const std::uint64_t bits = bitsOf(v);
        return (bits & sign) != 0 ? sign - (bits & ~sign) : sign + bits;
    };
    const std::uint64_t x = ordered(a), y = ordered(b);
    return x > y ? x - y : y - x;
}
