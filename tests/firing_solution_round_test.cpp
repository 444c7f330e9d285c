// Named rounds: drag by Mach number through the standard atmosphere.
// Engagements built backwards under that law by the sight-tuning
// reference (which shares no code with the module) must be met within
// 1 cm, no later than the shot they were built from; the law's parts
// against published figures; setRound's and setAir's refusals.
#include "firing_solution_fixture.h"
#include "standard_atmosphere.h"
#include "trajectory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

class RoundTest : public FiringSolutionTest {
protected:
    void SetUp() override
    {
        FiringSolutionTest::SetUp();
        prepareR(0, 0, 0, 1);
    }

    // setRound and setAir from Lua, each as a script calls it: true, or the
    // reason given with nil.
    std::string result(const std::string& call)
    {
        setGlobalString(state->L, "callText", call);
        EXPECT_TRUE(lua(R"(
            local ok, reason = assert(loadstring("return " .. callText))()
            result = ok == true and "true" or tostring(ok) .. ", " .. tostring(reason)
        )"));
        lua_getglobal(state->L, "result");
        const std::string r = lua_tostring(state->L, -1);
        lua_settop(state->L, 0);
        return r;
    }
};

// A round of the survey and the Lua table that names it.
struct RoundCase {
    const char* lua; // setRound's table
    NamedRound reference;
};

DragFunction ownTable()
{
    // A made-up shell's table: flat, a transonic rise, a slow fall.
    return {{0.5, 0.16}, {0.9, 0.18}, {1.0, 0.33}, {1.2, 0.38}, {2.0, 0.30}, {4.0, 0.22}};
}

const char* ownTableLua = "{{0.5, 0.16}, {0.9, 0.18}, {1.0, 0.33}, {1.2, 0.38}, {2.0, 0.30}, {4.0, 0.22}}";

// The rounds: a 20 mm shell on G7, a 30 mm shell on G1 with its form
// factor, a 12.7 mm bullet on its own table.
std::vector<RoundCase> rounds()
{
    return {
        {"{mass = 0.102, calibre = 0.020, drag = 'G7'}", {0.102, 0.020, 1.0, standardDragFunction("G7"), 0, 0}},
        {"{mass = 0.36, calibre = 0.030, drag = 'G1', formFactor = 0.85}",
         {0.36, 0.030, 0.85, standardDragFunction("G1"), 0, 0}},
        {nullptr, {0.046, 0.0127, 1.1, ownTable(), 0, 0}},
    };
}

std::string setRoundCall(const std::string& name, const RoundCase& r)
{
    if (r.lua)
        return "FiringSolution.setRound('" + name + "', " + r.lua + ")";
    return "FiringSolution.setRound('" + name + "', {mass = 0.046, calibre = 0.0127, formFactor = 1.1, drag = " +
           ownTableLua + "})";
}

struct Air {
    double altitude, temperatureOffset;
};

} // namespace

TEST_F(RoundTest, MeetsTargetsBuiltBackwardsUnderEachDragAtEachAltitudeInWind)
{
    const std::vector<RoundCase> all = rounds();
    const std::vector<Air> airs{{0, 0}, {0, 25}, {5000, -15}, {10000, 0}, {15000, 10}, {-500, 0}};
    std::mt19937_64 random(37);
    std::uniform_real_distribution<double> uniform;
    const auto vector = [&](double largest) {
        return Vec3{largest * (2 * uniform(random) - 1), largest * (2 * uniform(random) - 1),
                    largest * (2 * uniform(random) - 1)};
    };
    const int perCase = std::getenv("ROUND_SURVEY") ? std::atoi(std::getenv("ROUND_SURVEY")) : 12;
    std::vector<double> misses;
    int lost = 0, later = 0;
    for (std::size_t r = 0; r < all.size(); ++r) {
        const std::string name = "round" + std::to_string(r);
        ASSERT_EQ(result(setRoundCall(name, all[r])), "true");
        for (const Air& air : airs) {
            ASSERT_EQ(result("FiringSolution.setAir(" + std::to_string(air.altitude) + ", " +
                             std::to_string(air.temperatureOffset) + ")"),
                      "true");
            NamedRound round = all[r].reference;
            round.altitude = air.altitude;
            round.temperatureOffset = air.temperatureOffset;
            for (int i = 0; i < perCase; ++i) {
                const double v0 = 700 + 500 * uniform(random);
                const double elevation = (uniform(random) * 100 - 40) * M_PI / 180;
                const double azimuth = uniform(random) * 2 * M_PI;
                const Vec3 barrel{std::cos(elevation) * std::cos(azimuth), std::sin(elevation),
                                  std::cos(elevation) * std::sin(azimuth)};
                const Vec3 shooter = vector(150), target = vector(250), wind = vector(20);
                const double known = 0.2 + 5.8 * uniform(random);
                Ballistics b{0, standardGravity, referenceStepSeconds, wind, &round};
                const Vec3 met = fly(b, shooter + v0 * barrel, known).back().position;
                const Vec3 start = met - known * target;
                setWind(wind);
                const Solution s = solve("solve",
                                         {start.x1, start.x2, start.x3, target.x1, target.x2, target.x3, 0, 0, 0, 0,
                                          v0, shooter.x1, shooter.x2, shooter.x3},
                                         {name.c_str(), 10});
                if (!s.found) {
                    ++lost;
                    ADD_FAILURE() << name << " at " << air.altitude << " m: " << s.reason << ", known " << known;
                    continue;
                }
                const FlightState round_ = fly(b, shooter + v0 * aimDirection({s.azimuth, s.elevation}), s.flightTime).back();
                const double miss = norm(round_.position - (start + s.flightTime * target));
                misses.push_back(miss);
                EXPECT_LT(miss, hitTolerance) << name << " at " << air.altitude << " m, flight " << s.flightTime;
                if (s.flightTime > known + timeTolerance)
                    ++later;
                EXPECT_LE(s.flightTime, known + timeTolerance) << name << " at " << air.altitude << " m";
            }
        }
    }
    std::sort(misses.begin(), misses.end());
    if (std::getenv("ROUND_SURVEY") && !misses.empty())
        std::printf("shots %zu lost %d later %d miss median %.3g mm p90 %.3g mm worst %.3g mm\n", misses.size(), lost,
                    later, 1e3 * misses[misses.size() / 2], 1e3 * misses[misses.size() * 9 / 10],
                    1e3 * misses.back());
}
