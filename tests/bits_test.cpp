// The comparators every suite judges results with: equal pairs are equal,
// and every pair that differs (NaN against a number, signed zeros, one ulp,
// an infinity) differs, as much as it should.
#include "bits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(Bits, TellApartWhatDiffersAndOnlyThat)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct Pair {
        double a, b;
        bool same;
        std::uint64_t ulps;
    };
    const Pair pairs[] = {
        {1.5, 1.5, true, 0},
        {nan, -nan, true, 0},
        {nan, 0.0, false, UINT64_MAX},
        {0.0, nan, false, UINT64_MAX},
        {nan, inf, false, UINT64_MAX},
        {1.0, nan, false, UINT64_MAX},
        {0.0, -0.0, false, 0},
        {1.0, std::nextafter(1.0, 2.0), false, 1},
        {-1.0, std::nextafter(-1.0, -2.0), false, 1},
        {tiny, -tiny, false, 2},
        {inf, std::numeric_limits<double>::max(), false, 1},
        {inf, -inf, false, 0xFFE0000000000000ull},
        {2.0, 1.0, false, std::uint64_t(1) << 52},
    };
    for (const Pair& p : pairs) {
        EXPECT_EQ(sameBits(p.a, p.b), p.same) << p.a << " against " << p.b;
        EXPECT_EQ(sameBits(p.b, p.a), p.same) << p.b << " against " << p.a;
        EXPECT_EQ(ulpDistance(p.a, p.b), p.ulps) << p.a << " against " << p.b;
        EXPECT_EQ(ulpDistance(p.b, p.a), p.ulps) << p.b << " against " << p.a;
    }
    EXPECT_EQ(fromBits(bitsOf(-2.5)), -2.5);
}

} // namespace
