// Melquist.dll under Wine: the Linux suite's edge cases and pinned results.
#include "pins/pinned_calls.h"
#include "quessar_cases.h"
#include "windows_module.h"

#include <cstdint>

namespace {

using namespace quessar_cases;

} // namespace

TEST(MelquistDll, GivesTheEdgeCasesResults)
{
    for (const AimCase& c : aimCases()) {
        Module quessar(L"Melquist.dll", "luaopen_Quessar", "Quessar");
        if (c.sight != Sight::zeroMatrix) {
            EXPECT_TRUE(quessar.call("prepareR", quaternionOf(c.sight)).empty()) << "prepareR returns nothing";
        }
        const std::vector<double> got = quessar.call(c.lead ? "calcAzAndEl" : "calcAzAndElDirect", c.arguments);
        ASSERT_EQ(got.size(), 3u) << describe(c);
        EXPECT_TRUE(matches(c.azimuth, got[0])) << describe(c) << " azimuth";
        EXPECT_TRUE(matches(c.elevation, got[1])) << describe(c) << " elevation";
        EXPECT_TRUE(matches(c.range, got[2])) << describe(c) << " range";
    }
}

// The Linux suite's pinned results. The math library the DLL links (MinGW's
// and msvcrt's atan2 and exp) rounds differently from glibc's in the last
// place for the values listed here, as measured: each of those may be off by
// the measured distance (docs/reliability.md), every other one must match
// to the bit.
struct KnownDifference {
    int result;               // 0 azimuth, 1 elevation, 2 range
    std::uint64_t pinnedBits; // the Linux result, which names the case wherever the generator puts it
    std::uint64_t ulps;
};
// The elevation of a lead-point solution (pinned case 71 when measured).
constexpr KnownDifference differsFromGlibc[] = {{1, 0x4030608a5979977au, 1}};

std::uint64_t allowedUlps(int result, double pinned)
{
    for (const KnownDifference& d : differsFromGlibc)
        if (d.result == result && d.pinnedBits == bitsOf(pinned))
            return d.ulps;
    return 0;
}

TEST(MelquistDll, MatchesThePinnedResults)
{
    std::uint64_t worst = 0;
    int differing = 0, values = 0;
    Module quessar(L"Melquist.dll", "luaopen_Quessar", "Quessar");
    for (const PinnedCall& call : pinnedCalls()) {
        if (!call.quaternion.empty())
            quessar.call("prepareR", call.quaternion);
        const std::vector<double> got = quessar.call(call.function, call.arguments);
        ASSERT_EQ(got.size(), 3u);
        for (int r = 0; r < 3; ++r) {
            const double expected = call.results[r];
            const std::uint64_t distance = ulpDistance(expected, got[r]);
            ++values;
            if (distance != 0) {
                ++differing;
                std::printf("%s, result %d: %d ulp from glibc's\n", describe(call).c_str(), r, int(distance));
            }
            if (distance > worst)
                worst = distance;
            EXPECT_LE(distance, allowedUlps(r, expected))
                << describe(call) << ", result " << r << ": expected " << expected << ", got " << got[r];
            if (std::isnan(expected) || expected == 0) {
                EXPECT_EQ(std::signbit(expected) || std::isnan(expected), std::signbit(got[r]) || std::isnan(got[r]))
                    << describe(call) << ": the sign of a zero";
            }
        }
    }
    RecordProperty("valuesDifferingFromGlibc", differing);
    RecordProperty("worstUlps", static_cast<int>(worst));
    std::printf("pinned results: %d of %d values differ from glibc's, by at most %d ulp\n", differing, values,
                static_cast<int>(worst));
}
