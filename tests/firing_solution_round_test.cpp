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

// Rows a hundredth of a Mach number apart where the coefficient turns
// sharply (found by the fuzzer): a step that starts on a new row's segment
// must foresee the next row by that segment's drag, not the last one's.
DragFunction closeRows()
{
    return {{0.5137, 0.3055}, {1.2892, 0.3349}, {1.2992, 0.3672}, {1.3122, 0.2653},
            {1.5172, 0.2908}, {2.2927, 0.3189}, {3.0681, 0.3496}};
}

// The rounds: a 20 mm shell on G7, a 30 mm shell on G1 with its form
// factor, a 12.7 mm bullet on its own table, a 30 mm shell on rows close
// together.
std::vector<RoundCase> rounds()
{
    return {
        {"{mass = 0.102, calibre = 0.020, drag = 'G7'}", {0.102, 0.020, 1.0, standardDragFunction("G7"), 0, 0}},
        {"{mass = 0.36, calibre = 0.030, drag = 'G1', formFactor = 0.85}",
         {0.36, 0.030, 0.85, standardDragFunction("G1"), 0, 0}},
        {nullptr, {0.046, 0.0127, 1.1, ownTable(), 0, 0}},
        {"{mass = 0.293, calibre = 0.0307, formFactor = 1.25, drag = {{0.5137, 0.3055}, {1.2892, 0.3349}, "
         "{1.2992, 0.3672}, {1.3122, 0.2653}, {1.5172, 0.2908}, {2.2927, 0.3189}, {3.0681, 0.3496}}}",
         {0.293, 0.0307, 1.25, closeRows(), 0, 0}},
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
                // The last two of each case's shots fly long, 10 to 25 s.
                const double known = i < perCase - 2 ? 0.2 + 5.8 * uniform(random) : 10 + 15 * uniform(random);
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

TEST_F(RoundTest, RefusesBadRoundsAndBadAirKeepingWhatWasSetBefore)
{
    ASSERT_EQ(result("FiringSolution.setRound('shell', {mass = 0.102, calibre = 0.020, drag = 'G7'})"), "true");
    ASSERT_EQ(result("FiringSolution.setAir(5000, 10)"), "true");
    const std::vector<double> engagement{1500, 300, 200, 100, 0, -50, 0, 0, 0, 0, 1000};
    const Solution before = solve("solve", engagement, {"shell", 10});
    ASSERT_TRUE(before.found);
    struct Bad {
        const char* call;
        const char* reason;
    };
    const std::string table = "drag = 'G7'";
    for (const Bad& b : std::vector<Bad>{
             {"setRound('shell', {calibre = 0.02, drag = 'G7'})", "bad mass"},
             {"setRound('shell', {mass = 0, calibre = 0.02, drag = 'G7'})", "bad mass"},
             {"setRound('shell', {mass = -1, calibre = 0.02, drag = 'G7'})", "bad mass"},
             {"setRound('shell', {mass = 1/0, calibre = 0.02, drag = 'G7'})", "bad mass"},
             {"setRound('shell', {mass = 0/0, calibre = 0.02, drag = 'G7'})", "bad mass"},
             {"setRound('shell', {mass = 'heavy', calibre = 0.02, drag = 'G7'})", "bad mass"},
             {"setRound('shell', {mass = 0.1, calibre = 0, drag = 'G7'})", "bad calibre"},
             {"setRound('shell', {mass = 0.1, calibre = 0.02, drag = 'G7', formFactor = 0})", "bad form factor"},
             {"setRound('shell', {mass = 0.1, calibre = 0.02, drag = 'G7', formFactor = -1})", "bad form factor"},
             {"setRound('shell', {mass = 0.1, calibre = 0.02, drag = 'G8'})", "unknown drag"},
             {"setRound('shell', {mass = 0.1, calibre = 0.02, drag = 'g7'})", "unknown drag"},
             {"setRound('shell', {mass = 0.1, calibre = 0.02})", "bad drag table"},
             {"setRound('shell', {mass = 0.1, calibre = 0.02, drag = {{0, 0.3}}})", "bad drag table"},
             {"setRound('shell', {mass = 0.1, calibre = 0.02, drag = {{0, 0.3}, {0, 0.4}}})", "bad drag table"},
             {"setRound('shell', {mass = 0.1, calibre = 0.02, drag = {{1, 0.3}, {0.5, 0.4}}})", "bad drag table"},
             {"setRound('shell', {mass = 0.1, calibre = 0.02, drag = {{-0.1, 0.3}, {1, 0.4}}})", "bad drag table"},
             {"setRound('shell', {mass = 0.1, calibre = 0.02, drag = {{0, -0.3}, {1, 0.4}}})", "bad drag table"},
             {"setRound('shell', {mass = 0.1, calibre = 0.02, drag = {{0, 0.3}, {1, 0/0}}})", "bad drag table"},
             {"setRound('shell', {mass = 0.1, calibre = 0.02, drag = {{0, 0.3}, {1}}})", "bad drag table"},
             {"setRound('shell', {mass = 0.1, calibre = 0.02, drag = {{0, 0.3}, {1, 0.4, 2}}})", "bad drag table"},
             {"setRound('shell', {mass = 0.1, calibre = 0.02, drag = {{0, 0.3}, 'row'}})", "bad drag table"},
             {"setRound('shell', {mass = 0.1, calibre = 0.02, drag = (function() local t = {} for i = 1, 257 do "
              "t[i] = {i / 100, 0.3} end return t end)()})",
              "bad drag table"},
             {"setRound('shell', 7)", "bad round"},
             {"setRound('', {mass = 0.1, calibre = 0.02, drag = 'G1'})", "bad round name"},
             {"setRound('12', {mass = 0.1, calibre = 0.02, drag = 'G1'})", "bad round name"},
             {"setRound(12, {mass = 0.1, calibre = 0.02, drag = 'G1'})", "bad round name"},
             {"setRound(nil, {mass = 0.1, calibre = 0.02, drag = 'G1'})", "bad round name"},
             {"setRound(string.rep('x', 256), {mass = 0.1, calibre = 0.02, drag = 'G1'})", "bad round name"},
             {"setAir(0/0)", "bad air"},
             {"setAir(1/0)", "bad air"},
             {"setAir()", "bad air"},
             {"setAir('high')", "bad air"},
             {"setAir(-1000.001)", "bad air"},
             {"setAir(30000.001)", "bad air"},
             {"setAir(0, 60.001)", "bad air"},
             {"setAir(0, -60.001)", "bad air"},
             {"setAir(0, 0/0)", "bad air"},
             {"setAir(0, 'warm')", "bad air"},
         }) {
        EXPECT_EQ(result(std::string("FiringSolution.") + b.call), std::string("nil, ") + b.reason) << b.call;
        const Solution after = solve("solve", engagement, {"shell", 10});
        ASSERT_TRUE(after.found) << b.call;
        EXPECT_TRUE(sameDouble(before.flightTime, after.flightTime)) << b.call;
        EXPECT_TRUE(sameDouble(before.elevation, after.elevation)) << b.call;
    }
    // The limits themselves are air; 256 rows are a table.
    for (const char* good : {"setAir(-1000, 60)", "setAir(30000, -60)",
                             "setRound(string.rep('x', 255), {mass = 0.1, calibre = 0.02, drag = 'G1'})",
                             "setRound('a\\0b', {mass = 0.1, calibre = 0.02, drag = 'G1'})",
                             "setRound('wide', {mass = 0.1, calibre = 0.02, drag = (function() local t = {} for i = 1, "
                             "256 do t[i] = {i / 100, 0.3} end return t end)()})",
                             "setRound('from Mach 2', {mass = 0.1, calibre = 0.02, drag = {{2, 0.3}, {3, 0}}})"})
        EXPECT_EQ(result(std::string("FiringSolution.") + good), "true") << good;
}

TEST_F(RoundTest, NamesSixtyFourRoundsAndReplacesOneNamedAgain)
{
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(result("FiringSolution.setRound('r" + std::to_string(i) + "', {mass = " + std::to_string(0.05 + 0.01 * i) +
                         ", calibre = 0.02, drag = 'G1'})"),
                  "true");
    const std::vector<double> engagement{1200, 100, 0, 0, 0, 0, 0, 0, 0, 0, 900};
    // A heavier round of the same calibre slows less: each is its own.
    double last = INFINITY;
    for (int i = 0; i < 32; ++i) {
        const std::string name = "r" + std::to_string(i);
        const Solution s = solve("solve", engagement, {name.c_str(), 10});
        ASSERT_TRUE(s.found) << name;
        EXPECT_LT(s.flightTime, last) << name;
        last = s.flightTime;
    }
    const Solution light = solve("solve", engagement, {"r0", 10});
    ASSERT_EQ(result("FiringSolution.setRound('r0', {mass = 0.36, calibre = 0.02, drag = 'G1'})"), "true");
    const Solution heavy = solve("solve", engagement, {"r0", 10});
    ASSERT_TRUE(light.found && heavy.found);
    EXPECT_LT(heavy.flightTime, light.flightTime);
    EXPECT_TRUE(sameDouble(heavy.flightTime, solve("solve", engagement, {"r31", 10}).flightTime));
    // 64 names in all: a 65th new one is refused, one named before is still
    // set again.
    for (int i = 32; i < 64; ++i)
        ASSERT_EQ(result("FiringSolution.setRound('r" + std::to_string(i) + "', {mass = 0.1, calibre = 0.02, drag = 'G7'})"),
                  "true");
    EXPECT_EQ(result("FiringSolution.setRound('r64', {mass = 0.1, calibre = 0.02, drag = 'G7'})"), "nil, too many rounds");
    EXPECT_EQ(solve("solve", engagement, {"r64", 10}).reason, "unknown round");
    EXPECT_EQ(result("FiringSolution.setRound('r5', {mass = 0.1, calibre = 0.02, drag = 'G7'})"), "true");
}

TEST_F(RoundTest, AnUnknownRoundIsRefusedWhereANumberIsTodaysLaw)
{
    const std::vector<double> engagement{1200, 100, 0, 0, 0, 0, 0, 0, 0, 0, 900};
    EXPECT_EQ(solve("solve", engagement, {"nothing", 10}).reason, "unknown round");
    // A numeric string is k, as Lua reads it, whatever the air.
    ASSERT_EQ(result("FiringSolution.setAir(9000)"), "true");
    std::vector<double> withK = engagement;
    withK[9] = 0.0007;
    const Solution numeric = solve("solve", withK);
    const Solution asString = solve("solve", engagement, {"0.0007", 10});
    ASSERT_TRUE(numeric.found && asString.found);
    EXPECT_TRUE(sameDouble(numeric.flightTime, asString.flightTime));
    ASSERT_TRUE(lua("FiringSolution.track(3, 0, 1200, 100, 0) FiringSolution.track(3, 0.1, 1210, 100, 0)"));
    EXPECT_EQ(solve("aim", {3, 0.1, 0, 0, 0, 0, 0, 0, 0, 900}, {"nothing", 9}).reason, "unknown round");
    ASSERT_EQ(result("FiringSolution.setRound('shell', {mass = 0.102, calibre = 0.020, drag = 'G7'})"), "true");
    const Solution aimed = solve("aim", {3, 0.1, 0, 0, 0, 0, 0, 0, 0, 900}, {"shell", 9});
    const Solution solved = solve("solve", {1210, 100, 0, 100, 0, 0, 0, 0, 0, 0, 900}, {"shell", 10});
    ASSERT_TRUE(aimed.found && solved.found);
    EXPECT_NEAR(aimed.flightTime, solved.flightTime, timeTolerance);
}

// The reference's parts against published figures: the standard
// atmosphere's density and speed of sound at geopotential heights (the
// ICAO table), and a table read between, at and beyond its rows.
TEST(ReferenceAir, MatchesTheStandardAtmospheresPublishedFigures)
{
    struct Figure {
        double height, density, soundSpeed;
    };
    for (const Figure& f : std::vector<Figure>{{0, 1.2250, 340.29},
                                               {1000, 1.1117, 336.43},
                                               {5000, 0.73612, 320.53},
                                               {11000, 0.36392, 295.07},
                                               {15000, 0.19367, 295.07},
                                               {20000, 0.088035, 295.07},
                                               {25000, 0.039466, 298.46},
                                               {30000, 0.018012, 301.80},
                                               {-1000, 1.3470, 344.11}}) {
        const AirState a = standardAtmosphere(f.height, 0);
        EXPECT_NEAR(a.density, f.density, 2e-4 * f.density) << f.height;
        EXPECT_NEAR(a.soundSpeed, f.soundSpeed, 0.01) << f.height;
    }
    // A warmer day at the same pressure: density as 1/T, sound as sqrt(T).
    const AirState warm = standardAtmosphere(0, 15), standard = standardAtmosphere(0, 0);
    EXPECT_NEAR(warm.density, standard.density * 288.15 / 303.15, 1e-12);
    EXPECT_NEAR(warm.soundSpeed, standard.soundSpeed * std::sqrt(303.15 / 288.15), 1e-9);
}

TEST(ReferenceAir, ReadsADragTableBetweenAtAndBeyondItsRows)
{
    const DragFunction f{{0.5, 0.2}, {1.0, 0.4}, {2.0, 0.3}};
    struct Reading {
        double mach, cd;
    };
    for (const Reading& r : std::vector<Reading>{
             {0, 0.2}, {0.5, 0.2}, {0.75, 0.3}, {1.0, 0.4}, {1.5, 0.35}, {2.0, 0.3}, {7, 0.3}})
        EXPECT_NEAR(dragCoefficientAt(f, r.mach), r.cd, 1e-15) << r.mach;
    const DragFunction g7 = standardDragFunction("G7");
    ASSERT_EQ(g7.size(), 84u);
    EXPECT_DOUBLE_EQ(dragCoefficientAt(g7, 1.0), 0.3803);
    EXPECT_TRUE(standardDragFunction("G2").empty());
}

// A heavy shell (k about 0.009 1/m) whose coefficient rises steeply below
// its launch's Mach number: flat fire under the muzzle's drag asks a
// launch so far off that Newton's steps walked away, and the search called
// the target out of reach (found by the fuzzer). The guess now takes the
// drag at the speed it asks.
TEST_F(RoundTest, FindsAHeavyShellsTargetWhereFlatFireUnderTheMuzzlesDragIsAPoorStart)
{
    const DragFunction table{{0.8431, 0.4373}, {2.1157, 0.5157}, {3.3882, 0.6082}, {3.4382, 0.7173},
                             {3.4882, 0.5739}, {3.5382, 0.4591}, {3.5882, 0.3673}};
    ASSERT_EQ(result("FiringSolution.setRound('heavy', {mass = 0.16138, calibre = 0.042434, formFactor = 2, drag = "
                     "{{0.8431, 0.4373}, {2.1157, 0.5157}, {3.3882, 0.6082}, {3.4382, 0.7173}, {3.4882, 0.5739}, "
                     "{3.5382, 0.4591}, {3.5882, 0.3673}}})"),
              "true");
    ASSERT_EQ(result("FiringSolution.setAir(-1000, -40)"), "true");
    const NamedRound round{0.16138, 0.042434, 2, table, -1000, -40};
    const Vec3 wind{-17, -5, -17}, shooter{96.08, 96.08, 96.08}, target{116.67, 115.55, -170};
    const double v0 = 1090.2, e = 0.71373, a = 2.1549;
    const Vec3 barrel{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
    const Ballistics b{0, standardGravity, referenceStepSeconds, wind, &round};
    for (const double known : {1.0, 2.0, 2.5373}) {
        const Vec3 met = fly(b, shooter + v0 * barrel, known).back().position;
        const Vec3 start = met - known * target;
        setWind(wind);
        const Solution s = solve("solve",
                                 {start.x1, start.x2, start.x3, target.x1, target.x2, target.x3, 0, 0, 0, 0, v0,
                                  shooter.x1, shooter.x2, shooter.x3},
                                 {"heavy", 10});
        ASSERT_TRUE(s.found) << known << " s: " << s.reason;
        const FlightState at = fly(b, shooter + v0 * aimDirection({s.azimuth, s.elevation}), s.flightTime).back();
        EXPECT_LT(norm(at.position - (start + s.flightTime * target)), hitTolerance) << known;
        EXPECT_LE(s.flightTime, known + timeTolerance) << known;
    }
}

// A named round against a target in its steady manoeuvre (a 6 g turn
// built backwards: the reference's target where the known shot meets it),
// and aim frame by frame at a track of it, from the last answer (the warm
// start), as solve on the track's estimate; a target that outruns the
// round, and one the reference finds no shot for, out of reach.
TEST_F(RoundTest, MeetsTurningTargetsSolvedOrTrackedAndProvesNone)
{
    ASSERT_EQ(result("FiringSolution.setRound('20 mm', {mass = 0.102, calibre = 0.020, drag = 'G7'})"), "true");
    const NamedRound round{0.102, 0.020, 1, standardDragFunction("G7"), 6000, -5};
    ASSERT_EQ(result("FiringSolution.setAir(6000, -5)"), "true");
    const Vec3 wind{10, 0, -6};
    setWind(wind);
    const Ballistics b{0, standardGravity, referenceStepSeconds, wind, &round};
    const double v0 = 1030;
    // A level 6 g turn at 250 m/s: velocity and acceleration at firing.
    const Vec3 velocity{-250, 0, 0}, acceleration{0, 0, 6 * standardGravity};
    for (const double known : {0.8, 1.6, 2.4}) {
        const double e = 0.12, a = 0.3;
        const Vec3 barrel{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
        const Vec3 met = fly(b, v0 * barrel, known).back().position;
        const TargetState path = targetAt(Target{{0, 0, 0}, velocity, acceleration}, known);
        const Vec3 start = met - path.position;
        const Solution s = solve("solve",
                                 {start.x1, start.x2, start.x3, velocity.x1, velocity.x2, velocity.x3, 0, 0, 0, 0, v0, 0,
                                  0, 0, acceleration.x1, acceleration.x2, acceleration.x3},
                                 {"20 mm", 10});
        ASSERT_TRUE(s.found) << known << ": " << s.reason;
        const Target target{start, velocity, acceleration};
        const Vec3 round_ = fly(b, v0 * aimDirection({s.azimuth, s.elevation}), s.flightTime).back().position;
        EXPECT_LT(norm(round_ - targetAt(target, s.flightTime).position), hitTolerance) << known;
        EXPECT_LE(s.flightTime, known + timeTolerance) << known;
    }
    // The same turn tracked at 60 Hz from its exact positions: each frame's
    // aim, from the last frame's answer, is solve's on predict's estimate.
    const Target turning{{1500, 200, -300}, velocity, acceleration};
    int compared = 0;
    for (int f = 0; f <= 120; ++f) {
        const double t = f / 60.0;
        const Vec3 at = targetAt(turning, t).position;
        call("track", {4, t, at.x1, at.x2, at.x3}, 0);
        if (f < 60 || f % 6 != 0)
            continue;
        const Solution aimed = solve("aim", {4, t, 0, 0, 0, 0, 0, 0, 0, v0}, {"20 mm", 9});
        const std::vector<double> e = eval("FiringSolution.predict(4, " + std::to_string(t) + ")");
        ASSERT_EQ(e.size(), 10u);
        const Solution solved =
            solve("solve", {e[0], e[1], e[2], e[3], e[4], e[5], 0, 0, 0, 0, v0, 0, 0, 0, e[6], e[7], e[8]}, {"20 mm", 10});
        ASSERT_TRUE(aimed.found && solved.found) << t;
        EXPECT_NEAR(aimed.flightTime, solved.flightTime, timeTolerance) << t;
        ++compared;
    }
    EXPECT_EQ(compared, 11);
    // Out of reach, in still air: receding at 600 m/s from 3 km, and 40 km
    // out; the reference finds no shot either.
    setWind({0, 0, 0});
    for (const Target& far : {Target{{3000, 0, 0}, {600, 0, 0}}, Target{{40000, 0, 0}, {0, 0, 0}}}) {
        const Solution s = solve("solve",
                                 {far.position.x1, far.position.x2, far.position.x3, far.velocity.x1, far.velocity.x2,
                                  far.velocity.x3, 0, 0, 0, 0, v0},
                                 {"20 mm", 10});
        EXPECT_EQ(s.reason, "out of reach") << far.position.x1;
        const Gun gun{0, v0, &round};
        EXPECT_FALSE(earliestTrueSolution(gun, far)) << far.position.x1;
    }
}

// Targets circling in a level turn, met where the turn brings them
// nearest the shooter after a while moving away: the reach bounds' steps
// must allow for the turn's acceleration (on a straight line the distance
// would only grow), or they prove such a target out of reach. Built
// backwards: the round flown from a known launch, and the circle through
// where it is then, the target at its nearest point.
TEST_F(RoundTest, MeetsCirclingTargetsWhereTheTurnBringsThemBackInReach)
{
    ASSERT_EQ(result("FiringSolution.setRound('20 mm', {mass = 0.102, calibre = 0.020, drag = 'G7'})"), "true");
    ASSERT_EQ(result("FiringSolution.setAir(0)"), "true");
    const NamedRound named{0.102, 0.020, 1, standardDragFunction("G7"), 0, 0};
    struct Law {
        const char* name; // the round's, or null for k
        double k, v0;
    };
    const double speed = 400, load = 9 * standardGravity; // a circle of 1.8 km, once in 28.5 s
    int met = 0;
    for (const Law& law : {Law{"20 mm", 0, 1030}, Law{nullptr, 0.0003, 1030}}) {
        const Ballistics b{law.k, standardGravity, referenceStepSeconds, {0, 0, 0}, law.name ? &named : nullptr};
        for (const double known : {18.0, 20.0, 22.0, 24.0, 26.0, 28.0}) {
            for (const double elevation : {0.15, 0.3}) {
                const Vec3 barrel{std::cos(elevation), std::sin(elevation), 0};
                const Vec3 at = fly(b, law.v0 * barrel, known).back().position;
                // Nearest the shooter at `known`: the circle's centre beyond
                // it, the velocity across.
                const Vec3 out{1, 0, 0}, across{0, 0, 1};
                const double radius = speed * speed / load, rate = speed / radius;
                const Vec3 centre = at + radius * out;
                const double phase = rate * known; // the turn flown since firing
                const Vec3 start = centre - radius * (std::cos(phase) * out - std::sin(phase) * across);
                const Vec3 velocity = -speed * (std::sin(phase) * out + std::cos(phase) * across);
                const Vec3 toCentre = (1.0 / radius) * (centre - start);
                const Target target{start, velocity, load * toCentre};
                ASSERT_LT(norm(targetAt(target, known).position - at), 0.01);
                std::vector<double> args{start.x1, start.x2, start.x3, velocity.x1, velocity.x2, velocity.x3, 0, 0, 0,
                                         law.k, law.v0, 0, 0, 0, target.acceleration.x1, target.acceleration.x2,
                                         target.acceleration.x3};
                const Solution s = law.name ? solve("solve", args, {law.name, 10}) : solve("solve", args);
                const std::string where = std::string(law.name ? law.name : "k") + ", flight " + std::to_string(known) +
                                          ", elevation " + std::to_string(elevation);
                ASSERT_TRUE(s.found) << where << ": " << s.reason;
                const Vec3 round_ = fly(b, law.v0 * aimDirection({s.azimuth, s.elevation}), s.flightTime).back().position;
                EXPECT_LT(norm(round_ - targetAt(target, s.flightTime).position), hitTolerance) << where;
                EXPECT_LE(s.flightTime, known + timeTolerance) << where;
                ++met;
            }
        }
    }
    EXPECT_EQ(met, 24);
}
