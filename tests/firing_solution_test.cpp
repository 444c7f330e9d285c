// The firing solution through real Lua, judged by the sight-tuning
// reference trajectory (which shares no code with the module): cases built
// backwards from a known shot must hit, no later than that shot; targets
// that cannot be met and arguments that describe no shot give nil and the
// reason; the offset, the range and the module's own orientation.
#include "firing_solution_fixture.h"
#include "trajectory.h"
#include "true_solution.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {


// An engagement in the module's argument order, and the shot it was made
// from when built backwards; the wind is set apart.
// Written with designated initialisers: a field left out is 0 (the
// quaternion all 0, no orientation given).
struct Case {
    Vec3 target{}, targetVelocity{}, offset{};
    double k = 0, v0 = 0;
    Vec3 shooterVelocity{};
    double quaternion[4]{};
    double knownTime = 0; // a shot meets the target at this time; 0 when none is known
    Vec3 targetAcceleration{0, 0, 0};
    Vec3 wind{0, 0, 0};

    std::vector<double> arguments() const
    {
        return {target.x1,          target.x2,          target.x3,          targetVelocity.x1, targetVelocity.x2,
                targetVelocity.x3,  offset.x1,          offset.x2,          offset.x3,         k,
                v0,                 shooterVelocity.x1, shooterVelocity.x2, shooterVelocity.x3, targetAcceleration.x1,
                targetAcceleration.x2, targetAcceleration.x3};
    }
    Ballistics ballistics() const { return {k, standardGravity, referenceStepSeconds, wind}; }
    Target path() const { return {target, targetVelocity, targetAcceleration}; }
};

Vec3 randomVector(std::mt19937_64& random, double largest)
{
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> uniform;
    const Vec3 v{normal(random), normal(random), normal(random)};
    return (largest * std::cbrt(uniform(random)) / norm(v)) * v;
}

// A shot fired along a random barrel direction up to 60 degrees from the
// horizontal, from a random moving shooter; the target is put where the
// round is at a random time up to 10 s, moving at a random velocity, within
// 4 km at firing and at the intercept.
Vec3 randomBarrel(std::mt19937_64& random)
{
    std::uniform_real_distribution<double> uniform;
    const double elevation = (uniform(random) * 120 - 60) * M_PI / 180;
    const double azimuth = uniform(random) * 2 * M_PI;
    return {std::cos(elevation) * std::cos(azimuth), std::sin(elevation), std::cos(elevation) * std::sin(azimuth)};
}

Case builtBackwards(std::mt19937_64& random)
{
    std::uniform_real_distribution<double> uniform;
    for (;;) {
        Case c{};
        c.k = uniform(random) < 0.1 ? 0.0 : 0.002 * uniform(random);
        c.v0 = 500 + 700 * uniform(random);
        const Vec3 barrel = randomBarrel(random);
        c.shooterVelocity = randomVector(random, 250);
        c.targetVelocity = randomVector(random, 300);
        c.knownTime = 0.05 + 9.95 * uniform(random);
        const Vec3 met = fly(Ballistics{c.k}, c.shooterVelocity + c.v0 * barrel, c.knownTime).back().position;
        c.target = met - c.knownTime * c.targetVelocity;
        std::normal_distribution<double> normal;
        double q[4] = {normal(random), normal(random), normal(random), normal(random)};
        const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (int i = 0; i < 4; ++i)
            c.quaternion[i] = q[i] / n;
        if (norm(c.target) <= 4000 && norm(met) <= 4000)
            return c;
    }
}

// The reference round's launch along the module's answer, with a zero
// offset: the barrel direction in the sight frame.
Vec3 launchAlong(const Case& c, const Solution& s)
{
    const BodyFrame frame = bodyFrameFromQuaternion(c.quaternion[0], c.quaternion[1], c.quaternion[2], c.quaternion[3]);
    return c.shooterVelocity + c.v0 * aimDirection({s.azimuth, s.elevation}, frame);
}

ClosestApproach fireReference(const Case& c, const Solution& s)
{
    return closestApproach(c.ballistics(), launchAlong(c, s), c.path(), 60.0);
}

// The reference round against the target at `time`: their distance, and
// the rate at which it changes (times the distance).
std::pair<double, double> approachAt(const Case& c, const Solution& s, double time)
{
    const FlightState round = fly(c.ballistics(), launchAlong(c, s), time).back();
    const TargetState target = targetAt(c.path(), time);
    const Vec3 miss = round.position - target.position;
    return {norm(miss), dot(miss, round.velocity - target.velocity)};
}

// The reference round's distance from the target at the answer's flight
// time, for a round that passes near the target earlier too.
double missAtFlightTime(const Case& c, const Solution& s)
{
    return approachAt(c, s, s.flightTime).first;
}

// Each case met: `solved` answers it (in its wind), near its known flight
// time, and the reference round then passes within the tolerance.
void expectEachMet(const std::vector<Case>& cases, const std::function<Solution(const Case&)>& solved)
{
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Solution s = solved(cases[i]);
        ASSERT_TRUE(s.found) << "case " << i << ": " << s.reason;
        EXPECT_NEAR(s.flightTime, cases[i].knownTime, timeTolerance) << "case " << i;
        EXPECT_LT(missAtFlightTime(cases[i], s), hitTolerance) << "case " << i;
    }
}

// The answer to a case built backwards, fired through the reference: it
// passes within the tolerance at the returned flight time, no later than
// the known shot. Returns the miss and the flight-time error.
std::pair<double, double> expectHitNoLater(const Case& c, const Solution& s, std::size_t i)
{
    const ClosestApproach approach = fireReference(c, s);
    const double timeError = std::fabs(approach.time - s.flightTime);
    EXPECT_LT(approach.distance, hitTolerance) << "case " << i;
    EXPECT_LT(timeError, timeTolerance) << "case " << i;
    EXPECT_LE(s.flightTime, c.knownTime + timeTolerance) << "case " << i << ": a later intercept";
    return {approach.distance, timeError};
}

TEST_F(FiringSolutionTest, HitsEveryTargetBuiltBackwardsNoLaterThanTheKnownShot)
{
    std::mt19937_64 random(20261218);
    double worstMiss = 0, worstTime = 0;
    for (int i = 0; i < 150; ++i) {
        const Case c = builtBackwards(random);
        prepareR(c.quaternion[0], c.quaternion[1], c.quaternion[2], c.quaternion[3]);
        const Solution s = solve(c.arguments());
        ASSERT_TRUE(s.found) << "case " << i << ": " << s.reason;
        const auto [miss, timeError] = expectHitNoLater(c, s, static_cast<std::size_t>(i));
        EXPECT_EQ(s.range, norm(c.target)) << "case " << i;
        worstMiss = std::max(worstMiss, miss);
        worstTime = std::max(worstTime, timeError);
    }
    std::printf("worst miss %.3g m, worst flight-time error %.3g s\n", worstMiss, worstTime);
}

// A case built backwards from a chosen shot: barrel elevation and azimuth
// (degrees, world frame), flight time, gun, shooter and target velocities.
Case backwardsFrom(double elevation, double azimuth, double time, double k, double v0, Vec3 shooterVelocity,
                   Vec3 targetVelocity)
{
    const double e = elevation * M_PI / 180, a = azimuth * M_PI / 180;
    const Vec3 barrel{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
    const Vec3 met = fly(Ballistics{k}, shooterVelocity + v0 * barrel, time).back().position;
    return {met - time * targetVelocity, targetVelocity, {}, k, v0, shooterVelocity, {0, 0, 0, 1}, time};
}

// Shots at the edges of the envelope: approaching fast from afar (the lead
// point far ahead of the target), receding nearly as fast as the round,
// steep, from a fast shooter diving, and in a vacuum.
TEST_F(FiringSolutionTest, HitsTargetsAtTheEdgesOfTheEnvelope)
{
    const std::vector<Case> cases{
        backwardsFrom(1, 0, 2.5, 0.0008, 850, {}, {-300, 0, 0}),
        backwardsFrom(3, 10, 4.0, 0.0008, 850, {}, {-300, 0, 100}),
        backwardsFrom(0.5, 0, 3.0, 0.0003, 1030, {}, {280, 0, 0}),
        backwardsFrom(60, 45, 6.0, 0.0008, 850, {}, {0, 0, 0}),
        backwardsFrom(-30, 0, 3.0, 0.002, 500, {200, -150, 0}, {100, 0, 0}),
        backwardsFrom(30, -120, 9.5, 0.0, 500, {}, {0, 0, 0}),
        backwardsFrom(-60, 200, 1.0, 0.002, 1200, {0, -250, 0}, {0, 300, 0}),
    };
    prepareR(0, 0, 0, 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Solution s = solve(c.arguments());
        ASSERT_TRUE(s.found) << "case " << i << ": " << s.reason;
        expectHitNoLater(c, s, i);
    }
}

// Straight down the reach bound is the round's own flight, so a target
// that falls away below the gun at a little less than the round's speed
// when they meet is within the bound only while the round, slowing, is
// still faster than it: a few milliseconds. The window's steps close the
// gap at the bound's speed; a speed read low (a bound that is not one)
// steps over the moment and proves the target out of reach. Built
// backwards: the round fired straight down meets the target at `time`,
// the target then at 1 - `slower` of the round's speed.
TEST_F(FiringSolutionTest, MeetsATargetWithinTheReachBoundOnlyForAMomentStraightDown)
{
    struct Fall {
        double k, v0, time, slower;
    };
    const Fall falls[] = {{0.002, 500, 0.5, 1e-3}, {0.002, 500, 1, 1e-2},   {0.0008, 850, 1, 1e-3},
                          {0.0008, 850, 2, 1e-3},  {0.0008, 850, 4, 1e-2}, {0.0003, 1030, 3, 1e-3}};
    prepareR(0, 0, 0, 1);
    for (std::size_t i = 0; i < std::size(falls); ++i) {
        const Fall& f = falls[i];
        const FlightState met = fly(Ballistics{f.k}, {0, -f.v0, 0}, f.time).back();
        const Vec3 velocity = (1 - f.slower) * met.velocity;
        const Case c{.target = met.position - f.time * velocity,
                     .targetVelocity = velocity,
                     .k = f.k,
                     .v0 = f.v0,
                     .quaternion = {0, 0, 0, 1},
                     .knownTime = f.time};
        const Solution s = solve(c.arguments());
        ASSERT_TRUE(s.found) << "case " << i << ": " << s.reason;
        expectHitNoLater(c, s, i);
    }
}

// Receding faster than any round, beyond a heavy round's reach, and a
// vacuum shot that would need more than 30 s of flight.
TEST_F(FiringSolutionTest, TargetsThatCannotBeMetAreOutOfReach)
{
    std::vector<Case> cases{
        {.target = {1000, 0, 0},
         .targetVelocity = {400, 0, 0},
         .k = 0.002,
         .v0 = 500,
         .knownTime = 0},
        {.target = {5000, 0, 0},
         .targetVelocity = {0, 0, 0},
         .k = 0.002,
         .v0 = 500,
         .knownTime = 0},
        {.target = {40000, 0, 0},
         .targetVelocity = {0, 0, 0},
         .k = 0.0008,
         .v0 = 1200,
         .knownTime = 0},
        {.target = {24000, 0, 0},
         .targetVelocity = {0, 0, 0},
         .k = 0.0,
         .v0 = 500,
         .knownTime = 0},
        {.target = {1000, 0, 0},
         .targetVelocity = {300, 0, 0},
         .k = 0.002,
         .v0 = 700,
         .shooterVelocity = {-200, 0, 0},
         .knownTime = 0},
    };
    // Manoeuvring: accelerating away at 50 m/s^2 from 100 m/s, a heavy
    // round's every flight too slow; circling at 5 g around a point 20 km
    // out, never within a gun's reach; and climbing away from rest at 10 g.
    std::vector<Case> manoeuvring{
        {.target = {1000, 0, 0},
         .targetVelocity = {100, 0, 0},
         .k = 0.002,
         .v0 = 500,
         .knownTime = 0},
        {.target = {20000, 0, -1000},
         .targetVelocity = {200, 0, 0},
         .k = 0.0008,
         .v0 = 850,
         .knownTime = 0},
        {.target = {3000, 500, 0},
         .targetVelocity = {0, 0, 0},
         .k = 0.002,
         .v0 = 600,
         .knownTime = 0},
    };
    manoeuvring[0].targetAcceleration = {50, 0, 0};
    manoeuvring[1].targetAcceleration = {0, 0, 40};
    manoeuvring[2].targetAcceleration = {0, 98.1, 0};
    cases.insert(cases.end(), manoeuvring.begin(), manoeuvring.end());
    prepareR(0, 0, 0, 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Solution s = solve(cases[i].arguments());
        EXPECT_FALSE(s.found) << "case " << i;
        EXPECT_EQ(s.reason, "out of reach") << "case " << i;
    }
}

// The two kinds of shot that a search can give up on too soon, built
// backwards, each from a random draw: a slow round chasing a receding
// target, from a shooter flying away from it and fired downward, that
// gravity speeds up until it catches up (ranges under 500 m, 2.6 to 9.9 s);
// and long flights of 24.5 to 30 s with no drag or little.
TEST_F(FiringSolutionTest, HitsSlowChasesAndLongFlights)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> uniform;
    struct Kind {
        const char* name;
        std::size_t count; // the reference's long flights take their time
        std::function<Case()> draw;
    };
    const std::vector<Kind> kinds{
        {"a slow round chasing a receding target", 150,
         [&] {
             for (;;) {
                 const double azimuth = 360 * uniform(random);
                 const Vec3 away = aimDirection({azimuth, 0});
                 const double drop = -50 * uniform(random), back = 50 + 200 * uniform(random);
                 const Vec3 shooter = (-back) * away + Vec3{0, drop, 0};
                 const Vec3 aside = randomVector(random, 50);
                 const Vec3 target = (100 + 200 * uniform(random)) * away + aside;
                 const double elevation = -(1 + 56 * uniform(random)), time = 2.6 + 7.3 * uniform(random);
                 const double k = 0.0003 + 0.002 * uniform(random), v0 = 50 + 300 * uniform(random);
                 // Most draws start too far: a coarse flight turns them away first.
                 const Vec3 barrel = aimDirection({azimuth, -elevation});
                 const Vec3 met = fly(Ballistics{k, standardGravity, 0.05}, shooter + v0 * barrel, time).back().position;
                 if (norm(met - time * target) > 520)
                     continue;
                 const Case c = backwardsFrom(elevation, azimuth, time, k, v0, shooter, target);
                 if (norm(c.target) < 500)
                     return c;
             }
         }},
        {"a long flight with little or no drag", 50,
         [&] {
             const double k = uniform(random) < 0.3 ? 0.0 : 2e-4 * uniform(random);
             const Vec3 target = randomVector(random, 300), shooter = randomVector(random, 250);
             const double v0 = 300 + 900 * uniform(random), time = 24.5 + 5.5 * uniform(random);
             const double azimuth = 360 * uniform(random), elevation = 150 * uniform(random) - 75;
             return backwardsFrom(elevation, azimuth, time, k, v0, shooter, target);
         }},
    };
    prepareR(0, 0, 0, 1);
    for (const Kind& kind : kinds) {
        double worstMiss = 0;
        for (std::size_t i = 0; i < kind.count; ++i) {
            const Case c = kind.draw();
            const Solution s = solve(c.arguments());
            ASSERT_TRUE(s.found) << kind.name << ", case " << i << ": " << s.reason;
            worstMiss = std::max(worstMiss, expectHitNoLater(c, s, i).first);
        }
        std::printf("%s: worst miss %.3g m\n", kind.name, worstMiss);
    }
}

// A target in its steady manoeuvre, in the wind, built backwards: a
// reference shot through the wind, and the target's path (the reference's
// own integration of it) put through the round's position at the known
// time. Turns to 9 g at up to 300 m/s in any plane, with the speed
// changing or not, straight accelerations, targets that slow to a stop and
// targets that start from rest; winds to 30 m/s. Each answer passes within
// the tolerance at its flight time, that pass is the closest within 1 ms,
// and it comes no later than the known shot.
TEST_F(FiringSolutionTest, HitsManoeuvringTargetsInTheWind)
{
    std::mt19937_64 random(23);
    std::uniform_real_distribution<double> uniform;
    const auto unit = [&] { return (1.0 / 1000.0) * randomVector(random, 1000); };
    struct Kind {
        const char* name;
        std::function<std::pair<Vec3, Vec3>()> draw; // velocity and acceleration at firing
    };
    const auto across = [](Vec3 u, Vec3 d) { return d - (dot(d, u) / dot(u, u)) * u; };
    const std::vector<Kind> kinds{
        {"a steady turn",
         [&] {
             const Vec3 heading = unit();
             const Vec3 u = (100 + 200 * uniform(random)) * heading;
             const Vec3 a = across(u, unit());
             return std::make_pair(u, (9 * 9.81 * uniform(random) / norm(a)) * a);
         }},
        {"a turn while the speed changes",
         [&] {
             const Vec3 heading = unit();
             const Vec3 u = (100 + 200 * uniform(random)) * heading;
             const Vec3 a = across(u, unit());
             const double speedRate = 40 * uniform(random) - 20, load = 9 * 9.81 * uniform(random);
             return std::make_pair(u, (load / norm(a)) * a + (speedRate / norm(u)) * u);
         }},
        {"a straight acceleration",
         [&] {
             const Vec3 pushed = unit();
             const double push = 30 * uniform(random);
             const Vec3 heading = unit();
             return std::make_pair((300 * uniform(random)) * heading, push * pushed);
         }},
        {"a target slowing to a stop",
         [&] {
             const Vec3 heading = unit();
             const Vec3 u = (1 + 20 * uniform(random)) * heading;
             const Vec3 sideways = across(u, unit());
             const double turn = 5 * uniform(random), slowing = 5 + 20 * uniform(random);
             return std::make_pair(u, (-slowing / norm(u)) * u + turn * sideways);
         }},
        {"a target from rest",
         [&] {
             const Vec3 pushed = unit();
             return std::make_pair(Vec3{0, 0, 0}, (60 * uniform(random)) * pushed);
         }},
    };
    prepareR(0, 0, 0, 1);
    for (const Kind& kind : kinds) {
        double worstMiss = 0;
        for (std::size_t i = 0; i < 40; ++i) {
            Case c{};
            for (;;) {
                c.k = uniform(random) < 0.1 ? 0.0 : 0.002 * uniform(random);
                c.v0 = 500 + 700 * uniform(random);
                c.shooterVelocity = randomVector(random, 250);
                std::tie(c.targetVelocity, c.targetAcceleration) = kind.draw();
                c.wind = randomVector(random, 30);
                c.knownTime = 0.05 + 9.95 * uniform(random);
                c.quaternion[3] = 1;
                const Vec3 barrel = randomBarrel(random);
                const Vec3 met = fly(c.ballistics(), c.shooterVelocity + c.v0 * barrel, c.knownTime).back().position;
                c.target = met - targetAt(Target{{0, 0, 0}, c.targetVelocity, c.targetAcceleration}, c.knownTime).position;
                if (norm(c.target) <= 4000 && norm(met) <= 4000)
                    break;
            }
            const Solution s = solveInItsWind(c);
            ASSERT_TRUE(s.found) << kind.name << ", case " << i << ": " << s.reason;
            const double miss = missAtFlightTime(c, s);
            EXPECT_LT(miss, hitTolerance) << kind.name << ", case " << i;
            EXPECT_LT(approachAt(c, s, s.flightTime - timeTolerance).second, 0) << kind.name << ", case " << i;
            EXPECT_GT(approachAt(c, s, s.flightTime + timeTolerance).second, 0) << kind.name << ", case " << i;
            EXPECT_LE(s.flightTime, c.knownTime + timeTolerance) << kind.name << ", case " << i << ": a later intercept";
            worstMiss = std::max(worstMiss, miss);
        }
        std::printf("%s: worst miss %.3g m\n", kind.name, worstMiss);
    }
}

// Where a long step of the search predicts a launch that Newton's method
// cannot settle from (a heavy round's long flight from a fast shooter, a
// target turning at 6 g in a crosswind), a shorter step finds the
// intercept. Found at random; the reference judges each answer at its
// flight time.
TEST_F(FiringSolutionTest, FindsTheInterceptWhereALongStepMispredictsTheLaunch)
{
    prepareR(0, 0, 0, 1);
    std::vector<Case> cases{
        {.target = {-1418.6673264106, 748.77109553142, 2794.1294455873},
         .targetVelocity = {143.49700875743, -73.895490436766, -172.38870732132},
         .k = 0.00062771850760454,
         .v0 = 306.98305657459,
         .shooterVelocity = {210.04768785091, 9.9250192101696, -207.94390489252},
         .quaternion = {0, 0, 0, 1},
         .knownTime = 13.2682},
        {.target = {109.97153320903641, 1108.4143068907331, -30.619129148830666},
         .targetVelocity = {80.026486700257905, 137.3983785041103, -1.225595758883876},
         .k = 0.0016332025329241174,
         .v0 = 789.12177957689482,
         .shooterVelocity = {150.77739939758564, -138.23934893716546, -87.232050693182785},
         .quaternion = {0, 0, 0, 1},
         .knownTime = 9.5674},
    };
    cases[1].targetAcceleration = {-33.254433394324693, 19.837217425953583, 52.518161993790123};
    cases[1].wind = {17.6706556927797, -2.0540037006254526, 22.006719143326936};
    expectEachMet(cases, [&](const Case& c) { return solveInItsWind(c); });
}

// A shooter climbing at about 300 m/s fires a heavy gun's slow round at a
// target below it: the round rises with the climb, stops, and falls past
// the target, which is in reach only while the round falls by. The
// required speed dips below the muzzle speed for a moment between two of
// the search's steps, both above it. Found by a random search over
// engagements; the reference judges each answer at its flight time (its
// first closest approach is elsewhere).
TEST_F(FiringSolutionTest, FindsATargetInReachOnlyForAMomentBetweenTheSearchsSteps)
{
    prepareR(0, 0, 0, 1);
    const std::vector<Case> cases{
        {.target = {-249.4143165731688, -195.49124160067066, -199.7453460542402},
         .targetVelocity = {35.941242462455051, 16.195752232451714, -23.399484780181293},
         .k = 0.002,
         .v0 = 266.98707603563764,
         .shooterVelocity = {281.28017288417681, 325.32219896600503, -170.86964471238696},
         .quaternion = {0, 0, 0, 1},
         .knownTime = 17.0157},
        {.target = {26.30875800335037, 225.73024576984938, -68.070854437515763},
         .targetVelocity = {-3.1731337320883566, -7.0914173732801018, -4.3111251991844961},
         .k = 0.002,
         .v0 = 109.54928108436647,
         .shooterVelocity = {-85.708249864820573, 367.00061422411477, -72.929610478724271},
         .quaternion = {0, 0, 0, 1},
         .knownTime = 24.1403},
        {.target = {-20.7872217447681, 12.074329227786794, 5.5382742732414085},
         .targetVelocity = {4.4141694996064365, 6.1434027234839519, 6.4499487834496421},
         .k = 0.002,
         .v0 = 173.09271684675764,
         .shooterVelocity = {117.88763222960475, 257.24752247389654, 140.64185426813071},
         .quaternion = {0, 0, 0, 1},
         .knownTime = 19.2902},
        {.target = {346.4953271239882, -299.07545067946023, 369.33103095078559},
         .targetVelocity = {-1.423461375177633, 12.640681506028942, 0.20658256575197861},
         .k = 0.002,
         .v0 = 72.137212853046449,
         .shooterVelocity = {44.598689555353737, 296.64863645205486, 20.99082861448862},
         .quaternion = {0, 0, 0, 1},
         .knownTime = 22.5575},
    };
    expectEachMet(cases, [&](const Case& c) { return solve(c.arguments()); });
}

// The same kind of moment, in a wind, at manoeuvring targets, where the
// first look into the dip between two steps does not reach below the
// muzzle speed: each later look goes into the side of the dip that the
// cubic through the samples puts lower. Found at random (slow rounds from
// shooters climbing at 200 to 400 m/s, targets within 600 m); a watch that
// looked into the other side lost each.
TEST_F(FiringSolutionTest, LooksAgainIntoTheLowerSideOfADip)
{
    prepareR(0, 0, 0, 1);
    std::vector<Case> cases{
        {.target = {45.690746877235256, 140.5363818031733, -43.911137441481912},
         .targetVelocity = {5.5208972479602343, -1.2609417707193089, 21.680204201940576},
         .k = 0.0022815425241671915,
         .v0 = 148.52849369419022,
         .shooterVelocity = {-45.588371407099636, 296.04225216197716, 142.93493099556278},
         .quaternion = {0, 0, 0, 1},
         .knownTime = 12.6900},
        {.target = {-84.876388432343106, 317.37633463304621, 49.245487027804188},
         .targetVelocity = {12.415042468319285, 28.592399057159639, 18.034428018545299},
         .k = 0.0022254950971017126,
         .v0 = 191.52781615776883,
         .shooterVelocity = {181.44829511749421, 392.21930346277549, 29.387053099146375},
         .quaternion = {0, 0, 0, 1},
         .knownTime = 11.3151},
        {.target = {-142.47198024431114, 274.77131887378147, 37.009954097181357},
         .targetVelocity = {6.8200620628131281, 26.193693838597504, 2.3685370694727732},
         .k = 0.0020896161714302431,
         .v0 = 63.303787547192776,
         .shooterVelocity = {-39.592315520525879, 241.69773528725977, -35.817168649055674},
         .quaternion = {0, 0, 0, 1},
         .knownTime = 10.1656},
    };
    cases[0].targetAcceleration = {2.0913224490647044, 2.1706900084448306, 3.2932265841436306};
    cases[0].wind = {3.3897193670983143, -2.1620734767130076, 2.1453181307801041};
    cases[1].targetAcceleration = {-0.3414523214839203, 1.2273578404694596, 1.3946756910738516};
    cases[1].wind = {-1.013773822302765, -2.1537766190907979, 3.1195438635103425};
    cases[2].targetAcceleration = {0.084880954667166622, 1.1730239729484617, 0.48126699787091803};
    cases[2].wind = {0.33919545760269937, 0.91322887459954893, -0.58716704141139009};
    expectEachMet(cases, [&](const Case& c) { return solveInItsWind(c); });
}

// Long lobs of slow and heavy rounds (22 to 28 s) at manoeuvring targets in
// a wind, from moving shooters: from the first launch the search tries,
// Newton's steps for the launch swung ever wider (misses of 0.6 to 0.9 km,
// then 3.5 to 4.9 km), and the sample's speed, worth nothing, led the
// search past the intercept: the target was called out of reach. A
// correction that takes the round farther off is halved. Found at random
// (65 such targets in 240,000); the reference judges each answer at its
// flight time. The last is a heavy round's 19 s lob, whose correction
// must be halved more than once: found at random, the one of 214,000
// lobs of 8 to 22 s that a rule halving only the first correction lost.
TEST_F(FiringSolutionTest, FindsLongLobsWhereNewtonsStepsSwingWider)
{
    prepareR(0, 0, 0, 1);
    std::vector<Case> cases{
        {.target = {792.87807312992004, -1313.6038983417686, -956.78174757717397},
         .targetVelocity = {-121.55956677336886, -32.690496363119031, 96.074164711222863},
         .k = 0.0016471805875891558,
         .v0 = 432.88804159799258,
         .shooterVelocity = {84.215941439802265, -46.576015111826429, 54.946963641588908},
         .quaternion = {0, 0, 0, 1},
         .knownTime = 28.0253},
        {.target = {1003.9029028243025, -875.89223044294658, 1129.4841534518159},
         .targetVelocity = {173.05360994864279, 25.695069135488058, 166.86605304069153},
         .k = 0.0019799696582324306,
         .v0 = 887.61148810163638,
         .shooterVelocity = {227.52123445982815, -56.466105523612896, -254.10832914582517},
         .quaternion = {0, 0, 0, 1},
         .knownTime = 22.8374},
        {.target = {2.2806478078292223, -2501.4416037322294, 1270.9720188429667},
         .targetVelocity = {163.12171686100288, -43.621134082074711, -39.428568242975587},
         .k = 0.0019134777346626363,
         .v0 = 919.85095064806353,
         .shooterVelocity = {19.591502535304617, -58.13792923876926, 249.56219617072151},
         .quaternion = {0, 0, 0, 1},
         .knownTime = 23.3942},
        {.target = {2036.9479886484687, -2001.3404903105711, 1959.7748514314303},
         .targetVelocity = {10.08082831700801, -171.33099007848196, 38.261413285654974},
         .k = 0.0047436594288316307,
         .v0 = 370.71622185572028,
         .shooterVelocity = {48.044608387239101, -11.211664771310078, 21.884396938692586},
         .quaternion = {0, 0, 0, 1},
         .knownTime = 19.0086},
    };
    cases[0].targetAcceleration = {7.488192362171719, -8.2902319235917545, -2.0988770822864193};
    cases[0].wind = {7.576786689790258, -1.4329000929687079, -13.423473748244277};
    cases[1].targetAcceleration = {25.446970998876385, -32.753059079018868, -18.722718853255369};
    cases[1].wind = {13.008697570532078, 2.2348505128863883, -0.8485022021159927};
    cases[2].targetAcceleration = {-27.651705120777727, 1.9186558668178308, -46.540236420928544};
    cases[2].wind = {-1.5085271573145942, 1.8664043734079883, 4.9803194153061181};
    cases[3].targetAcceleration = {-27.70566068134265, -17.031881182696701, -16.495653101991561};
    cases[3].wind = {8.4451442567503747, 14.60493136150823, -4.0744029296157711};
    expectEachMet(cases, [&](const Case& c) { return solveInItsWind(c); });
}

// A long lob whose window opens late in the flight: its first sample,
// solved from flat fire, had not settled after its flights (its excess of
// no known sign, its launch pointing away from the target), the next
// step's halvings ran out on samples of the other sign, and the search
// read out of reach a target that aim, following the same estimate, met
// at 28.7 s. Found by the survey of aim against solve (a rolling turn
// tracked through noise, a heavy round at 600 m/s); judged at its flight
// time by the reference.
TEST_F(FiringSolutionTest, SettlesASampleBeforeTakingItsSign)
{
    prepareR(0, 0, 0, 1);
    Case c{.target = {-3871.2277932468023, -802.92388208390093, -1183.5931322761739},
           .targetVelocity = {-266.60236500102468, 51.526100595327179, 219.44172635062554},
           .k = 0.002,
           .v0 = 600,
           .shooterVelocity = {-54.464310642548057, 18.952668881487412, -45.710692692413318},
           .quaternion = {0, 0, 0, 1},
           .knownTime = 28.7456};
    c.targetAcceleration = {25.938247248050299, -25.525883675759136, 38.341726491130231};
    expectEachMet({c}, [&](const Case& c) { return solve(c.arguments()); });
}

// A heavy round's lob of 29.7 s, whose window opens at 28.7 s: from flat
// fire Newton's steps followed ever faster, flatter flights that no longer
// exist so late (the launch asked grew to 1e36 m/s), and the search read
// out of reach a target aim met, following it from its last answer. The
// first sample is then solved from the arc a vacuum asks. Found by the
// survey of aim against solve (a reversing target tracked through noise;
// 725 such frames in 17 million of the heavy round's before); judged at
// its flight time by the reference.
TEST_F(FiringSolutionTest, SolvesALongLobFromAVacuumsArc)
{
    prepareR(0, 0, 0, 1);
    Case c{.target = {-204.64514427001205, 508.01748024935387, 1386.6423702728794},
           .targetVelocity = {-221.75240710798832, 28.691078196682863, 174.5544423935321},
           .k = 0.002,
           .v0 = 600,
           .shooterVelocity = {114.81975888126522, 2.6762611198594115, -112.29017971190166},
           .quaternion = {0, 0, 0, 1},
           .knownTime = 29.6611};
    c.targetAcceleration = {-2.9606217342846985, -40.104765720678813, 1.4126521623381127};
    expectEachMet({c}, [&](const Case& c) { return solve(c.arguments()); });
}

// A decelerating target stops at 11.5 s, and its path has a kink there
// (its acceleration ends): Newton's step went from 8.9 s to 17.7 s, and
// the cubic through those two samples, one on each side of the kink, held
// the dip between them above 0, so the search passed the intercept at
// 16.2 s and read out of reach a target aim, following the same estimate,
// met. A step now ends where the target stops. Found by the survey of aim
// against solve (a heavy round at 600 m/s, a target slowing at 18 m/s^2);
// judged at its flight time by the reference.
TEST_F(FiringSolutionTest, EndsAStepWhereTheTargetStops)
{
    prepareR(0, 0, 0, 1);
    Case c{.target = {239.58036532337024, 124.42637984348181, 1160.4018758467669},
           .targetVelocity = {-194.64912670316943, -23.186680780396895, -53.910757117654285},
           .k = 0.002,
           .v0 = 600,
           .shooterVelocity = {129.37700980313917, 28.811954855365663, -113.43165913756548},
           .quaternion = {0, 0, 0, 1},
           .knownTime = 16.2117};
    c.targetAcceleration = {16.931201974433638, 2.0168514601005745, 4.6893296292451945};
    expectEachMet({c}, [&](const Case& c) { return solve(c.arguments()); });
}

// After a near shot, a shot that misses is corrected through the last
// flight's sensitivities (the chord method) only while such shots close
// in: taken on as they came, they stalled 1.3 mm off this target, just
// outside the millimetre an answer allows (a light gun's 25 s lob at a
// target 2.5 km out, manoeuvring at 1.2 g in a wind, the sensitivities a
// quarter of a second away), until the shots ran out and it read out of
// reach.
// Found at random; the reference judges the answer at its flight time.
TEST_F(FiringSolutionTest, FliesFreshSensitivitiesWhereShotsThroughOldOnesStall)
{
    prepareR(0, 0, 0, 1);
    std::vector<Case> cases{
        {.target = {2516.6501125090153, -151.9895515083669, -118.33292678170902},
         .targetVelocity = {86.085909190750328, -31.014305706409104, -25.884636896938069},
         .k = 0.00037215389328372473,
         .v0 = 506.44897389069217,
         .shooterVelocity = {-81.951011343088737, -12.031211887367943, -149.62352662621541},
         .quaternion = {0, 0, 0, 1},
         .knownTime = 24.9050},
    };
    cases[0].targetAcceleration = {5.35015234359674, 8.1221234209551589, 7.1930845956079184};
    cases[0].wind = {-3.4713253024023438, 0.25013566897587047, 17.105804454294784};
    expectEachMet(cases, [&](const Case& c) { return solveInItsWind(c); });
}

// Inside a bracket, a sample flown coarsely only, near the muzzle speed,
// may have the coarse flight's sign: taken as the bracket's end, it left
// this intercept (a heavy gun from a diving shooter at a target below,
// manoeuvring at 3.5 g in a wind) outside the bracket, and the target out
// of reach. Found at random; the reference judges the answer at its flight
// time.
TEST_F(FiringSolutionTest, KeepsTheBracketWhereACoarseSampleMaySeeTheWrongSign)
{
    prepareR(0, 0, 0, 1);
    std::vector<Case> cases{
        {.target = {333.45876160732314, -495.53383057753047, -280.10321978069157},
         .targetVelocity = {78.730751682854731, -6.5157764790414694, -73.128375556471212},
         .k = 0.0017427477869195081,
         .v0 = 398.84421639247637,
         .shooterVelocity = {205.03033579630616, -99.415813965571814, -198.72811262369737},
         .quaternion = {0, 0, 0, 1},
         .knownTime = 8.7811},
    };
    cases[0].targetAcceleration = {13.731068166942734, -29.482588482799486, 11.18238102589965};
    cases[0].wind = {-14.973801163035599, 2.8077315600658292, 17.879958324642047};
    expectEachMet(cases, [&](const Case& c) { return solveInItsWind(c); });
}

// Targets that turn fast: slow ones (0.8 to 3.5 m/s) with a large
// acceleration across their velocity and along it, whose velocity then
// turns at 10 to 70 rad/s while the speed grows, in a crosswind. The
// required speed swings with each turn, and a step of the search that
// spans more of a turn than an eighth can pass over the swing where the
// earliest intercept is (the first two); steps of an eighth of a turn
// alone ran out of samples before they got there, 2.8 and 4 s out (the
// last two). Found by the fuzzer, built backwards: the earliest
// intercept is the known one.
TEST_F(FiringSolutionTest, FindsTheEarliestInterceptAtTargetsThatTurnFast)
{
    struct Shot {
        double elevation, azimuth, time, k, v0; // rad, rad, s, 1/m, m/s
        Vec3 shooter, velocity, acceleration, wind;
    };
    const std::vector<Shot> shots{
        {1.04, 3.14, 3.9886083772030214, 0.0018294651712825209, 1200,
         {-1.6470588235294201, -1.6470588235294201, -1.6470588235294201}, {-2, -2, -2},
         {-0.58823529411764497, -34.766918440527959, -49.610894941634243},
         {16.934630350194553, 0.19999999999999929, 0.067185473411154106}},
        {-0.48425421530479895, -0.20770428015564235, 4, 0.002, 944.70588235294122,
         {12.093385214007782, -134.53116655222399, -133.98855573357747},
         {0.028534370946829313, -1.2996108949416225, -1.3255512321660206}, {-50, -50, -50}, {-17, -17, -17}},
        {0.4507380788891433, -0.012792858777752159, 2.8267833981841761, 0.002, 604.06805523765922,
         {-137.81246662088961, -87.089036392767227, -140},
         {-0.66666666666665719, -0.0025940337224312771, -0.37613488975355835}, {-50, -50, -50}, {-17, -17, -17}},
        {0.45270588235294129, -3.0800125123979556, 4, 0.00086277561608300913, 588.68696116578928,
         {140, 140, 138.9404135194934}, {-0.68741893644616425, -0.66666666666665719, -0.66666666666665719},
         {-49.610894941634243, -0.11062790875104866, -50}, {-11.812451361867705, -17, -17}},
    };
    prepareR(0, 0, 0, 1);
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const Shot& shot = shots[i];
        Case c{};
        c.k = shot.k;
        c.v0 = shot.v0;
        c.shooterVelocity = shot.shooter;
        c.targetVelocity = shot.velocity;
        c.targetAcceleration = shot.acceleration;
        c.wind = shot.wind;
        c.knownTime = shot.time;
        c.quaternion[3] = 1;
        const Vec3 barrel{std::cos(shot.elevation) * std::cos(shot.azimuth), std::sin(shot.elevation),
                          std::cos(shot.elevation) * std::sin(shot.azimuth)};
        const Vec3 met = fly(c.ballistics(), c.shooterVelocity + c.v0 * barrel, c.knownTime).back().position;
        c.target = met - targetAt(Target{{0, 0, 0}, c.targetVelocity, c.targetAcceleration}, c.knownTime).position;
        const Solution s = solveInItsWind(c);
        ASSERT_TRUE(s.found) << "case " << i << ": " << s.reason;
        EXPECT_NEAR(s.flightTime, c.knownTime, timeTolerance) << "case " << i;
        EXPECT_LT(missAtFlightTime(c, s), hitTolerance) << "case " << i;
    }
}

// Targets turning at the edge of a gun's reach (a point 3 % either side of
// where a standing target goes out of reach, flying a steady turn of 10 to
// 90 m/s^2 at 5 to 100 m/s), which come within reach only as their turn
// swings them toward the gun. While the required speed falls, the turn's
// swing can only speed its fall: a step spans no more than the excess
// allows at the sample's rate and twice the swing together (a bound that
// took the rate's fall as slowing it stepped over the swing where the
// earliest intercept is, and lost these, or found a later one). Found at
// random; each answer is the earliest the reference's own search finds
// (to a tenth of a millimetre),
// within 1 ms, and hits as it judges.
TEST_F(FiringSolutionTest, FindsTargetsThatTurnIntoTheEdgeOfTheReach)
{
    prepareR(0, 0, 0, 1);
    std::vector<Case> cases{
        {.target = {1284.4093452507416, -549.42479606370455, 601.98529944420682},
         .targetVelocity = {16.05994559860493, -20.206490278739537, 1.591523473391468},
         .k = 0.0015194702900955476,
         .v0 = 303.03016629149391,
         .quaternion = {0, 0, 0, 1},
         .knownTime = 19.5459},
        {.target = {-185.37753676103233, 568.78616111465578, 116.59392530532628},
         .targetVelocity = {10.182497386847835, 10.674536200889838, 12.342124579547528},
         .k = 0.0026290067676624659,
         .v0 = 289.37202158299851,
         .quaternion = {0, 0, 0, 1},
         .knownTime = 7.2540},
        {.target = {2836.1052104988839, -27.724261803875539, 423.37600520445653},
         .targetVelocity = {46.418673158314618, -0.49735025839263491, 0.84038729787133415},
         .k = 0.0006464398122534126,
         .v0 = 463.39079835142593,
         .quaternion = {0, 0, 0, 1},
         .knownTime = 19.9269},
    };
    cases[0].targetAcceleration = {-5.2251809661688826, -8.3301183770320257, -53.034928706921747};
    cases[1].targetAcceleration = {39.281756389238751, -46.121749690235958, 7.4818483914518907};
    cases[2].targetAcceleration = {0.023490011278249692, 22.418845565915372, 11.970246937980223};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::optional<TrueSolution> earliest =
            earliestTrueSolution(Gun{cases[i].k, cases[i].v0}, cases[i].path(), {}, 1e-4);
        ASSERT_TRUE(earliest.has_value()) << "case " << i;
        cases[i].knownTime = earliest->approach.time;
    }
    expectEachMet(cases, [&](const Case& c) { return solve(c.arguments()); });
}

// Straight down and up, and within metres of the vertical, from a standing
// or moving shooter at a standing or moving target, built backwards: each
// is met no later than the known shot. Straight down the reach bound is
// tight (the round's speed grows as fast as gravity less drag allows), so
// the target comes within the bound's tolerance a hair after the round can
// meet it: that opening once left an empty bracket, and a target 1 km
// straight below read out of reach.
TEST_F(FiringSolutionTest, FindsInterceptsStraightDownAndUpAndNearTheVertical)
{
    prepareR(0, 0, 0, 1);
    struct Vertical {
        double elevation, time; // degrees, s
    };
    const Vertical shots[] = {{-90, 1.7766687}, {-90, 0.9}, {-90, 4}, {-89.9999, 1.7}, {-89.99, 1.3},
                              {-89.9, 2.5},     {-89, 3},   {90, 0.5}, {90, 1.5},      {89.999, 1},
                              {89.9, 2},        {89, 2.5}};
    std::vector<Case> cases;
    for (const Vertical& shot : shots)
        for (const Vec3 shooter : {Vec3{0, 0, 0}, Vec3{120, -40, 60}})
            for (const Vec3 velocity : {Vec3{0, 0, 0}, Vec3{30, 5, -20}}) {
                const double e = shot.elevation * M_PI / 180, a = 0.7;
                const Vec3 barrel{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
                Case c{.targetVelocity = velocity,
                       .k = 0.0008,
                       .v0 = 850,
                       .shooterVelocity = shooter,
                       .quaternion = {0, 0, 0, 1},
                       .knownTime = shot.time};
                const Vec3 met = fly(c.ballistics(), shooter + c.v0 * barrel, shot.time).back().position;
                c.target = met - shot.time * velocity;
                cases.push_back(c);
            }
    expectEachMet(cases, [&](const Case& c) { return solve(c.arguments()); });
    // The case of the report, as a user asks it.
    const Solution below = solve({0, -1000, 0, 0, 0, 0, 0, 0, 0, 0.0008, 850});
    ASSERT_TRUE(below.found) << below.reason;
    EXPECT_NEAR(below.flightTime, 1.777, 1e-3);
    EXPECT_EQ(below.elevation, 90);
}

// The edges of reach, met exactly and missed by a few centimetres: a
// standing target at the gun's longest range on level ground (where the
// target only touches the reach, at the one elevation that gets there), and
// in a vacuum a target whose first intercept comes just before or just
// after the 30 s searched.
TEST_F(FiringSolutionTest, AnswersAtTheEdgeOfReachAndNotBeyond)
{
    prepareR(0, 0, 0, 1);
    struct Gun {
        double k, v0;
    };
    for (const Gun gun : {Gun{0.0, 60.0}, Gun{0.002, 300.0}, Gun{0.0008, 150.0}}) {
        // The reference's range on level ground at an elevation, and its
        // largest by golden-section search.
        const auto range = [&](double elevation) {
            const Vec3 barrel = aimDirection({0, -elevation});
            const std::vector<FlightState> f = fly(Ballistics{gun.k}, gun.v0 * barrel, 40.0);
            for (std::size_t i = 1; i < f.size(); ++i)
                if (f[i].position.x2 < 0)
                    return f[i - 1].position.x1 +
                           (f[i].position.x1 - f[i - 1].position.x1) * f[i - 1].position.x2 /
                               (f[i - 1].position.x2 - f[i].position.x2);
            return 0.0;
        };
        double lo = 10, hi = 60;
        for (int i = 0; i < 40; ++i) {
            const double a = hi - 0.618 * (hi - lo), b = lo + 0.618 * (hi - lo);
            (range(a) < range(b) ? lo : hi) = range(a) < range(b) ? a : b;
        }
        const double longest = range(0.5 * (lo + hi));
        for (const double margin : {-0.05, 0.0, 0.05}) {
            const Solution s = solve({longest + margin, 0, 0, 0, 0, 0, 0, 0, 0, gun.k, gun.v0});
            EXPECT_EQ(s.found, margin <= 0) << "k " << gun.k << ", " << margin << " m beyond the longest range";
            if (s.found) {
                const Case c{.target = {longest + margin, 0, 0},
                             .k = gun.k,
                             .v0 = gun.v0,
                             .quaternion = {0, 0, 0, 1},
                             .knownTime = 0};
                EXPECT_LT(fireReference(c, s).distance, hitTolerance) << "k " << gun.k << ", margin " << margin;
            }
        }
    }
    // Under drag, straight up at a target above that climbs at the round's
    // speed when they meet at 2 s (still faster than the terminal speed):
    // the round only touches it there, and 5 cm higher it cannot.
    for (const double margin : {-0.05, 0.05}) {
        const double k = 0.002, muzzle = 600, touch = 2.0;
        const FlightState met = fly(Ballistics{k}, {0, muzzle, 0}, touch).back();
        const Vec3 start = met.position - touch * met.velocity + Vec3{0, margin, 0};
        const Solution s = solve({start.x1, start.x2, start.x3, met.velocity.x1, met.velocity.x2, met.velocity.x3,
                                  0, 0, 0, k, muzzle});
        EXPECT_EQ(s.found, margin < 0) << margin << " m above the touching target";
        if (s.found) {
            const Case c{.target = start,
                         .targetVelocity = met.velocity,
                         .k = k,
                         .v0 = muzzle,
                         .quaternion = {0, 0, 0, 1},
                         .knownTime = touch};
            EXPECT_LT(fireReference(c, s).distance, hitTolerance);
            EXPECT_NEAR(s.flightTime, touch, 0.05);
        }
    }
    // Straight up at a target receding upward at v0 - c from height H: the
    // round meets it where H + (v0 - c) T = v0 T - g T^2 / 2, at T1 and at
    // 2c/g - T1 > 30 s, so T1 is the first intercept.
    const double v0 = 800, c = 400;
    for (const double first : {29.99, 30.01}) {
        const double height = c * first - 0.5 * 9.81 * first * first;
        const Solution s = solve({0, height, 0, 0, v0 - c, 0, 0, 0, 0, 0.0, v0});
        EXPECT_EQ(s.found, first < 30) << "first intercept at " << first << " s";
        if (s.found) {
            EXPECT_NEAR(s.flightTime, first, 1e-3);
        }
    }
}

// Every answer hits, over engagements drawn at random whether or not they
// can be met: targets anywhere within 5 km, moving and shot at from moving
// shooters, guns from heavy to drag-free.
TEST_F(FiringSolutionTest, EveryAnswerHits)
{
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> uniform;
    prepareR(0, 0, 0, 1);
    int answers = 0;
    for (std::size_t i = 0; i < 400; ++i) {
        const double k = uniform(random) < 0.1 ? 0.0 : 0.002 * uniform(random);
        const Case c{.target = randomVector(random, 5000),
                     .targetVelocity = randomVector(random, 300),
                     .k = k,
                     .v0 = 300 + 900 * uniform(random),
                     .shooterVelocity = randomVector(random, 250),
                     .quaternion = {0, 0, 0, 1},
                     .knownTime = 0};
        const Solution s = solve(c.arguments());
        if (!s.found) {
            EXPECT_EQ(s.reason, "out of reach");
            continue;
        }
        ++answers;
        const ClosestApproach approach = fireReference(c, s);
        EXPECT_LT(approach.distance, hitTolerance) << "case " << i;
        EXPECT_LT(std::fabs(approach.time - s.flightTime), timeTolerance) << "case " << i;
    }
    std::printf("%d of 400 drawn at random met\n", answers);
    EXPECT_GT(answers, 40);
}

// The millimetre an answer allows, itself: each shot is accepted where the
// module's own flight passes within 1 mm of the target, and that flight is
// within 0.1 mm of the true one over 3 s. Judged by the reference at a
// fine step (0.2 ms, whose own error is far below a micrometre there),
// over 1,000 engagements built backwards (moving shooters, winds to
// 30 m/s, targets accelerating in any direction up to 9 g, flights of
// 0.05 to 3 s), every answer passes within 1.25 mm at its flight time. A
// wider acceptance (2 mm), or a miss that leaves out the part across the
// launch's plane, passes 1.25 mm in dozens or in eight to twelve of them.
TEST_F(FiringSolutionTest, EveryAnswerPassesWithinTheMillimetreItAllows)
{
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> uniform;
    prepareR(0, 0, 0, 1);
    constexpr double fineStep = 2e-4, allowed = 1.25e-3;
    double worst = 0;
    for (int i = 0; i < 1000; ++i) {
        Case c{};
        c.k = uniform(random) < 0.1 ? 0.0 : 0.002 * uniform(random);
        c.v0 = 500 + 700 * uniform(random);
        c.shooterVelocity = randomVector(random, 250);
        c.wind = randomVector(random, 30);
        c.targetVelocity = randomVector(random, 300);
        c.targetAcceleration = randomVector(random, 90);
        c.knownTime = 0.05 + 2.95 * uniform(random);
        c.quaternion[3] = 1;
        const Ballistics fine{c.k, standardGravity, fineStep, c.wind};
        const Vec3 met = fly(fine, c.shooterVelocity + c.v0 * randomBarrel(random), c.knownTime).back().position;
        c.target = met - targetAt(Target{{0, 0, 0}, c.targetVelocity, c.targetAcceleration}, c.knownTime, fineStep).position;
        const Solution s = solveInItsWind(c);
        ASSERT_TRUE(s.found) << "case " << i << ": " << s.reason;
        const Vec3 round = fly(fine, launchAlong(c, s), s.flightTime).back().position;
        const double miss = norm(round - targetAt(c.path(), s.flightTime, fineStep).position);
        EXPECT_LT(miss, allowed) << "case " << i << ", flight time " << s.flightTime;
        worst = std::max(worst, miss);
    }
    std::printf("the worst of 1,000 answers passes %.3g mm from the target\n", 1e3 * worst);
}

TEST_F(FiringSolutionTest, ArgumentsThatDescribeNoShotAreBadInput)
{
    prepareR(0, 0, 0, 1);
    const std::vector<double> good{1000, 50, -30, 20, 0, 40, 0.5, -1, 0, 0.0008, 850, 10, 0, -5, 3, 30, -20};
    ASSERT_TRUE(solve(good).found);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (std::size_t position = 0; position < good.size(); ++position) {
        for (double bad : {nan, inf, -inf}) {
            std::vector<double> arguments = good;
            arguments[position] = bad;
            const Solution s = solve(arguments);
            EXPECT_FALSE(s.found) << "argument " << position + 1 << " = " << bad;
            EXPECT_EQ(s.reason, "bad input") << "argument " << position + 1 << " = " << bad;
        }
    }
    struct Changed {
        std::size_t position;
        double value;
    };
    // No gun, aircraft or target moves at 100 km/s: speeds of 1e5 m/s and
    // more, up to 1e300, describe no shot; just below, the shot is judged.
    // Nor does any target accelerate at 1e4 m/s^2 (1,000 g).
    for (const Changed change : {Changed{10, 0.0}, Changed{10, -850}, Changed{9, -1e-9}, Changed{10, 1e5},
                                 Changed{10, 1e300}, Changed{3, 1e5}, Changed{11, -1e300}, Changed{13, 1e5},
                                 Changed{15, 1e4}, Changed{16, -1e300}}) {
        std::vector<double> arguments = good;
        arguments[change.position] = change.value;
        EXPECT_EQ(solve(arguments).reason, "bad input") << "argument " << change.position + 1 << " = " << change.value;
    }
    for (const Changed change : {Changed{10, 99999.0}, Changed{3, 99999.0}, Changed{11, 99999.0}, Changed{15, 9999.0}}) {
        std::vector<double> arguments = good;
        arguments[change.position] = change.value;
        EXPECT_NE(solve(arguments).reason, "bad input") << "argument " << change.position + 1 << " = " << change.value;
    }
    // A wind that is not finite, or of 1e5 m/s, makes every later solve bad
    // input, until a wind that can blow.
    for (const Vec3 wind : {Vec3{nan, 0, 0}, Vec3{0, inf, 0}, Vec3{0, 0, 1e5}}) {
        setWind(wind);
        EXPECT_EQ(solve(good).reason, "bad input") << wind.x1 << " " << wind.x2 << " " << wind.x3;
        setWind({99999, 0, 0});
        EXPECT_NE(solve(good).reason, "bad input");
        setWind({0, 0, 0});
        EXPECT_TRUE(solve(good).found);
    }
    std::vector<double> atTheMuzzle = good;
    atTheMuzzle[0] = atTheMuzzle[1] = atTheMuzzle[2] = 0;
    EXPECT_EQ(solve(atTheMuzzle).reason, "bad input");
    // Missing arguments read as 0 (no muzzle speed), as do non-numbers but
    // numeric strings, which read as Lua converts them; the shooter's
    // velocity may be left out.
    EXPECT_EQ(solve({1000, 0, 0}).reason, "bad input");
    EXPECT_EQ(solve({}).reason, "bad input");
    EXPECT_TRUE(solve(std::vector<double>(good.begin(), good.begin() + 11)).found);
    ASSERT_TRUE(runLua(state->L, R"(
        local a, reason = FiringSolution.solve(1000, 0, 0, 0, 0, 0, 0, 0, 0, 0.0008, "fast")
        assert(a == nil and reason == "bad input", tostring(reason))
        local found = FiringSolution.solve("1000", 0, 0, 0, 0, 0, 0, 0, 0, 0.0008, 850, nil, {}, true)
        assert(type(found) == "number")
        local a1, e1, r1, t1 = FiringSolution.solve(" 1e3 ", 0, "0x0", 0, 0, 0, 0, 0, 0, "8e-4", "850")
        local a2, e2, r2, t2 = FiringSolution.solve(1000, 0, 0, 0, 0, 0, 0, 0, 0, 0.0008, 850)
        assert(a1 == a2 and e1 == e2 and r1 == r2 and t1 == t2, "numeric strings read otherwise than numbers")
    )"));
}

// The oddities at the edges, each with its answer: a target a millimetre
// from the muzzle, or a femtometre, is met at once, straight at it; a millimetre-wide gap
// that a 1 mm/s round could close only within the answer's tolerance is out
// of reach, as the round falls away first, while straight below it gravity
// brings the round there for real; speeds of 1e5 m/s and more are bad input.
TEST_F(FiringSolutionTest, AnswersTheOdditiesAtTheEdges)
{
    prepareR(0, 0, 0, 1);
    const Solution near = solve({0.001, 0, 0, 0, 0, 0, 0, 0, 0, 0.0008, 850});
    ASSERT_TRUE(near.found);
    EXPECT_NEAR(near.azimuth, 0, 1e-9);
    EXPECT_NEAR(near.flightTime, 0.001 / 850, 1e-9);
    // Nearer still, to a femtometre: met at once, however short the flight
    // (a bracket of a picosecond is no longer too narrow to close in on).
    for (const double d : {1e-6, 1e-9, 1e-12, 1e-15}) {
        const Solution tiny = solve({d, 0, 0, 0, 0, 0, 0, 0, 0, 0.0008, 850});
        ASSERT_TRUE(tiny.found) << d << ": " << tiny.reason;
        EXPECT_NEAR(tiny.azimuth, 0, 1e-9) << d;
        EXPECT_NEAR(tiny.flightTime, d / 850, 1e-6 * d / 850) << d;
    }
    EXPECT_EQ(solve({0.001, 0, 0, 0, 0, 0, 0, 0, 0, 0.0, 0.001}).reason, "out of reach");
    // Below: 0.001 = 0.001 t + g t^2 / 2.
    const Solution below = solve({0, -0.001, 0, 0, 0, 0, 0, 0, 0, 0.0, 0.001});
    ASSERT_TRUE(below.found) << below.reason;
    EXPECT_NEAR(below.elevation, 90, 1e-9);
    EXPECT_NEAR(below.flightTime, (-0.001 + std::sqrt(1e-6 + 2 * 9.81 * 0.001)) / 9.81, 1e-5);
    EXPECT_EQ(solve({1000, 0, 0, 0, 0, 0, 0, 0, 0, 0.0008, 1e300}).reason, "bad input");
    EXPECT_EQ(solve({1000, 0, 0, 0, 0, 0, 0, 0, 0, 0.0008, 850, 1e300, 0, 0}).reason, "bad input");
    // A round fired at 99 km/s is still judged.
    const Solution fast = solve({1000, 0, 0, 0, 0, 0, 0, 0, 0, 0.0, 99000});
    ASSERT_TRUE(fast.found);
    EXPECT_NEAR(fast.flightTime, 1000.0 / 99000, 1e-9);
}

// Until prepareR names a rotation there is no direction to give: nil, "no
// orientation", after none, and after a quaternion that is zero or not
// finite. Any other is normalised: a quaternion of any length names the
// same rotation, one too large or too small to square too.
TEST_F(FiringSolutionTest, AimsOnlyWithAnOrientation)
{
    const std::vector<double> shot{1000, 50, -30, 20, 0, 40, 0.5, -1, 0, 0.0008, 850, 10, 0, -5};
    EXPECT_EQ(solve(shot).reason, "no orientation");
    // Arguments that describe no shot are bad input first.
    EXPECT_EQ(solve({1000, 0, 0}).reason, "bad input");
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double x = 0.1, y = 0.3, z = -0.2, w = std::sqrt(1 - x * x - y * y - z * z);
    prepareR(x, y, z, w);
    const Solution unit = solve(shot);
    ASSERT_TRUE(unit.found) << unit.reason;
    const std::vector<std::vector<double>> none{{0, 0, 0, 0}, {nan, 0, 0, 1}, {0, inf, 0, 1}, {0, 0, -inf, 0},
                                                {-0.0, 0, 0, -0.0}};
    for (const auto& q : none) {
        prepareR(q[0], q[1], q[2], q[3]);
        EXPECT_EQ(solve(shot).reason, "no orientation") << q[0] << " " << q[1] << " " << q[2] << " " << q[3];
        prepareR(x, y, z, w);
        EXPECT_TRUE(solve(shot).found);
    }
    for (const double scale : {2.0, 1e-3, 1e150, 1e-150, 1e155, 1e300, 1e-160, 1e-200}) {
        prepareR(scale * x, scale * y, scale * z, scale * w);
        const Solution s = solve(shot);
        ASSERT_TRUE(s.found) << "scale " << scale;
        EXPECT_NEAR(s.azimuth, unit.azimuth, 1e-12) << "scale " << scale;
        EXPECT_NEAR(s.elevation, unit.elevation, 1e-12) << "scale " << scale;
        EXPECT_EQ(s.flightTime, unit.flightTime) << "scale " << scale;
    }
}

// The offset is added in body axes to the aim point at the intercept's
// distance along the barrel; a zero offset gives the barrel itself.
TEST_F(FiringSolutionTest, AddsTheOffsetInBodyAxesAtTheInterceptDistance)
{
    // A unit quaternion: the body frame is a rotation of the world's.
    const double x = 0.1, y = 0.3, z = -0.2, w = std::sqrt(1 - x * x - y * y - z * z);
    prepareR(x, y, z, w);
    // In still air at a straight target, and in a wind at a turning one,
    // whose intercept point is where the target is over the ground then.
    struct Air {
        Vec3 wind, acceleration;
    };
    for (const Air air : {Air{{0, 0, 0}, {0, 0, 0}}, Air{{20, -3, 15}, {10, 40, -30}}}) {
        setWind(air.wind);
        const Target target{{1200, 150, -400}, {-60, 5, 80}, air.acceleration};
        std::vector<double> arguments{1200, 150, -400, -60, 5, 80, 0, 0, 0, 0.0008, 850, 30, 0, 10,
                                      air.acceleration.x1, air.acceleration.x2, air.acceleration.x3};
        const Solution barrel = solve(arguments);
        ASSERT_TRUE(barrel.found);
        const Vec3 offset{3, -2, 1.5};
        arguments[6] = offset.x1, arguments[7] = offset.x2, arguments[8] = offset.x3;
        const Solution offsetAim = solve(arguments);
        ASSERT_TRUE(offsetAim.found);
        const Vec3 intercept = targetAt(target, barrel.flightTime).position;
        // Body components of the barrel direction, as the module's conventions give them.
        const double az = barrel.azimuth * M_PI / 180, el = barrel.elevation * M_PI / 180;
        const Vec3 body =
            norm(intercept) * Vec3{std::cos(el) * std::cos(az), -std::sin(el), std::cos(el) * std::sin(az)};
        const Vec3 aimed = body + offset;
        EXPECT_NEAR(offsetAim.azimuth, std::atan2(aimed.x3, aimed.x1) * 180 / M_PI, 1e-7) << air.wind.x1;
        EXPECT_NEAR(offsetAim.elevation, -std::atan2(aimed.x2, std::hypot(aimed.x1, aimed.x3)) * 180 / M_PI, 1e-7)
            << air.wind.x1;
        EXPECT_EQ(offsetAim.flightTime, barrel.flightTime);
        EXPECT_EQ(offsetAim.range, barrel.range);
    }
}

// Straight ahead along body axis 1 in a turned frame: azimuth about 0 and
// the elevation negative (above), whatever Quessar's orientation is.
TEST_F(FiringSolutionTest, KeepsItsOwnOrientationBesideQuessar)
{
    void* melquist = loadLibrary(MELQUIST_MODULE);
    openModule(state->L, MELQUIST_MODULE, MELQUIST_OPEN);
    const double half = M_PI / 4; // body axis 1 along world axis 3
    prepareR(0, -std::sin(half), 0, std::cos(half));
    ASSERT_TRUE(runLua(state->L, "Quessar.prepareR(0, 0, 0, 1)"));
    const Solution s = solve({0, 0, 1500, 0, 0, 0, 0, 0, 0, 0.0008, 850});
    ASSERT_TRUE(s.found);
    EXPECT_NEAR(s.azimuth, 0, 1e-9);
    EXPECT_LT(s.elevation, 0);
    EXPECT_GT(s.elevation, -3);
    state.reset();
    unloadLibrary(melquist);
}

} // namespace
