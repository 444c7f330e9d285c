// The tracker and aim through real Lua, judged on the target's true path:
// a target in a steady turn (or straight, or reversing its turn) is
// sampled the way a script sees it, and the reference round fired along
// aim's answer must pass near the true target; the tracks' own rules
// (stale samples, gaps, the 64 tracks, bad input).
#include "allocation_hook.h"
#include "firing_solution_fixture.h"
#include "trajectory.h"
#include "true_solution.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The gun the aims are judged with, from a standing shooter at the origin:
// flights of 1.5 to 3 s to the ranges below.
constexpr double drag = 0.0008, muzzleSpeed = 850;

// A target's true motion: a steady turn from `start`, reversed at
// `reverses` (its acceleration turned the other way), or begun from
// straight flight at `turns`.
struct TruePath {
    Target start;
    double turns, reverses; // s; infinite for never

    TargetState at(double t) const
    {
        const double change = std::min(turns, reverses);
        const Target before = turns < reverses ? Target{start.position, start.velocity} : start;
        if (!(t > change))
            return targetAt(before, t);
        const TargetState then = targetAt(before, change);
        return targetAt(Target{then.position, then.velocity, accelerationAt(change + 1e-9, then)}, t - change);
    }

    // The true acceleration at `t`, where the target is at `s`.
    Vec3 accelerationAt(double t, const TargetState& s) const
    {
        if (turns < reverses)
            return t > turns ? turnAcceleration(s) : Vec3{0, 0, 0};
        return t > reverses ? -1.0 * turnAcceleration(s) : turnAcceleration(s);
    }

    // The acceleration of the steady turn at a state of the turn before.
    Vec3 turnAcceleration(const TargetState& s) const
    {
        // A steady turn keeps |a| and turns it with the velocity: a stays
        // across v, in the plane of the turn.
        const Vec3 axis = cross(start.velocity, start.acceleration);
        const Vec3 toward = cross(axis, s.velocity);
        return norm(toward) > 0 ? (norm(start.acceleration) / norm(toward)) * toward : Vec3{0, 0, 0};
    }

    static Vec3 cross(Vec3 a, Vec3 b)
    {
        return {a.x2 * b.x3 - a.x3 * b.x2, a.x3 * b.x1 - a.x1 * b.x3, a.x1 * b.x2 - a.x2 * b.x1};
    }
};

Vec3 randomUnit(std::mt19937_64& random)
{
    std::normal_distribution<double> normal;
    const Vec3 v{normal(random), normal(random), normal(random)};
    return (1.0 / norm(v)) * v;
}

// A target at 100 to 300 m/s in a steady turn of up to `g` g in a random
// plane, placed so that after `seconds` it is 600 m to 1 km out and
// approaching within 60 degrees of head-on: flights of 0.8 to 1.7 s then.
TruePath turningTarget(std::mt19937_64& random, double g, double seconds)
{
    std::uniform_real_distribution<double> uniform;
    const Vec3 heading = randomUnit(random);
    const Vec3 velocity = (100 + 200 * uniform(random)) * heading;
    Vec3 across = randomUnit(random);
    across = across - (dot(across, velocity) / dot(velocity, velocity)) * velocity;
    const Vec3 acceleration = (g * 9.81 * uniform(random) / norm(across)) * across;
    const TargetState then = targetAt(Target{{0, 0, 0}, velocity, acceleration}, seconds);
    Vec3 sight = randomUnit(random);
    while (!(dot(sight, then.velocity) < -0.5 * norm(then.velocity)))
        sight = randomUnit(random);
    const Vec3 position = (600 + 400 * uniform(random)) * sight - then.position;
    const double inf = std::numeric_limits<double>::infinity();
    return {{position, velocity, acceleration}, inf, inf};
}

// How the samples reach the script.
struct Feed {
    double rate;      // Hz
    double sigma;     // m, the noise on each axis, and the sigma given
    bool staleRepeats; // every third sample repeats the last position
    bool jittered;    // each interval 50 % to 150 % of 1/rate
    // As a host gives positions: sigma left out, each coordinate rounded
    // to a multiple of `rounding` (m), or kept as a float in a world whose
    // origin is 20 km away.
    bool sigmaOmitted = false;
    double rounding = 0;
    bool floatAt20km = false;

    Vec3 asGiven(Vec3 p) const
    {
        for (double* x : {&p.x1, &p.x2, &p.x3}) {
            if (rounding > 0)
                *x = rounding * std::nearbyint(*x / rounding);
            if (floatAt20km)
                *x = double(float(20000 + *x)) - 20000;
        }
        return p;
    }
};

class TrackerTest : public FiringSolutionTest {
protected:
    // Samples of `path` from 0 to `until`, fed to track `id`; returns the
    // last sample's time.
    double feedTrack(double id, const TruePath& path, const Feed& feed, double until, std::mt19937_64& random)
    {
        std::uniform_real_distribution<double> uniform;
        std::normal_distribution<double> normal;
        Vec3 last{};
        double t = 0, lastTime = 0;
        for (int i = 0; t <= until; ++i) {
            Vec3 seen =
                feed.asGiven(path.at(t).position + feed.sigma * Vec3{normal(random), normal(random), normal(random)});
            const bool repeated = feed.staleRepeats && i % 3 == 2;
            if (repeated)
                seen = last;
            const std::vector<double> e =
                feed.sigmaOmitted ? results("track", {id, t, seen.x1, seen.x2, seen.x3})
                                  : results("track", {id, t, seen.x1, seen.x2, seen.x3, feed.sigma});
            // A track's span is 0 only where it starts.
            if (i > 0 && e.at(9) == 0)
                ++restarts;
            // An exact sample is where the estimate puts the target.
            if (!repeated && feed.sigma == 0 && feed.rounding == 0 && !feed.floatAt20km)
                offSample = std::max(offSample, norm(Vec3{e.at(0), e.at(1), e.at(2)} - seen));
            last = seen, lastTime = t;
            t += (feed.jittered ? 0.5 + uniform(random) : 1.0) / feed.rate;
        }
        return lastTime;
    }

    // What aim at track `id` at `time` is to answer: solve against the
    // track's estimate then (predict's), asked from `shooter` (world axes)
    // moving at `velocity`, with the offset and the gun (k, v0).
    Solution solvedOnEstimate(double id, double time, double k, double v0, Vec3 shooter = {}, Vec3 velocity = {},
                              Vec3 offset = {})
    {
        const std::vector<double> e = results("predict", {id, time});
        return solve({e[0] - shooter.x1, e[1] - shooter.x2, e[2] - shooter.x3, e[3], e[4], e[5], offset.x1, offset.x2,
                      offset.x3, k, v0, velocity.x1, velocity.x2, velocity.x3, e[6], e[7], e[8]});
    }

    int restarts = 0;      // tracks started afresh after their first sample
    double offSample = 0; // m, the farthest an estimate was from its exact sample

    // aim's answer at `time` against track `id`, fired through the reference
    // at the true target: the closest approach, and the flight time.
    std::pair<double, double> aimMiss(double id, const TruePath& path, double time)
    {
        const Solution s = solve("aim", {id, time, 0, 0, 0, 0, 0, 0, drag, muzzleSpeed});
        EXPECT_TRUE(s.found) << s.reason;
        if (!s.found)
            return {INFINITY, 0};
        const TargetState truth = path.at(time);
        const Vec3 barrel = aimDirection({s.azimuth, s.elevation});
        const ClosestApproach a =
            closestApproach(Ballistics{drag}, muzzleSpeed * barrel,
                            Target{truth.position, truth.velocity, path.accelerationAt(time, truth)}, 60.0);
        return {a.distance, s.flightTime};
    }

    // The constant-velocity lead from the same track's estimate (its
    // acceleration left out), judged the same way.
    double straightLeadMiss(double id, const TruePath& path, double time)
    {
        const std::vector<double> e = results("predict", {id, time});
        const Solution s = solve({e[0], e[1], e[2], e[3], e[4], e[5], 0, 0, 0, drag, muzzleSpeed});
        if (!s.found)
            return INFINITY;
        const TargetState truth = path.at(time);
        return closestApproach(Ballistics{drag}, muzzleSpeed * aimDirection({s.azimuth, s.elevation}),
                               Target{truth.position, truth.velocity, path.accelerationAt(time, truth)}, 60.0)
            .distance;
    }

};

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * (v.size() - 1))];
}

// Steady turns of 0 to 9 g, exact positions at 60, 20 and 5 Hz (and with
// stale repeats and jittered frames), 1 s into the turn; straight flight;
// positions with 0.5 m of noise at 60 Hz, 2 s into the turn. Positions as
// hosts give them, with no sigma (the track tells the samples' error from
// the samples): rounded to a millimetre or a centimetre, or floats 20 km
// from the world's origin, within a fraction of a metre; 0.5 m of noise
// within a quarter of the misses with the right sigma given on the same
// paths and noise. No track starts afresh after its first sample. The
// limits are on the reference round's miss of the true target.
TEST_F(TrackerTest, AimsHitTurningTargetsFromTheirSampledPositions)
{
    prepareR(0, 0, 0, 1);
    struct Scenario {
        const char* name;
        Feed feed;
        double g, into; // the turn's largest load, g; s tracked before the aim
        double median, worst;
    };
    const auto omitted = [](double sigma, double rounding, bool floatAt20km) {
        return Feed{60, sigma, false, false, true, rounding, floatAt20km};
    };
    const std::vector<Scenario> scenarios{
        {"exact, 60 Hz", {60, 0, false, false}, 9, 1, 0.5, 0.5},
        {"exact, 20 Hz", {20, 0, false, false}, 9, 1, 0.5, 0.5},
        {"exact, 5 Hz", {5, 0, false, false}, 9, 1, 0.5, 0.5},
        {"exact, 60 Hz, stale repeats", {60, 0, true, false}, 9, 1, 0.5, 0.5},
        {"exact, 20 Hz, jittered", {20, 0, false, true}, 9, 1, 0.5, 0.5},
        {"straight, 60 Hz", {60, 0, false, false}, 0, 1, 0.1, 0.1},
        {"straight, 5 Hz", {5, 0, false, false}, 0, 1, 0.1, 0.1},
        {"sigma 0.5 m, 60 Hz", {60, 0.5, false, false}, 9, 2, 2, 4},
        {"sigma 0.5 m, 60 Hz, stale repeats, jittered", {60, 0.5, true, true}, 9, 2, 2, 4},
        {"no sigma, exact, 60 Hz", omitted(0, 0, false), 9, 1, 0.5, 0.5},
        {"no sigma, rounded to 1 mm, 60 Hz", omitted(0, 0.001, false), 9, 1, 0.1, 0.5},
        {"no sigma, rounded to 1 cm, 60 Hz", omitted(0, 0.01, false), 9, 1, 0.25, 0.5},
        {"no sigma, floats 20 km from the origin, 60 Hz", omitted(0, 0, true), 9, 1, 0.1, 0.5},
        {"no sigma, noise 0.5 m, 60 Hz", omitted(0.5, 0, false), 9, 2, 2, 4},
        {"no sigma, noise 0.5 m, 60 Hz, stale repeats, jittered", {60, 0.5, true, true, true}, 9, 2, 2, 4},
        {"no sigma, rounded to 1 cm, 5 Hz", {5, 0, false, false, true, 0.01}, 9, 1, 0.25, 0.5},
        {"no sigma, noise 0.5 m, 5 Hz", {5, 0.5, false, false, true}, 9, 2, 5, 10},
    };
    double id = 100, longest = 0;
    // The reference's misses of 40 targets fed `feed`, the same 40 and the
    // same errors for every feed; and the straight lead's.
    const auto run = [&](const Scenario& scenario, const Feed& feed, std::vector<double>* straightMisses) {
        std::mt19937_64 random(31);
        std::vector<double> misses;
        for (int i = 0; i < 40; ++i) {
            const TruePath path = turningTarget(random, scenario.g, scenario.into);
            const double last = feedTrack(++id, path, feed, scenario.into, random);
            const std::pair<double, double> m = aimMiss(id, path, last);
            misses.push_back(m.first);
            longest = std::max(longest, m.second);
            if (straightMisses)
                straightMisses->push_back(straightLeadMiss(id, path, last));
        }
        return misses;
    };
    for (const Scenario& scenario : scenarios) {
        const Feed& feed = scenario.feed;
        longest = 0;
        const bool erred = feed.sigma > 0 || feed.rounding > 0 || feed.floatAt20km;
        restarts = 0;
        std::vector<double> straightMisses;
        const std::vector<double> misses = run(scenario, feed, &straightMisses);
        EXPECT_EQ(restarts, 0) << scenario.name;
        // Against turns, the straight lead from the same samples misses by
        // metres to tens of metres: the turn is what the aim follows.
        if (scenario.g > 0 && !erred) {
            EXPECT_GT(percentile(straightMisses, 0.5), 5.0) << scenario.name;
        }
        // Where the positions carry an error the worst limit is on the 90th
        // percentile.
        const double median = percentile(misses, 0.5), worst = percentile(misses, erred ? 0.9 : 1.0);
        EXPECT_LE(median, scenario.median) << scenario.name;
        EXPECT_LE(worst, scenario.worst) << scenario.name;
        EXPECT_LE(longest, 3.0) << scenario.name;
        // The line check_tracker_table.sh makes the API page's table from.
        std::printf("%s, %g s into the turn: median miss %.3g m, %s %.3g m; a straight lead's median miss %.3g m\n",
                    scenario.name, scenario.into, median, erred ? "90th percentile" : "worst", worst,
                    percentile(straightMisses, 0.5));
        if (feed.sigmaOmitted && feed.sigma > 0) {
            Feed given = feed;
            given.sigmaOmitted = false;
            const std::vector<double> withSigma = run(scenario, given, nullptr);
            EXPECT_LE(median, 1.25 * percentile(withSigma, 0.5)) << scenario.name;
            EXPECT_LE(worst, 1.25 * percentile(withSigma, 0.9)) << scenario.name;
            std::printf("  the same with the right sigma given: median miss %.3g m, 90th percentile %.3g m\n",
                        percentile(withSigma, 0.5), percentile(withSigma, 0.9));
        }
    }
}

// A 5 g turn reversed, and a 5 g turn begun from straight flight, exact
// positions: at 60 and 20 Hz half a second later the aim hits within a
// metre; at 5 Hz (two samples in half a second) a second later within
// a centimetre. Positions rounded to a millimetre or a centimetre, without
// sigma, within a metre too, and at 5 Hz within 10 cm and a metre.
TEST_F(TrackerTest, FollowsAChangeOfManoeuvre)
{
    prepareR(0, 0, 0, 1);
    struct Rate {
        double hz, after;  // samples a second; s after the change
        double limits[3]; // m: exact, rounded to 1 mm, to 1 cm
    };
    const double roundings[3] = {0, 0.001, 0.01};
    std::mt19937_64 random(37);
    double id = 500;
    for (int r = 0; r < 3; ++r) {
        for (const Rate& rate : {Rate{60, 0.5, {1, 1, 1}}, Rate{20, 0.5, {1, 1, 1}}, Rate{5, 1.0, {0.01, 0.1, 1}}}) {
            for (const bool reversal : {true, false}) {
                double worst = 0;
                for (int i = 0; i < 40; ++i) {
                    TruePath path = turningTarget(random, 0, 2 + rate.after);
                    const Vec3 v = path.start.velocity;
                    Vec3 across = randomUnit(random);
                    across = across - (dot(across, v) / dot(v, v)) * v;
                    path.start.acceleration = (5 * 9.81 / norm(across)) * across;
                    (reversal ? path.reverses : path.turns) = 2.0;
                    const Feed feed = r > 0 ? Feed{rate.hz, 0, false, false, true, roundings[r]}
                                            : Feed{rate.hz, 0, false, false};
                    const double last = feedTrack(++id, path, feed, 2 + rate.after, random);
                    worst = std::max(worst, aimMiss(id, path, last).first);
                }
                const std::string change = std::string(reversal ? "a turn reversed" : "a turn begun") +
                                           (r == 1 ? ", rounded to 1 mm, no sigma," : "") +
                                           (r == 2 ? ", rounded to 1 cm, no sigma," : "");
                EXPECT_LT(worst, rate.limits[r]) << change << " at " << rate.hz << " Hz";
                std::printf("%s at %g Hz: worst miss %.3g m %g s later\n", change.c_str(), rate.hz, worst,
                            rate.after);
            }
        }
    }
}

// aim starts from the track's last aim; frame after frame its answer is
// solve's on the same estimate: the same intercept, within the accuracy,
// and none where solve has none. Targets in turns of up to 9 g tracked at
// 60 Hz for 3 s, aimed at every frame from a moving shooter, in a wind;
// and targets whose turn takes them out of the heavy gun's reach, whose
// earliest intercept then grazes the reach's edge frame after frame before
// it is gone.
TEST_F(TrackerTest, AimsFrameByFrameAsSolveDoesOnTheSameEstimate)
{
    prepareR(0.1, 0.2, 0, std::sqrt(1 - 0.05));
    setWind({8, 0, -5});
    std::mt19937_64 random(41);
    int frames = 0, answers = 0;
    for (int target = 0; target < 20; ++target) {
        const TruePath path = turningTarget(random, 9, 3);
        const double id = 900 + target;
        for (int f = 0; f <= 180; ++f) {
            const double t = f / 60.0;
            const Vec3 p = path.at(t).position;
            results("track", {id, t, p.x1, p.x2, p.x3});
            const Solution solved = solvedOnEstimate(id, t, drag, muzzleSpeed, {}, {40, 0, 10});
            const Solution aimed = solve("aim", {id, t, 0, 0, 0, 0, 0, 0, drag, muzzleSpeed, 40, 0, 10});
            ++frames;
            ASSERT_EQ(aimed.found, solved.found) << "target " << target << ", frame " << f;
            if (!aimed.found)
                continue;
            ++answers;
            EXPECT_NEAR(aimed.flightTime, solved.flightTime, 1e-3) << "target " << target << ", frame " << f;
            const double apart = std::hypot(aimed.azimuth - solved.azimuth, aimed.elevation - solved.elevation);
            EXPECT_LT(apart * M_PI / 180 * solved.range, 0.01) << "target " << target << ", frame " << f;
        }
    }
    std::printf("%d of %d frames answered, each as solve answers\n", answers, frames);
    EXPECT_GT(answers, frames / 2);

    // Targets 2 km out and 500 m up, closing at 300 m/s and turning away,
    // from a shooter at 200 m/s: at 5 g the flight time climbs from 4.9 s
    // and the target is gone within 0.2 s. Near the edge a hit's direction
    // is ill-conditioned (two intercepts merge), so each answer is judged
    // by the reference round on the estimate it was given.
    prepareR(0, 0, 0, 1);
    setWind({0, 0, 0});
    const double inf = std::numeric_limits<double>::infinity();
    const double k = 0.002, v0 = 600;
    const Vec3 shooter{200, 0, 0};
    for (const double g : {4.5, 4.8, 5.0}) {
        const TruePath away{{{2000, 500, 0}, {-300, 0, 0}, {0, 0, -g * 9.81}}, inf, inf};
        const double id = 950 + g;
        int answers = 0, frames = 0;
        for (int f = 0; f <= 120; ++f, ++frames) {
            const double t = f / 60.0;
            const Vec3 p = away.at(t).position;
            results("track", {id, t, p.x1, p.x2, p.x3});
            const std::vector<double> e = results("predict", {id, t});
            const Solution aimed = solve("aim", {id, t, 0, 0, 0, 0, 0, 0, k, v0, shooter.x1, shooter.x2, shooter.x3});
            const Solution solved = solve({e[0], e[1], e[2], e[3], e[4], e[5], 0, 0, 0, k, v0, shooter.x1,
                                           shooter.x2, shooter.x3, e[6], e[7], e[8]});
            ASSERT_EQ(aimed.found, solved.found) << g << " g, frame " << f;
            if (!aimed.found)
                continue;
            ++answers;
            EXPECT_NEAR(aimed.flightTime, solved.flightTime, 1e-3) << g << " g, frame " << f;
            const ClosestApproach a =
                closestApproach(Ballistics{k}, shooter + v0 * aimDirection({aimed.azimuth, aimed.elevation}),
                                Target{{e[0], e[1], e[2]}, {e[3], e[4], e[5]}, {e[6], e[7], e[8]}}, 60.0);
            EXPECT_LT(a.distance, hitTolerance) << g << " g, frame " << f;
            EXPECT_NEAR(a.time, aimed.flightTime, 1e-3) << g << " g, frame " << f;
        }
        std::printf("leaving the reach at %g g: %d of %d frames answered, each hits as solve's\n", g, answers,
                    frames);
        EXPECT_GT(answers, 5) << g << " g";
        EXPECT_LT(answers, frames) << g << " g";
    }
}

// Manoeuvres under which an earlier intercept opens while a track is
// followed, for a gun whose flights run to 30 s (and the 20 mm gun's,
// whose reach is short): a target whose speed decays, one that reverses
// its pull every 1 to 3 s, and one whose turn's plane rolls at 30 to 90
// degrees a second. Each moves by small steps of its own law (not the
// tracker's model), sampled exactly at 60 Hz (or with 0.5 m of noise,
// sigma given), aimed at from a moving shooter; every frame's aim must be
// solve's answer on predict's estimate, the earliest intercept, within
// 1 ms of flight time.
TEST_F(TrackerTest, AimsAtTheEarliestInterceptWhereAnEarlierOneOpens)
{
    prepareR(0, 0, 0, 1);
    const double step = 1.0 / 600;
    enum class Kind { decelerating, reversing, rolling };
    struct Case {
        Kind kind;
        unsigned seed;
        double k = 0.0003, v0 = 900, noise = 0;
    };
    // Found at random: 15 where the dip seen before the answer comes down,
    // 173 and 250 where the target's path moves from the one proved, 203
    // where the search from one answer leaps to a later intercept. At the
    // 20 mm gun, 34 and 60 where a kept none's first sample no longer
    // stands at the bound's opening (the bound now opens before it, and an
    // intercept with it), and 327 where, through noise, the bound after a
    // kept none's last sample no longer holds the target beyond reach;
    // 270 where the intercept that opens is far from the last samples a
    // search saw before its answer, near a lower one, and (through noise)
    // 324 where the answer runs on by 0.9 s in a frame, onto a later
    // intercept, just where the curve through the last answers led; and 7
    // at a heavy round, where an intercept opens before the first sample of
    // the search that proved a followed 29 s lob, which only the search
    // every recheckInterval finds in time (at a second between them, 42
    // frames differ); 349 at the 20 mm gun, where a followed 28 s answer
    // drifts from where the last ones led while an intercept at 6 s opens,
    // which the search made for that drift finds (at 0.1 s of drift
    // allowed, 10 frames differ).
    const Case cases[] = {{Kind::decelerating, 3},
                          {Kind::reversing, 7},
                          {Kind::rolling, 13},
                          {Kind::rolling, 15},
                          {Kind::rolling, 173},
                          {Kind::rolling, 203},
                          {Kind::rolling, 250},
                          {Kind::rolling, 34, 0.0008, 850},
                          {Kind::rolling, 60, 0.0008, 850},
                          {Kind::reversing, 327, 0.0008, 850, 0.5},
                          {Kind::reversing, 270, 0.0008, 850},
                          {Kind::reversing, 324, 0.0003, 900, 0.5},
                          {Kind::rolling, 7, 0.002, 600},
                          {Kind::rolling, 349, 0.0008, 850}};
    // AIM_SURVEY=N flies seeds 0 to N - 1 of each manoeuvre at each of the
    // three guns, exactly and through noise, and counts the frames apart
    // instead of failing at the first (seeds 0 to 399: 52 million frames).
    const int surveyed = std::getenv("AIM_SURVEY") ? std::atoi(std::getenv("AIM_SURVEY")) : 0;
    std::vector<Case> flown(std::begin(cases), std::end(cases));
    if (surveyed > 0) {
        struct Gun {
            double k, v0;
        };
        flown.clear();
        for (const Kind kind : {Kind::decelerating, Kind::reversing, Kind::rolling})
            for (const Gun gun : {Gun{0.0003, 900}, Gun{0.0008, 850}, Gun{0.002, 600}})
                for (const double noise : {0.0, 0.5})
                    for (int seed = 0; seed < surveyed; ++seed)
                        flown.push_back({kind, static_cast<unsigned>(seed), gun.k, gun.v0, noise});
    }
    int frames = 0, answers = 0, apart = 0;
    for (const Case& c : flown) {
        const double k = c.k, v0 = c.v0;
        std::mt19937_64 random(c.seed);
        const auto draw = [&](double low, double high) {
            return std::uniform_real_distribution<double>(low, high)(random);
        };
        for (int target = 0; target < 12; ++target) {
            const double range = draw(1000, 8000), bearing = draw(0, 2 * M_PI), climb = draw(-0.3, 0.6);
            Vec3 p{range * std::cos(bearing) * std::cos(climb), range * std::sin(climb),
                   range * std::sin(bearing) * std::cos(climb)};
            const double speed = draw(120, 450), heading = draw(0, 2 * M_PI), rise = draw(-0.2, 0.2);
            Vec3 v{speed * std::cos(heading), rise * speed, speed * std::sin(heading)};
            const double pull = draw(3, 9) * 9.81, period = draw(1, 3), decay = draw(5, 40);
            const double roll = draw(30, 90) * M_PI / 180 * (draw(0, 1) < 0.5 ? -1 : 1);
            const double w1 = draw(-150, 150), w2 = draw(-30, 30), w3 = draw(-150, 150);
            const double id = 1200 + target;
            results("forget", {id});
            double t = 0;
            for (int f = 0; f <= 600; ++f) {
                const double time = f / 60.0;
                for (; t < time - 1e-12; t += step) {
                    const Vec3 u = (1.0 / norm(v)) * v;
                    Vec3 a{0, 0, 0};
                    if (c.kind == Kind::decelerating) {
                        a = (-1.0 / decay) * v;
                    } else {
                        // Across the velocity, from the vertical's part
                        // across it, turned about the velocity as it rolls.
                        const Vec3 up = Vec3{0, 1, 0} - u.x2 * u;
                        const Vec3 n = (1.0 / norm(up)) * up;
                        const Vec3 b = TruePath::cross(u, n);
                        const double angle = c.kind == Kind::rolling ? roll * t : 0;
                        const double sign = c.kind == Kind::reversing && static_cast<int>(t / period) % 2 ? -1 : 1;
                        a = (sign * pull) * (std::cos(angle) * n + std::sin(angle) * b);
                    }
                    p = p + step * v + (0.5 * step * step) * a;
                    const double kept = norm(v);
                    v = v + step * a;
                    if (c.kind != Kind::decelerating)
                        v = (kept / norm(v)) * v;
                }
                const Vec3 shooter{w1 * time, w2 * time, w3 * time};
                if (c.noise > 0) {
                    std::normal_distribution<double> error(0, c.noise);
                    results("track", {id, time, p.x1 + error(random), p.x2 + error(random), p.x3 + error(random), c.noise});
                } else {
                    results("track", {id, time, p.x1, p.x2, p.x3});
                }
                const Solution solved = solvedOnEstimate(id, time, k, v0, shooter, {w1, w2, w3});
                const Solution aimed =
                    solve("aim", {id, time, shooter.x1, shooter.x2, shooter.x3, 0, 0, 0, k, v0, w1, w2, w3});
                ++frames;
                if (surveyed > 0 && (aimed.found != solved.found ||
                                     (aimed.found && !(std::fabs(aimed.flightTime - solved.flightTime) <= 1e-3)))) {
                    std::printf("apart: kind %d, k %g, noise %g, seed %u, target %d, frame %d: aim %g, solve %g s\n",
                                static_cast<int>(c.kind), k, c.noise, c.seed, target, f,
                                aimed.found ? aimed.flightTime : NAN, solved.found ? solved.flightTime : NAN);
                    ++apart;
                    continue;
                }
                ASSERT_EQ(aimed.found, solved.found) << "seed " << c.seed << ", target " << target << ", frame " << f;
                if (!aimed.found)
                    continue;
                ++answers;
                ASSERT_NEAR(aimed.flightTime, solved.flightTime, 1e-3)
                    << "seed " << c.seed << ", target " << target << ", frame " << f;
            }
        }
    }
    if (surveyed > 0) {
        std::printf("survey: %d frames, %d answered, %d apart\n", frames, answers, apart);
        return;
    }
    std::printf("%d of %d frames answered, each at solve's earliest intercept\n", answers, frames);
    EXPECT_GT(answers, frames / 3);
}

// The longest flight searched, 30 s, frame by frame: a target receding
// from a drag-free gun, whose earliest intercept grows from 29.5 s by
// about 0.02 s a frame and passes 30 s. aim's shots after an answer step
// their flight time toward the target's; none may step past 30 s, where
// solve finds nothing.
TEST_F(TrackerTest, AimsNoFurtherThanTheLongestFlight)
{
    prepareR(0, 0, 0, 1);
    setWind({0, 0, 0});
    const double inf = std::numeric_limits<double>::infinity();
    const double v0 = 400, elevation = std::asin(29.5 * 9.81 / (2 * v0));
    const TruePath receding{{{(v0 * std::cos(elevation) - 200) * 29.5, 0, 0}, {200, 0, 0}, {0, 0, 0}}, inf, inf};
    int answers = 0, beyond = 0;
    for (int f = -60; f <= 60; ++f) {
        const double t = f / 60.0;
        const Vec3 p = receding.at(t).position;
        results("track", {-7, t, p.x1, p.x2, p.x3});
        if (f < 0)
            continue;
        const std::vector<double> e = results("predict", {-7, t});
        const Solution aimed = solve("aim", {-7, t, 0, 0, 0, 0, 0, 0, 0, v0});
        const Solution solved = solve({e[0], e[1], e[2], e[3], e[4], e[5], 0, 0, 0, 0, v0});
        if (aimed.found) {
            ++answers;
            EXPECT_LE(aimed.flightTime, 30) << "frame " << f;
            EXPECT_TRUE(solved.found) << "frame " << f;
            if (solved.found) {
                EXPECT_NEAR(aimed.flightTime, solved.flightTime, 1e-3) << "frame " << f;
            }
        } else {
            ++beyond;
            EXPECT_FALSE(solved.found && solved.flightTime < 29.99) << "frame " << f;
        }
    }
    EXPECT_GT(answers, 5);
    EXPECT_GT(beyond, 5);
}

// The track's rules: the first sample reads no velocity; a sample no later
// than the last, or the last position again, enters nothing and gives the
// estimate predicted to its time; a gap longer than the memory (2 s),
// either way, starts afresh, and so does a jump faster than any target;
// predict carries the estimate on within the memory; forget drops it.
TEST_F(TrackerTest, KeepsItsTracksByTheirRules)
{
    const std::vector<double> first = results("track", {7, 10, 100, 200, 300});
    ASSERT_EQ(first.size(), 10u);
    EXPECT_EQ(first, (std::vector<double>{100, 200, 300, 0, 0, 0, 0, 0, 0, 0}));
    // A straight line at (50, 0, -20) m/s, sampled at 10 Hz.
    for (int i = 1; i <= 20; ++i)
        results("track", {7, 10 + 0.1 * i, 100 + 5.0 * i, 200, 300 - 2.0 * i});
    const std::vector<double> now = results("predict", {7, 12});
    ASSERT_EQ(now.size(), 10u);
    EXPECT_NEAR(now[0], 200, 1e-6);
    EXPECT_NEAR(now[3], 50, 1e-6);
    EXPECT_NEAR(now[5], -20, 1e-6);
    EXPECT_NEAR(now[6], 0, 1e-6);
    EXPECT_DOUBLE_EQ(now[9], 2.0);
    // No later, or at the last position: the prediction to that time, and
    // the track unchanged.
    const std::vector<double> earlier = results("track", {7, 11.5, 0, 0, 0});
    EXPECT_NEAR(earlier[0], 175, 1e-6);
    const std::vector<double> repeated = results("track", {7, 12.1, 200, 200, 260});
    EXPECT_NEAR(repeated[0], 205, 1e-6);
    EXPECT_NEAR(results("predict", {7, 12})[0], 200, 1e-6);
    // Within the memory of the last sample, predict carries the estimate
    // on; beyond it there is no track to go on.
    EXPECT_EQ(results("predict", {7, 14.0}).size(), 10u);
    EXPECT_TRUE(results("predict", {7, 14.01}).empty());
    EXPECT_EQ(reason, "no track");
    EXPECT_TRUE(results("predict", {7, 9.99}).empty());
    // A gap of 2 s keeps the track; one of more starts it afresh, and so
    // does a sample more than 2 s before the last (a clock set back).
    EXPECT_GT(results("track", {7, 14.0, 300, 200, 220})[9], 0);
    const std::vector<double> afresh = results("track", {7, 16.01, 0, 0, 0});
    EXPECT_EQ(afresh, (std::vector<double>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_GT(results("track", {7, 16.11, 5, 0, 0})[9], 0);
    EXPECT_EQ(results("track", {7, 14.1, 1, 2, 3}), (std::vector<double>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
    // 10 km in a millisecond: no target's speed, and a fresh start.
    EXPECT_EQ(results("track", {7, 14.101, 10001, 2, 3}),
              (std::vector<double>{10001, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
    results("forget", {7});
    EXPECT_TRUE(results("predict", {7, 16}).empty());
    EXPECT_EQ(reason, "no track");
    EXPECT_EQ(solve("aim", {7, 16, 0, 0, 0, 0, 0, 0, drag, muzzleSpeed}).reason, "no track");
}

// Fixed storage: a session of tracks, predictions, aims and solves at
// turning targets, run by a Lua chunk with every allocation of the
// module's own failed (Lua's own go through its allocator), needs none.
TEST_F(TrackerTest, AllocatesNothingOfItsOwn)
{
    prepareR(0, 0, 0, 1);
    setWind({5, 0, 5});
    const std::string session = R"(
        local F = FiringSolution
        for target = 1, 70 do
            local w = 0.2 + target / 100
            for f = 0, 30 do
                local t = f / 30
                F.track(target, t, 800 - 250 * math.sin(w * t) / w, 300, 250 * (1 - math.cos(w * t)) / w, 0.1)
            end
            assert(F.predict(target, 1))
            F.aim(target, 1, 0, 0, 0, 0, 0, 0, 0.0008, 850, 30, 0, 0)
            F.solve(1000, 100, 0, -200, 0, 50, 0, 0, 0, 0.0008, 850, 0, 0, 0, 0, 30, 40)
            F.forget(target - 5)
        end
        -- Named rounds too, by names longer than any string kept in place.
        local name = string.rep("a 30 mm shell, ", 16) .. "its last"
        assert(F.setRound(name, {mass = 0.36, calibre = 0.03, drag = {{0, 0.3}, {1, 0.4}, {2, 0.3}}}))
        assert(F.setRound("G7 shell", {mass = 0.1, calibre = 0.02, drag = "G7"}))
        assert(F.setAir(5000, 10))
        F.solve(1000, 100, 0, -200, 0, 50, 0, 0, 0, name, 850)
        F.aim(3, 1, 0, 0, 0, 0, 0, 0, "G7 shell", 850, 30, 0, 0)
    )";
    allocation_hook::arm(1);
    const ::testing::AssertionResult ran = lua(session);
    const bool failed = allocation_hook::failed();
    allocation_hook::disarm();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(failed) << "the module allocated";
}

// 64 tracks at once: a 65th id replaces the track fed least recently.
TEST_F(TrackerTest, KeepsSixtyFourTracksAndReplacesTheStalest)
{
    for (int id = 1; id <= 64; ++id)
        results("track", {double(id), 1, double(id), 0, 0});
    results("track", {1, 2, 1, 0, 1}); // id 2 is now the one fed least recently
    results("track", {65, 2, 65, 0, 0});
    EXPECT_TRUE(results("predict", {2, 2}).empty());
    for (const double id : {1.0, 3.0, 64.0, 65.0})
        EXPECT_EQ(results("predict", {id, 2}).size(), 10u) << id;
}

// Arguments that are not finite, or a negative sigma: nil, "bad input",
// and the track unchanged.
TEST_F(TrackerTest, RefusesBadInputAndKeepsTheTrack)
{
    prepareR(0, 0, 0, 1);
    results("track", {3, 0, 1000, 100, 0});
    results("track", {3, 0.1, 1010, 100, 0});
    const std::vector<double> before = results("predict", {3, 1});
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const std::vector<double> good{3, 0.2, 1020, 100, 0, 0.5};
    for (std::size_t position = 0; position < good.size(); ++position)
        for (const double bad : {nan, inf, -inf}) {
            std::vector<double> arguments = good;
            arguments[position] = bad;
            EXPECT_TRUE(results("track", arguments).empty()) << position;
            EXPECT_EQ(reason, "bad input") << position;
        }
    // Nor a negative sigma, nor a position or sigma of 1e8 m (100,000 km)
    // or more, which is no contact's; just below, the sample is taken.
    for (const std::vector<double>& bad : {std::vector<double>{3, 0.2, 1020, 100, 0, -1},
                                          std::vector<double>{3, 0.2, 1e8, 100, 0}, std::vector<double>{3, 0.2, 0, -1e8, 0},
                                          std::vector<double>{3, 0.2, 1020, 100, 0, 1e8}}) {
        EXPECT_TRUE(results("track", bad).empty());
        EXPECT_EQ(reason, "bad input");
    }
    EXPECT_EQ(results("predict", {3, 1}), before);
    for (const std::vector<double>& bad : {std::vector<double>{3, nan}, std::vector<double>{inf, 1}}) {
        EXPECT_TRUE(results("predict", bad).empty());
        EXPECT_EQ(reason, "bad input");
    }
    EXPECT_EQ(results("track", {4, 0.2, 9.9e7, 100, 0, 9.9e7}).size(), 10u);
    const std::vector<double> aim{3, 1, 0, 0, 0, 0, 0, 0, drag, muzzleSpeed, 0, 0, 0};
    ASSERT_TRUE(solve("aim", aim).found);
    for (std::size_t position = 0; position < aim.size(); ++position) {
        std::vector<double> arguments = aim;
        arguments[position] = nan;
        EXPECT_EQ(solve("aim", arguments).reason, "bad input") << position;
    }
}

// aim from a shooter away from the world's origin, with the sight offset
// from the gun, in a wind: frame after frame its answer is solve's on the
// same estimate taken from the shooter, the offset's parallax included,
// and its range the distance from the shooter to the estimated position.
// The offset moves the aim by |o| D'/D^2 for an error D' in the distance
// to the intercept: a distance taken in the air's axes (the wind's drift
// over the flight) or from the origin moves it by centimetres to metres.
TEST_F(TrackerTest, AimsFromAnyShooterPositionWithItsOffset)
{
    prepareR(0.1, 0.2, 0, std::sqrt(1 - 0.05));
    setWind({25, 0, -15});
    struct Shooter {
        Vec3 position, velocity, offset;
    };
    const std::vector<Shooter> shooters{
        {{5000, 2000, -3000}, {40, 0, 10}, {3, -2, 1.5}},
        {{-12000, 500, 8000}, {-150, 20, 0}, {0, -4, 0}},
        {{0, 0, 0}, {0, 0, 0}, {-5, 1, 2}},
    };
    std::mt19937_64 random(43);
    int answers = 0;
    for (std::size_t n = 0; n < shooters.size(); ++n) {
        const Shooter& shooter = shooters[n];
        for (int target = 0; target < 6; ++target) {
            const TruePath path = turningTarget(random, 9, 2);
            const double id = 1200 + 10 * n + target;
            for (int f = 0; f <= 120; ++f) {
                const double t = f / 60.0;
                const Vec3 p = shooter.position + path.at(t).position;
                results("track", {id, t, p.x1, p.x2, p.x3});
                if (f < 30)
                    continue;
                const std::vector<double> e = results("predict", {id, t});
                const Vec3 s = shooter.position, w = shooter.velocity, o = shooter.offset;
                const Solution aimed = solve("aim", {id, t, s.x1, s.x2, s.x3, o.x1, o.x2, o.x3, drag, muzzleSpeed,
                                                     w.x1, w.x2, w.x3});
                const Solution solved = solve({e[0] - s.x1, e[1] - s.x2, e[2] - s.x3, e[3], e[4], e[5], o.x1, o.x2,
                                               o.x3, drag, muzzleSpeed, w.x1, w.x2, w.x3, e[6], e[7], e[8]});
                ASSERT_EQ(aimed.found, solved.found) << "shooter " << n << ", target " << target << ", frame " << f;
                if (!aimed.found)
                    continue;
                ++answers;
                EXPECT_NEAR(aimed.flightTime, solved.flightTime, 1e-3) << "shooter " << n << ", frame " << f;
                EXPECT_NEAR(aimed.range, std::hypot(e[0] - s.x1, e[1] - s.x2, e[2] - s.x3), 1e-9 * aimed.range)
                    << "shooter " << n << ", frame " << f;
                const double apart = std::hypot(aimed.azimuth - solved.azimuth, aimed.elevation - solved.elevation);
                EXPECT_LT(apart * M_PI / 180 * solved.range, 0.01)
                    << "shooter " << n << ", target " << target << ", frame " << f;
            }
        }
    }
    EXPECT_GT(answers, 400);
}

// span is the seconds since the track's first sample, up to the memory:
// 1 s in it reads 1, 3 s in it reads 2, and so does predict's.
TEST_F(TrackerTest, SpanReadsAtMostTheMemory)
{
    for (int f = 0; f <= 180; ++f) {
        const std::vector<double> e = results("track", {8, f / 60.0, 1000 + 200 * f / 60.0, 500, 0});
        ASSERT_EQ(e.size(), 10u);
        if (f == 60) {
            EXPECT_NEAR(e[9], 1.0, 1e-12);
        }
    }
    EXPECT_EQ(results("track", {8, 3.1, 1620, 500, 0})[9], 2.0);
    EXPECT_EQ(results("predict", {8, 4})[9], 2.0);
}

// A sample that makes the estimate's acceleration that of no target (1e4
// m/s^2 or more) while its speed stays an aircraft's starts the track
// afresh, so that aim answers, not "bad input". A straight target at
// 100 m/s tracked at 60 Hz, then one sample off its line: 1.5 m off, the
// estimate accelerates at about 8,000 m/s^2 and the track goes on; 2.5 m
// off, at about 13,000 m/s^2, and it starts afresh.
TEST_F(TrackerTest, StartsAfreshWhereASampleAcceleratesTheEstimateBeyondAnyTarget)
{
    prepareR(0, 0, 0, 1);
    struct Jump {
        double off; // m
        bool afresh;
    };
    for (const Jump jump : {Jump{1.5, false}, Jump{2.5, true}}) {
        const double id = 20 + jump.off;
        for (int f = 0; f <= 60; ++f)
            results("track", {id, f / 60.0, 1000 + 100 * f / 60.0, 100, 0});
        const double t = 61 / 60.0, x = 1000 + 100 * t + jump.off;
        const std::vector<double> e = results("track", {id, t, x, 100, 0});
        ASSERT_EQ(e.size(), 10u) << jump.off;
        const double speed = std::hypot(e[3], e[4], e[5]), acceleration = std::hypot(e[6], e[7], e[8]);
        if (jump.afresh) {
            EXPECT_EQ(e, (std::vector<double>{x, 100, 0, 0, 0, 0, 0, 0, 0, 0})) << jump.off;
        } else {
            EXPECT_GT(acceleration, 5e3) << jump.off;
            EXPECT_LT(acceleration, 1e4) << jump.off;
            EXPECT_LT(speed, 1e3) << jump.off;
        }
        const Solution aimed = solve("aim", {id, t, 0, 0, 0, 0, 0, 0, drag, muzzleSpeed});
        EXPECT_NE(aimed.reason, "bad input") << jump.off;
        if (jump.afresh) {
            EXPECT_TRUE(aimed.found) << jump.off << ": " << aimed.reason;
        }
    }
}

// A track started afresh (a gap beyond the memory: the id now another
// target's) keeps nothing of the target before, its last aims included.
// The id first tracks a standing target 2 km out, and aim answers it;
// then it names a target receding along the same line at 300 m/s, which
// passes that point at that answer's flight time: the old answer is this
// target's later intercept, where it leaves the reach, and aim must give
// the earliest, as solve does on the same estimate.
TEST_F(TrackerTest, ATrackStartedAfreshKeepsNoAimOfTheTargetBefore)
{
    prepareR(0, 0, 0, 1);
    const Vec3 standing{2000, 50, 300};
    results("track", {30, 0, standing.x1, standing.x2, standing.x3});
    const Solution first = solve("aim", {30, 0, 0, 0, 0, 0, 0, 0, drag, muzzleSpeed});
    ASSERT_TRUE(first.found) << first.reason;
    const Vec3 line = (1.0 / norm(standing)) * standing, velocity = 300 * line;
    const double since = 2.5, aimedAt = since + 1; // the new target's samples start 2.5 s on, for 1 s
    const auto receding = [&](double t) { return standing + (t - aimedAt - first.flightTime) * velocity; };
    for (int f = 0; f <= 60; ++f) {
        const double t = since + f / 60.0;
        const Vec3 p = receding(t);
        results("track", {30, t, p.x1, p.x2, p.x3});
    }
    const std::vector<double> e = results("predict", {30, aimedAt});
    ASSERT_NEAR(e[3], velocity.x1, 1e-6);
    const Solution solved =
        solve({e[0], e[1], e[2], e[3], e[4], e[5], 0, 0, 0, drag, muzzleSpeed, 0, 0, 0, e[6], e[7], e[8]});
    ASSERT_TRUE(solved.found) << solved.reason;
    ASSERT_LT(solved.flightTime, first.flightTime - 0.5);
    const Solution aimed = solve("aim", {30, aimedAt, 0, 0, 0, 0, 0, 0, drag, muzzleSpeed});
    ASSERT_TRUE(aimed.found) << aimed.reason;
    EXPECT_NEAR(aimed.flightTime, solved.flightTime, 1e-3);
}

// Two guns of one station aimed at one track by turns, at irregular
// frames: each aim starts from the track's last answer, the other gun's
// as often as not. From a start far from this gun's answer its shots do
// not hit, and Newton's steps from there go on only while the target
// enters this gun's reach: where it is leaving it they would step to
// where it leaves, a later intercept. Targets manoeuvring at up to 6 g
// anywhere within 4 km, from a fast shooter, tracked from exact positions
// at 60 Hz: found at random (3 of 1,000 such targets), each frame's
// answer must be solve's on the same estimate. In a frame's column, 1
// or 2 names the gun aimed then.
TEST_F(TrackerTest, AimsAsSolveDoesWhereTwoGunsTakeTurnsAtATrack)
{
    prepareR(0, 0, 0, 1);
    struct Gun {
        double k, v0;
    };
    struct Engagement {
        Target target;
        Vec3 shooterVelocity;
        Gun guns[2];
        const char* frames;
    };
    const Engagement engagements[] = {
        {{{1755.9638069731302, -2622.5571902765223, 1001.0620575110711},
          {-23.529912577359845, 155.75195335599895, -232.81814034381736},
          {-12.055028773986686, 43.155689623165486, -7.773874830849536}},
         {25.211946058800635, 87.187965796478323, -156.89348646485635},
         {{0.0025909211448439107, 1161.0983120757844}, {0.002204433931629246, 881.10808904938494}},
         "..........1.......2..11...11............2..1..121..2.....12..2......2...1...............2....221........2.1.21...1......1"},
        {{{103.25691346534254, -1287.7273628482953, -123.27406297695183},
          {-48.686741687918847, 288.56825792951577, 199.38551542006064},
          {-1.3243755826931343, -36.259967319516605, 15.633453729011224}},
         {80.709088449980925, -84.332435788396523, 115.58076346475262},
         {{0.0010813681323636217, 804.53395905389903}, {0.0012857739510964226, 772.75464090525861}},
         "............1..1.1.12...21....21121.....2......2..2.22...2.1..2...1..2...2....2..1..12.1..1.1..12........2...1...22...1.."},
        {{{2374.5859653018883, -1893.0449089728802, -2035.8393234583637},
          {-146.66782626856144, 187.15169976376745, -104.81551094135733},
          {-35.713498823045441, 9.8839270947809013, 44.303874079194657}},
         {2.3544113601333567, -63.239802812519386, 105.65015750882236},
         {{0.00088787541669810266, 654.68373484976485}, {0.00053598315977341614, 551.47811419776735}},
         "............1........2..........212..22.21.1...........1.1...1...1.2.22.......1..21.....12.....1.2.....1..12....1.2..212."},
    };
    int answers = 0;
    for (std::size_t n = 0; n < std::size(engagements); ++n) {
        const Engagement& c = engagements[n];
        const double id = 1300 + n;
        const Vec3 w = c.shooterVelocity;
        for (int f = 0; c.frames[f] != '\0'; ++f) {
            const double t = f / 60.0;
            const Vec3 p = targetAt(c.target, t).position;
            results("track", {id, t, p.x1, p.x2, p.x3});
            if (c.frames[f] == '.')
                continue;
            const Gun gun = c.guns[c.frames[f] - '1'];
            const Solution aimed = solve("aim", {id, t, 0, 0, 0, 0, 0, 0, gun.k, gun.v0, w.x1, w.x2, w.x3});
            const Solution solved = solvedOnEstimate(id, t, gun.k, gun.v0, {}, w);
            ASSERT_EQ(aimed.found, solved.found) << "engagement " << n << ", frame " << f;
            if (!aimed.found)
                continue;
            ++answers;
            EXPECT_NEAR(aimed.flightTime, solved.flightTime, 1e-3) << "engagement " << n << ", frame " << f;
        }
    }
    EXPECT_GT(answers, 60);
}

// A none that the bounds proved with room to spare is carried from frame
// to frame only for what it was proved for: where an aim at the same track
// asks from another place, at another speed, in another wind (also one
// the shooter drifts with) or with another gun, under which the target is in reach, it answers as solve
// does. A straight target 8 to 20 km out, tracked from exact positions at
// 60 Hz, aimed at four frames in five as it is out of reach (ask A) and
// at the fifth as it is not (ask B).
TEST_F(TrackerTest, CarriesANoneOnlyForWhatItWasProvedFor)
{
    prepareR(0, 0, 0, 1);
    struct Ask {
        Vec3 shooter, shooterVelocity, wind;
        double k, v0;
    };
    struct Case {
        const char* name;
        double range;
        Ask a, b;
    };
    const Case cases[] = {
        {"nearer", 8000, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0.0008, 850}, {{5000, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0.0008, 850}},
        {"faster", 20000, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1e-5, 500}, {{0, 0, 0}, {400, 0, 0}, {0, 0, 0}, 1e-5, 500}},
        {"downwind", 10000, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0.0003, 900}, {{0, 0, 0}, {0, 0, 0}, {150, 0, 0}, 0.0003, 900}},
        {"drifting with the air", 10000, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0.0003, 900},
         {{0, 0, 0}, {150, 0, 0}, {150, 0, 0}, 0.0003, 900}},
        {"less drag", 8000, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0.0008, 850}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0.0001, 850}},
        {"a faster round", 20000, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1e-5, 500}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1e-5, 900}},
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        const double id = 1350 + n;
        const Target target{{c.range, 0, 0}, {0, 0, 10}, {0, 0, 0}};
        int answersB = 0;
        for (int f = 0; f < 60; ++f) {
            const double t = f / 60.0;
            const Vec3 p = targetAt(target, t).position;
            results("track", {id, t, p.x1, p.x2, p.x3});
            const Ask& ask = f % 5 == 4 ? c.b : c.a;
            const Vec3 s = ask.shooter, w = ask.shooterVelocity;
            setWind(ask.wind);
            const Solution aimed = solve("aim", {id, t, s.x1, s.x2, s.x3, 0, 0, 0, ask.k, ask.v0, w.x1, w.x2, w.x3});
            const Solution solved = solvedOnEstimate(id, t, ask.k, ask.v0, s, w);
            setWind({0, 0, 0});
            ASSERT_EQ(aimed.found, solved.found) << c.name << ", frame " << f;
            if (f % 5 == 4)
                answersB += solved.found;
            if (aimed.found) {
                EXPECT_NEAR(aimed.flightTime, solved.flightTime, 1e-3) << c.name << ", frame " << f;
            }
        }
        EXPECT_EQ(answersB, 12) << c.name << ": ask B meets the target";
    }
}

// A none carried from frame to frame stands only while the target's
// path as now estimated stays within the room it was proved with: the
// path's speed or direction changed since (a burst of 4,600 m/s^2 along
// it, or a turn of 90 degrees in 0.05 s, right after an aim, the track fed
// at 60 Hz and settled again by the next aim, 0.2 s later) brings a
// target 7 km out, beyond reach before, within reach. And it is proved
// far enough that the flights of the frames after are covered: a target
// straight below, rising at 600 m/s, comes within reach first at 30 s of
// flight, which the bound meets exactly there; fifteen of them, 10 m
// apart, aimed at every frame, so that the frames where the none was last
// proved fall everywhere in the interval before it opens.
TEST_F(TrackerTest, CarriesANoneOnlyWhileThePathStaysWithinItsRoom)
{
    prepareR(0, 0, 0, 1);
    const double k = 0.0008, v0 = 850;
    // Straight along `before` (m/s), then from 0.2 s on through 0.05 s of
    // constant acceleration or of a turn at constant speed, to `after`.
    struct Burst {
        const char* name;
        Vec3 before, after;
        bool turns;
    };
    const Burst bursts[] = {
        {"faster", {-20, 0, 0}, {-250, 0, 0}, false},
        {"turned", {0, 0, 250}, {-250, 0, 0}, true},
    };
    const auto positionAt = [](const Burst& b, double t) {
        const Vec3 start{7000, 0, 0};
        const double t1 = 0.2, span = 0.05, s = std::min(std::max(t - t1, 0.0), span), after = std::max(t - t1 - span, 0.0);
        const Vec3 straight = start + std::min(t, t1) * b.before;
        if (!b.turns)
            return straight + s * b.before + (0.5 * s * s / span) * (b.after - b.before) + after * b.after;
        // A quarter circle from `before` to `after`, at the speed of both.
        const double w = 0.5 * M_PI / span, r = norm(b.before) / w;
        const Vec3 u = (1 / norm(b.before)) * b.before, n = (1 / norm(b.after)) * b.after;
        return straight + (r * std::sin(w * s)) * u + (r * (1 - std::cos(w * s))) * n + after * b.after;
    };
    for (std::size_t n = 0; n < std::size(bursts); ++n) {
        const Burst& b = bursts[n];
        const double id = 1370 + n;
        for (int f = 0; f <= 24; ++f) {
            const double t = f / 60.0;
            const Vec3 p = positionAt(b, t);
            results("track", {id, t, p.x1, p.x2, p.x3});
            if (f % 12 != 0)
                continue;
            const Solution aimed = solve("aim", {id, t, 0, 0, 0, 0, 0, 0, k, v0});
            const Solution solved = solvedOnEstimate(id, t, k, v0);
            ASSERT_EQ(aimed.found, solved.found) << b.name << ", frame " << f;
            EXPECT_EQ(solved.found, f == 24) << b.name << ", frame " << f << ": beyond reach before the burst only";
        }
    }
    int answers = 0;
    for (int j = 0; j < 15; ++j) {
        const double id = 1380 + j;
        for (int f = 0; f <= 60; ++f) {
            const double t = f / 60.0;
            results("track", {id, t, 0, -23450.0 - 10 * j + 600 * t, 0});
            const Solution aimed = solve("aim", {id, t, 0, 0, 0, 0, 0, 0, k, v0});
            const Solution solved = solvedOnEstimate(id, t, k, v0);
            ASSERT_EQ(aimed.found, solved.found) << "target " << j << ", frame " << f;
            answers += solved.found;
        }
    }
    EXPECT_GT(answers, 100);
}

// A frame's shots after an answer are accepted within the millimetre at
// long flights too. Light guns (k to 0.0003 1/m, 400 to 900 m/s) at
// targets 2 to 8 km out, turning at up to 3 g, tracked from exact
// positions at 60 Hz and aimed at 5 Hz: flights of 5 to 27 s. Each answer
// is judged by the reference (at 0.5 ms) against the estimate it was
// given: within 1 mm and what the module's flight errs by, 0.03 mm a
// second of flight. An acceptance that grew with the flight time (3 cm at
// 30 s) passes it by 2 to 8 mm.
TEST_F(TrackerTest, AcceptsShotsAfterAnAnswerWithinTheMillimetreAtLongFlights)
{
    prepareR(0, 0, 0, 1);
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> uniform;
    int answers = 0, longFlights = 0;
    double worst = 0;
    for (int i = 0; i < 30; ++i) {
        const double k = 0.0003 * uniform(random), v0 = 400 + 500 * uniform(random);
        const double range = 2000 + 6000 * uniform(random), bearing = uniform(random) * 2 * M_PI;
        const Vec3 p{range * std::cos(bearing), -500 + 2000 * uniform(random), range * std::sin(bearing)};
        const Vec3 u{-30 + 60 * uniform(random), -10 + 20 * uniform(random), -30 + 60 * uniform(random)};
        Vec3 a{uniform(random) - 0.5, uniform(random) - 0.5, uniform(random) - 0.5};
        a = a - (dot(a, u) / dot(u, u)) * u;
        a = (3 * 9.81 * uniform(random) / norm(a)) * a;
        const double id = 1400 + i;
        for (int f = 0; f <= 180; ++f) {
            const double t = f / 60.0;
            const Vec3 x = targetAt(Target{p, u, a}, t).position;
            results("track", {id, t, x.x1, x.x2, x.x3});
            if (f < 12 || f % 12 != 0)
                continue;
            const Solution s = solve("aim", {id, t, 0, 0, 0, 0, 0, 0, k, v0});
            if (!s.found)
                continue;
            ++answers;
            longFlights += s.flightTime > 15;
            const std::vector<double> e = results("predict", {id, t});
            const Ballistics fine{k, standardGravity, 5e-4, {0, 0, 0}};
            const Vec3 round = fly(fine, v0 * aimDirection({s.azimuth, s.elevation}), s.flightTime).back().position;
            const Target estimate{{e[0], e[1], e[2]}, {e[3], e[4], e[5]}, {e[6], e[7], e[8]}};
            const double miss = norm(round - targetAt(estimate, s.flightTime, 5e-4).position);
            EXPECT_LT(miss, 1e-3 + 3e-5 * s.flightTime) << "target " << i << ", frame " << f << ", flight time "
                                                        << s.flightTime;
            worst = std::max(worst, miss);
        }
    }
    std::printf("%d answers, %d of them over 15 s of flight; the worst passes %.3g mm from the target\n", answers, longFlights,
                1e3 * worst);
    EXPECT_GT(longFlights, 40);
}

// A track's id is a number, or a string Lua reads as one ("7" is track 7,
// as Lua's arithmetic reads it); nil, a name or a table is "bad input"
// for track, predict and aim, and forget ignores it: none reads as id 0
// and merges into track 0's target.
TEST_F(TrackerTest, TakesOnlyNumbersForTrackIds)
{
    prepareR(0, 0, 0, 1);
    EXPECT_TRUE(lua(R"(
        local F = FiringSolution
        assert(F.track(0, 0, 1000, 100, 0) == 1000)
        assert(F.track(0, 0.1, 1010, 100, 0) == 1010)
        local before = {F.predict(0, 0.2)}
        for _, id in ipairs({"nil", "'seven'", "{}", "true", "'0x'"}) do
            local value = assert(loadstring("return " .. id))()
            for _, call in ipairs({
                function() return F.track(value, 0.2, 0, 0, 0) end,
                function() return F.predict(value, 0.2) end,
                function() return F.aim(value, 0.2, 0, 0, 0, 0, 0, 0, 0.0008, 850) end,
            }) do
                local first, reason = call()
                assert(first == nil and reason == "bad input", id .. ": " .. tostring(first) .. ", " .. tostring(reason))
            end
            F.forget(value)
        end
        -- Track 0 is as it was.
        local after = {F.predict(0, 0.2)}
        assert(#after == 10 and #before == 10)
        for i = 1, 10 do assert(after[i] == before[i], i) end
        -- A numeric string names the track it reads as.
        assert(F.track("7", 0, 5, 0, 0) == 5)
        assert(F.predict(7, 0) == 5)
        assert(F.predict(" 7 ", 0) == 5)
        F.forget("7")
        local none, reason = F.predict(7, 0)
        assert(none == nil and reason == "no track")
    )"));
}

} // namespace

// The tracking goals over a random survey of their whole domain, exact
// positions without sigma: steady turns of 0 to 9 g (aimed 1 s after the
// track starts), and turns of 1 to 9 g begun from straight flight or
// reversed 2 s in (aimed 0.5 to 1.4 s later at 60 and 20 Hz, 1 to 1.9 s
// later at 5 Hz); 60, 20 and 5 Hz, each plain, with a stale repeat every
// third frame, and with jittered frames; targets 600 m to 1.7 km out; each
// aim at a random time between the last sample and the next. Within
// 0.5 m in a steady turn (1 cm at 5 Hz), 1 m after a change, for flights
// to 3 s (the reference's first closest approach is the intercept there).
// After every sample, the changes' included, the estimate is within
// 10 micrometres of it.
TEST_F(TrackerTest, MeetsTheTrackingGoalsOverARandomSurvey)
{
    prepareR(0, 0, 0, 1);
    std::mt19937_64 random(2027);
    std::uniform_real_distribution<double> uniform;
    const double rates[3] = {60, 20, 5};
    const char* variants[3] = {"", ", stale repeats", ", jittered"};
    const char* changes[3] = {"a steady turn", "a turn begun", "a turn reversed"};
    struct Cell {
        int aims = 0, over = 0;
        double worst = 0;
    };
    Cell cells[3][3][3]; // change, rate, variant
    double id = 90000;
    offSample = 0;
    for (int n = 0; n < 2700; ++n) {
        const int rate = n % 3, variant = (n / 3) % 3, change = (n / 9) % 3;
        const double g = 9 * uniform(random), changeAt = 2;
        const double after = change == 0 ? 1 : (rate == 2 ? 1 : 0.5) + 0.9 * uniform(random);
        const double until = change == 0 ? after : changeAt + after;
        TruePath path = turningTarget(random, change == 0 ? g : 0, until);
        if (change > 0) {
            const Vec3 v = path.start.velocity;
            Vec3 across = randomUnit(random);
            across = across - (dot(across, v) / dot(v, v)) * v;
            path.start.acceleration = (std::max(g, 1.0) * 9.81 / norm(across)) * across;
            (change == 2 ? path.reverses : path.turns) = changeAt;
        }
        // Out to 1.7 km where it is aimed at.
        const Vec3 there = path.at(until).position;
        path.start.position = path.start.position + (700 * uniform(random) / norm(there)) * there;
        const Feed feed{rates[rate], 0, variant == 1, variant == 2, true};
        const double last = feedTrack(++id, path, feed, until, random);
        const std::pair<double, double> m = aimMiss(id, path, last + uniform(random) / rates[rate]);
        if (m.second > 3)
            continue;
        Cell& cell = cells[change][rate][variant];
        const double limit = change > 0 ? 1 : rate == 2 ? 0.01 : 0.5;
        ++cell.aims;
        cell.over += m.first > limit;
        cell.worst = std::max(cell.worst, m.first);
    }
    EXPECT_LE(offSample, 1e-5);
    for (int change = 0; change < 3; ++change)
        for (int rate = 0; rate < 3; ++rate)
            for (int variant = 0; variant < 3; ++variant) {
                const Cell& cell = cells[change][rate][variant];
                EXPECT_GT(cell.aims, 80) << changes[change] << ", " << rates[rate] << " Hz" << variants[variant];
                EXPECT_EQ(cell.over, 0) << changes[change] << ", " << rates[rate] << " Hz" << variants[variant];
                std::printf("%s, %g Hz%s: %d aims, the worst misses by %.3g m\n", changes[change], rates[rate],
                            variants[variant], cell.aims, cell.worst);
            }
}
