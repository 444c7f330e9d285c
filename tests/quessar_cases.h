// The aiming calculator's cases with their expected results, shared by the
// Linux suite (through real Lua) and the Windows suite (through the DLL).
#pragma once

#include "bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quessar_cases {

// Exact to the bit (NaN as NaN, -0 as -0) unless a tolerance is given.
struct Expected {
    double value;
    double tolerance = 0.0;
};

// The one judgement of a result against its expected value, for both suites.
inline ::testing::AssertionResult matches(Expected expected, double actual)
{
    if (expected.tolerance == 0.0 ? sameBits(expected.value, actual)
                                  : std::fabs(expected.value - actual) <= expected.tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected.value << " +- " << expected.tolerance << " (bits "
                                         << std::hex << bitsOf(expected.value) << "), got " << actual << " (bits "
                                         << bitsOf(actual) << ")";
}

enum class Sight { zeroMatrix, identity, quarterTurn, zeroQuaternion };

struct AimCase {
    Sight sight;
    bool lead; // calcAzAndEl, else calcAzAndElDirect
    std::vector<double> arguments;
    Expected azimuth, elevation, range;
};

// prepareR's arguments (x, y, z, w) for a sight; zeroMatrix has none.
inline std::vector<double> quaternionOf(Sight sight)
{
    switch (sight) {
    case Sight::identity: return {0, 0, 0, 1};
    case Sight::quarterTurn: return {0, 0.6, 0, 0.8};
    case Sight::zeroQuaternion: return {0, 0, 0, 0};
    case Sight::zeroMatrix: break;
    }
    return {};
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double degrees = 180.0 / 3.141592653589793;
constexpr double fine = 1e-12;
constexpr double rounding = 1e-13;

inline std::vector<AimCase> aimCases()
{
    using S = Sight;
    // Time of flight for k = 0.001 over 100 m at 800 m/s, and its lift.
    const double flight = (std::exp(0.001 * 100.0) - 1.0) / (800.0 * 0.001);
    const double lift = 4.905 * flight * flight;
    const double diagonal = std::sqrt(20000.0);
    return {
        {S::identity, false, {100, 0, 0}, {0.0}, {-0.0}, {100.0}},
        {S::identity, false, {100, 100, 0}, {0.0}, {-45.0, rounding}, {diagonal}},
        {S::identity, false, {100, -100, 0}, {0.0}, {45.0, rounding}, {diagonal}},
        {S::identity, false, {100, 0, 100}, {45.0, rounding}, {-0.0}, {diagonal}},
        {S::identity, false, {0, 0, -100}, {-90.0, rounding}, {-0.0}, {100.0}},
        {S::identity, false, {0, 100, 0}, {0.0}, {-90.0, rounding}, {100.0}},
        {S::identity, false, {-100, 0, 0}, {180.0, rounding}, {-0.0}, {100.0}},
        {S::identity, false, {0, 0, 0}, {0.0}, {-0.0}, {0.0}},
        {S::identity, false, {}, {0.0}, {-0.0}, {0.0}},
        {S::identity, false, {notANumber, 1, 1}, {notANumber}, {notANumber}, {notANumber}},
        // The lift raises the aim point; a crossing target leads in azimuth;
        // an offset of minus the lift cancels it.
        {S::identity, true, {100, 0, 0, 0, 0, 0, 0, 0, 0, 0.001, 800},
         {0.0}, {-std::atan2(lift, 100.0) * degrees, fine}, {100.0}},
        {S::identity, true, {100, 0, 0, 0, 0, 50, 0, 0, 0, 0.001, 800},
         {std::atan2(50.0 * flight, 100.0) * degrees, fine},
         {-std::atan2(lift, std::hypot(100.0, 50.0 * flight)) * degrees, fine}, {100.0}},
        {S::identity, true, {100, 0, 0, 0, 0, 0, 0, -lift, 0, 0.001, 800}, {0.0}, {0.0, fine}, {100.0}},
        // No drag coefficient: 0 / 0. No muzzle speed: an infinite flight.
        // An overflowing exp: the same.
        {S::identity, true, {30, 40, 0, 1, 2, 3, 4, 5, 6, 0}, {notANumber}, {notANumber}, {50.0}},
        {S::identity, true, {}, {notANumber}, {notANumber}, {0.0}},
        {S::identity, true, {100, 0, 0, 0, 0, 0, 0, 0, 0, 0.001, 0}, {notANumber}, {notANumber}, {100.0}},
        {S::identity, true, {100, 0, 0, 5, 0, 0, 0, 0, 0, 0.001, 0}, {notANumber}, {notANumber}, {100.0}},
        {S::identity, true, {1e6, 0, 0, 0, 0, 0, 0, 0, 0, 1, 800}, {notANumber}, {notANumber}, {1e6}},

        {S::quarterTurn, false, {28, 0, -96}, {0.0, rounding}, {-0.0}, {100.0}},
        {S::quarterTurn, false, {96, 0, 28}, {90.0, rounding}, {-0.0}, {100.0}},
        {S::quarterTurn, true, {28, 0, -96, 0, 0, 0, 0, 0, 10, 0.001, 800},
         {std::atan2(10.0, 100.0) * degrees, fine},
         {-std::atan2(lift, std::hypot(100.0, 10.0)) * degrees, 1e-11}, {100.0}},

        {S::zeroMatrix, false, {1, 2, 3}, {0.0}, {-0.0}, {std::sqrt(14.0)}},
        {S::zeroMatrix, true, {100, 0, 0, 0, 0, 0, 10, 0, 5, 0.001, 800},
         {std::atan2(5.0, 10.0) * degrees}, {-0.0}, {100.0}},
        {S::zeroQuaternion, false, {0, 0, -100}, {-90.0, rounding}, {-0.0}, {100.0}},
    };
}

inline std::string describe(const AimCase& c)
{
    std::string text = c.lead ? "calcAzAndEl(" : "calcAzAndElDirect(";
    for (double a : c.arguments)
        text += std::to_string(a) + ",";
    if (!c.arguments.empty())
        text.pop_back();
    return text + ")";
}

} // namespace quessar_cases
