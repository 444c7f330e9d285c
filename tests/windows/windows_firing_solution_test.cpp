// FiringSolution.dll under Wine: its aims hit, judged by the sight-tuning
// reference trajectory; its reasons; its orientation.
#include "trajectory.h"
#include "true_solution.h"
#include "windows_module.h"

#include <cmath>
#include <random>

// Shots built backwards (a barrel direction, a flight time, the target put
// where the round then is) must be hit no later; impossible targets and
// arguments that describe no shot give nil and the reason.
TEST(FiringSolutionDll, HitsTargetsBuiltBackwardsAndGivesReasons)
{
    Module solver(L"FiringSolution.dll", "luaopen_FiringSolution", "FiringSolution");
    std::mt19937_64 random(14);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const double half = 0.4;
    solver.call("prepareR", {0, std::sin(half), 0, std::cos(half)});
    const BodyFrame frame = bodyFrameFromQuaternion(0, std::sin(half), 0, std::cos(half));
    for (int i = 0; i < 40; ++i) {
        const double k = i % 8 == 0 ? 0.0 : uniform(0, 0.002), v0 = uniform(500, 1200), time = uniform(0.1, 6);
        const double e = uniform(-1, 1), a = uniform(-3, 3);
        const Vec3 barrel{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
        const Vec3 shooter{uniform(-150, 150), uniform(-100, 100), uniform(-150, 150)};
        const Vec3 velocity{uniform(-170, 170), uniform(-50, 50), uniform(-170, 170)};
        const Vec3 met = fly(Ballistics{k}, shooter + v0 * barrel, time).back().position;
        const Vec3 p = met - time * velocity;
        const std::vector<double> r = solver.call("solve", {p.x1, p.x2, p.x3, velocity.x1, velocity.x2, velocity.x3, 0,
                                                            0, 0, k, v0, shooter.x1, shooter.x2, shooter.x3});
        ASSERT_EQ(r.size(), 4u) << "case " << i;
        const ClosestApproach approach = closestApproach(
            Ballistics{k}, shooter + v0 * aimDirection({r[0], r[1]}, frame), Target{p, velocity}, 60.0);
        EXPECT_LT(approach.distance, 0.01) << "case " << i;
        EXPECT_LT(std::fabs(approach.time - r[3]), 1e-3) << "case " << i;
        EXPECT_LE(r[3], time + 1e-3) << "case " << i;
        EXPECT_EQ(r[2], norm(p)) << "case " << i;
    }
    struct Refused {
        std::vector<double> arguments;
        const char* reason;
    };
    const Refused refused[] = {
        {{1000, 0, 0, 400, 0, 0, 0, 0, 0, 0.002, 500}, "out of reach"},
        {{40000, 0, 0, 0, 0, 0, 0, 0, 0, 0.0008, 1200}, "out of reach"},
        {{1000, 0, 0, 0, 0, 0, 0, 0, 0, 0.0008, 0}, "bad input"},
        {{1000, 0, 0, 0, 0, 0, 0, 0, 0, -0.0008, 850}, "bad input"},
        {{1000, NAN, 0, 0, 0, 0, 0, 0, 0, 0.0008, 850}, "bad input"},
        {{1000, 0, 0, 0, 0, 0, 0, 0, 0, 0.0008, 850, HUGE_VAL}, "bad input"},
    };
    for (const Refused& r : refused) {
        ASSERT_EQ(solver.call("solve", r.arguments).size(), 2u) << r.reason;
        EXPECT_EQ(solver.state.kinds[0], StandinValue::nil);
        ASSERT_EQ(solver.state.kinds[1], StandinValue::string);
        EXPECT_STREQ(solver.state.strings[1], r.reason);
    }
}

// A target in a 5 g turn in a crosswind: solve with its acceleration, and
// aim at it tracked from its exact positions at 20 Hz, both hit it as the
// reference judges (wind and manoeuvre included); an id never tracked has
// no track.
TEST(FiringSolutionDll, HitsATurningTargetInTheWindTrackedOrGiven)
{
    Module solver(L"FiringSolution.dll", "luaopen_FiringSolution", "FiringSolution");
    solver.call("prepareR", {0, 0, 0, 1});
    const Vec3 wind{12, 0, -8};
    solver.call("setWind", {wind.x1, wind.x2, wind.x3});
    const double k = 0.0008, v0 = 850, speed = 250, turn = 5 * 9.81 / speed;
    // A level turn from (1400, 300, -200) heading along -e1, turning
    // toward +e3.
    const auto at = [&](double t) {
        return Vec3{1400 - speed * std::sin(turn * t) / turn, 300, -200 + speed * (1 - std::cos(turn * t)) / turn};
    };
    for (int i = 0; i <= 20; ++i)
        ASSERT_EQ(solver.call("track", {5, i / 20.0, at(i / 20.0).x1, at(i / 20.0).x2, at(i / 20.0).x3}).size(), 10u);
    const Vec3 p = at(1.0), u{-speed * std::cos(turn), 0, speed * std::sin(turn)};
    const Vec3 a{speed * turn * std::sin(turn), 0, speed * turn * std::cos(turn)};
    const Ballistics ballistics{k, standardGravity, referenceStepSeconds, wind};
    const Target target{p, u, a};
    const std::vector<double> solved =
        solver.call("solve", {p.x1, p.x2, p.x3, u.x1, u.x2, u.x3, 0, 0, 0, k, v0, 0, 0, 0, a.x1, a.x2, a.x3});
    const std::vector<double> aimed = solver.call("aim", {5, 1.0, 0, 0, 0, 0, 0, 0, k, v0});
    for (const std::vector<double>& r : {solved, aimed}) {
        ASSERT_EQ(r.size(), 4u);
        const ClosestApproach c = closestApproach(ballistics, v0 * aimDirection({r[0], r[1]}), target, 60.0);
        EXPECT_LT(c.distance, 0.01);
        EXPECT_LT(std::fabs(c.time - r[3]), 1e-3);
    }
    ASSERT_EQ(solver.call("aim", {6, 1.0, 0, 0, 0, 0, 0, 0, k, v0}).size(), 2u);
    EXPECT_STREQ(solver.state.strings[1], "no track");
}

// aim from a moving shooter away from the world's origin, with an offset,
// in a wind: frame after frame, its answer is solve's on the estimate
// taken from the shooter, offset included, and its range the distance to
// the estimated position.
TEST(FiringSolutionDll, AimsFromAShooterAwayFromTheOriginWithItsOffset)
{
    Module solver(L"FiringSolution.dll", "luaopen_FiringSolution", "FiringSolution");
    solver.call("prepareR", {0.1, 0.2, 0, std::sqrt(1 - 0.05)});
    solver.call("setWind", {25, 0, -15});
    const double k = 0.0008, v0 = 850, speed = 250, turn = 5 * 9.81 / speed;
    const Vec3 shooter{5000, 2000, -3000}, w{40, 0, 10}, o{3, -2, 1.5};
    const auto at = [&](double t) {
        return shooter + Vec3{1400 - speed * std::sin(turn * t) / turn, 300, -200 + speed * (1 - std::cos(turn * t)) / turn};
    };
    int answers = 0;
    for (int f = 0; f <= 40; ++f) {
        const double t = f / 20.0;
        const Vec3 p = at(t);
        ASSERT_EQ(solver.call("track", {9, t, p.x1, p.x2, p.x3}).size(), 10u);
        if (f < 10)
            continue;
        const std::vector<double> e = solver.call("predict", {9, t});
        ASSERT_EQ(e.size(), 10u);
        const std::vector<double> aimed =
            solver.call("aim", {9, t, shooter.x1, shooter.x2, shooter.x3, o.x1, o.x2, o.x3, k, v0, w.x1, w.x2, w.x3});
        const std::vector<double> solved =
            solver.call("solve", {e[0] - shooter.x1, e[1] - shooter.x2, e[2] - shooter.x3, e[3], e[4], e[5], o.x1, o.x2,
                                  o.x3, k, v0, w.x1, w.x2, w.x3, e[6], e[7], e[8]});
        ASSERT_EQ(aimed.size(), solved.size()) << "frame " << f;
        if (aimed.size() != 4)
            continue;
        ++answers;
        EXPECT_NEAR(aimed[3], solved[3], 1e-3) << "frame " << f;
        EXPECT_NEAR(aimed[2], std::hypot(e[0] - shooter.x1, e[1] - shooter.x2, e[2] - shooter.x3), 1e-9 * aimed[2])
            << "frame " << f;
        const double apart = std::hypot(aimed[0] - solved[0], aimed[1] - solved[1]);
        EXPECT_LT(apart * std::acos(-1.0) / 180 * solved[2], 0.01) << "frame " << f;
    }
    EXPECT_GT(answers, 20);
}

// No answer before an orientation, nor after a quaternion that names no
// rotation (zero, or not finite); one of any other length is normalised.
TEST(FiringSolutionDll, AimsOnlyWithAnOrientation)
{
    Module solver(L"FiringSolution.dll", "luaopen_FiringSolution", "FiringSolution");
    const std::vector<double> shot{1000, 50, -30, 20, 0, 40, 0, 0, 0, 0.0008, 850};
    const auto reason = [&] {
        EXPECT_EQ(solver.call("solve", shot).size(), 2u);
        return std::string(solver.state.kinds[1] == StandinValue::string ? solver.state.strings[1] : "");
    };
    EXPECT_EQ(reason(), "no orientation");
    solver.call("prepareR", {0, 0.3, 0, 0.9});
    const std::vector<double> unit = solver.call("solve", shot);
    ASSERT_EQ(unit.size(), 4u);
    for (const std::vector<double>& q : {std::vector<double>{0, 0, 0, 0}, {NAN, 0, 0, 1}, {0, INFINITY, 0, 1}}) {
        solver.call("prepareR", q);
        EXPECT_EQ(reason(), "no orientation") << q[0];
    }
    // Any length names the rotation, one too long or short to square too.
    for (const double scale : {10.0, 1e300, 1e-200}) {
        solver.call("prepareR", {0, 0.3 * scale, 0, 0.9 * scale});
        const std::vector<double> scaled = solver.call("solve", shot);
        ASSERT_EQ(scaled.size(), 4u) << scale;
        EXPECT_NEAR(scaled[0], unit[0], 1e-12) << scale;
        EXPECT_NEAR(scaled[1], unit[1], 1e-12) << scale;
    }
}
