// The sight-tuning tools against exact solutions: the reference projectile,
// the true firing solution and the drag fit of a firing table.
#include "drag_fit.h"
#include "envelope.h"
#include "true_solution.h"

#include <random>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {


Vec3 at(const std::vector<FlightState>& flight, double time)
{
    for (const FlightState& s : flight)
        if (std::fabs(s.time - time) < 1e-9)
            return s.position;
    ADD_FAILURE() << "no state at " << time;
    return {};
}

} // namespace

// Without gravity the shot flies straight and s(t) = ln(1 + k v0 t) / k.
TEST(ReferenceProjectile, WithoutGravityCoversTheExactDragDistance)
{
    const double k = 0.0008, v0 = 850;
    const Vec3 direction{0.6, 0.0, 0.8};
    const std::vector<FlightState> flight = fly(Ballistics{k, 0.0}, v0 * direction, 10.0);
    for (double t : {0.5, 2.0, 10.0}) {
        const double s = std::log(1 + k * v0 * t) / k;
        const Vec3 p = at(flight, t);
        EXPECT_NEAR(p.x1, s * 0.6, 1e-6) << "t = " << t;
        EXPECT_NEAR(p.x3, s * 0.8, 1e-6) << "t = " << t;
        EXPECT_EQ(p.x2, 0.0);
    }
    // The time to cover r, where the shot meets a target standing there.
    for (double r : {300.0, 1500.0, 3000.0}) {
        const ClosestApproach meet =
            closestApproach(Ballistics{k, 0.0}, v0 * direction, Target{r * direction, {0, 0, 0}}, 60);
        EXPECT_NEAR(meet.time, (std::exp(k * r) - 1) / (k * v0), 1e-6) << "r = " << r;
        EXPECT_LT(meet.distance, 1e-6);
    }
}

TEST(ReferenceProjectile, WithoutDragFliesTheVacuumParabola)
{
    const Vec3 v{850 * std::cos(0.3), 850 * std::sin(0.3), 20};
    const std::vector<FlightState> flight = fly(Ballistics{0.0}, v, 10.0);
    for (double t : {1.0, 10.0}) {
        const Vec3 p = at(flight, t);
        EXPECT_NEAR(p.x1, v.x1 * t, 1e-6);
        EXPECT_NEAR(p.x2, v.x2 * t - 0.5 * 9.81 * t * t, 1e-6);
        EXPECT_NEAR(p.x3, v.x3 * t, 1e-6);
    }
}

// Against a ten times finer step, drag and gravity together.
TEST(ReferenceProjectile, StepKeepsThePositionErrorUnderOneCentimetreOverTenSeconds)
{
    for (const auto& [k, v0] : {std::pair{0.0008, 850.0}, std::pair{0.0003, 1030.0}, std::pair{0.0012, 1000.0}}) {
        const Vec3 v = v0 * Vec3{std::cos(0.2), std::sin(0.2), 0};
        const Vec3 coarse = fly(Ballistics{k}, v, 10.0).back().position;
        const Vec3 fine = fly(Ballistics{k, standardGravity, referenceStepSeconds / 10}, v, 10.0).back().position;
        EXPECT_LT(norm(coarse - fine), 0.01) << "k = " << k << ", v0 = " << v0;
    }
}

// A target whose speed is so small that its square underflows, with an
// acceleration along its velocity (no turn): it stays where it is. The
// turn's rate taken as u x a / |u|^2 read 0 times infinity, and the path
// NaN (the firing-solution fuzzer's judge then failed an answer that hits).
TEST(ReferenceTarget, StaysPutWhereItsSpeedIsTooSmallToSquare)
{
    const Target target{{500, 200, 500}, {0, 3.3244681696613406e-162, 0}, {0, 1.6622341002409656e-164, 0}};
    const TargetState s = targetAt(target, 7.37);
    EXPECT_DOUBLE_EQ(s.position.x1, 500);
    EXPECT_DOUBLE_EQ(s.position.x2, 200);
    EXPECT_DOUBLE_EQ(s.position.x3, 500);
    EXPECT_EQ(s.velocity.x1, 0);
    EXPECT_EQ(s.velocity.x3, 0);
}

TEST(AimDirection, FollowsTheModulesConventions)
{
    struct Case {
        AimAngles aim;
        Vec3 direction;
    };
    const Case cases[] = {
        {{0, 0}, {1, 0, 0}},
        {{90, 0}, {0, 0, 1}},  // azimuth toward axis 3
        {{0, -90}, {0, 1, 0}}, // elevation positive downward: -90 is straight up
        {{180, 45}, {-std::sqrt(0.5), -std::sqrt(0.5), 0}},
    };
    for (const Case& c : cases) {
        const Vec3 d = aimDirection(c.aim);
        EXPECT_LT(norm(d - c.direction), 1e-12) << c.aim.azimuth << ", " << c.aim.elevation;
        const AimAngles back = aimOf(c.direction);
        EXPECT_LT(angleBetween(back, c.aim), 1e-12);
    }
}

TEST(TrueFiringSolution, HitsTheTargetWithinOneCentimetre)
{
    const Gun gun{0.0008, 850};
    const Target targets[] = {
        {{300, 0, 0}, {0, 0, 0}},
        {{1500, 0, 0}, {0, 0, 100}},
        {{1200, 300, -400}, {-150, 10, 0}},
        {{800, -50, 200}, {60, 0, -40}},
    };
    for (const Target& target : targets) {
        const AimAngles straight = aimOf(target.position);
        const auto solution = trueFiringSolution(gun, target, straight);
        ASSERT_TRUE(solution) << "no solution for a target at " << norm(target.position) << " m";
        // Fired afresh: the shot passes within the tolerance at the target.
        EXPECT_LT(fire(gun, solution->aim, target).distance, hitTolerance);
        EXPECT_GT(angleBetween(solution->aim, straight), 1e-4) << "aiming straight does not hit";
    }
}

// The same shot, asked in a rotated body frame, is the same direction in
// the world.
TEST(TrueFiringSolution, InARotatedBodyFrameIsTheSameShot)
{
    const Gun gun{0.0003, 1030};
    const Target target{{1000, 100, 300}, {0, 0, -80}};
    const double half = 0.35; // half the turn, radians
    const BodyFrame turned = bodyFrameFromQuaternion(0, std::sin(half), 0, std::cos(half));
    const auto world = trueFiringSolution(gun, target, aimOf(target.position));
    const auto body = trueFiringSolution(gun, target, aimOf(target.position, turned), turned);
    ASSERT_TRUE(world && body);
    EXPECT_LT(norm(aimDirection(world->aim) - aimDirection(body->aim, turned)), 1e-5);
    EXPECT_GT(std::fabs(world->aim.azimuth - body->aim.azimuth), 10.0);
}

TEST(TrueFiringSolution, NoneWhenTheTargetIsOutOfReach)
{
    const Gun gun{0.0008, 850};
    // Receding faster than the slowed round flies, and far beyond its range.
    for (const Target& target : {Target{{3000, 0, 0}, {150, 0, 0}}, Target{{30000, 0, 0}, {0, 0, 0}}})
        EXPECT_FALSE(trueFiringSolution(gun, target, aimOf(target.position))) << target.position.x1;
}

// Shots built backwards (a barrel direction, a flight time, the target put
// where the round then is, moving on at its velocity): the earliest true
// solution exists, hits within its tolerance and comes no later than the
// known shot, whatever aim a module would have given; fast approaching
// targets from afar and a standing one near the gun's greatest range (the
// low arc, not the high) among them.
TEST(EarliestTrueSolution, MeetsTargetsBuiltBackwardsNoLaterThanTheKnownShot)
{
    const Gun gun{0.0008, 850};
    struct Shot {
        double elevation, azimuth, time; // degrees, s
        Vec3 velocity;                   // the target's
    };
    std::vector<Shot> shots{
        {1.5, 0, 3.0, {-300, 0, 0}},  {4, 10, 5.0, {-300, 0, 150}}, {2, -5, 4.0, {250, 0, 0}},
        {25, 0, 14.0, {0, 0, 0}},     {8, 30, 6.0, {0, 0, -200}},   {-3, 170, 1.5, {0, 100, 0}},
        {40, 90, 9.0, {100, -50, 0}}, {0.3, 0, 1.0, {0, 0, 300}},
        // Where Gauss-Newton from the line of sight ends on a later intercept.
        {15.889, 227.163, 3.77657, {-142.563, 10.1346, -175.114}},
        {-5.08591, 40.9854, 2.13888, {286.166, -15.2886, 186.41}},
        {10.447, 217.979, 4.2164, {-158.98, -18.2302, -133.277}},
        // Straight down and up, and within a metre or two of the vertical,
        // where azimuth and elevation leave no way to turn the aim: the
        // search turns it about two axes across it instead.
        {-90, 0, 1.7766687, {0, 0, 0}},        {-89.999, 30, 1.2, {0, 0, 0}}, {-89.94, 0, 1.7766, {0, 0, 0}},
        {-89.9, 120, 2.5, {20, -10, 15}},      {90, 0, 1.0, {0, 0, 0}},       {89.95, 200, 2.0, {10, 0, -5}},
    };
    std::mt19937_64 random(15);
    std::uniform_real_distribution<double> uniform(0, 1);
    for (int i = 0; i < 12; ++i)
        shots.push_back({-20 + 60 * uniform(random), 360 * uniform(random), 0.2 + 8 * uniform(random),
                         {300 * uniform(random) - 150, 60 * uniform(random) - 30, 300 * uniform(random) - 150}});
    for (const Shot& shot : shots) {
        const AimAngles aim{shot.azimuth, -shot.elevation};
        const Vec3 met = fly(Ballistics{gun.dragCoefficient}, gun.muzzleSpeed * aimDirection(aim), shot.time)
                             .back()
                             .position;
        const Target target{met - shot.time * shot.velocity, shot.velocity};
        const auto truth = earliestTrueSolution(gun, target, {}, 1e-4);
        ASSERT_TRUE(truth) << "elevation " << shot.elevation << ", time " << shot.time;
        EXPECT_LT(truth->approach.distance, 1e-4);
        EXPECT_LE(truth->approach.time, shot.time + 1e-3) << "elevation " << shot.elevation;
        EXPECT_LT(fire(gun, truth->aim, target).distance, 1e-4);
    }
}

TEST(DragFit, RecoversTheDragOfATableMadeWithIt)
{
    for (const auto& [k, v0] : {std::pair{0.0008, 850.0}, std::pair{0.0003, 1030.0}, std::pair{0.00005, 700.0}}) {
        std::vector<FiringTableRow> rows;
        for (double r = 200; r <= 3000; r += 200)
            rows.push_back({r, (std::exp(k * r) - 1) / (k * v0), rows.size() + 2});
        const DragFit fit = fitDrag(rows, v0);
        EXPECT_NEAR(fit.dragCoefficient, k, 1e-6 * k) << "k = " << k;
        for (double residual : fit.residuals)
            EXPECT_LT(std::fabs(residual), 1e-9);
    }
}

// The times at which a round flown by the reference's own 3-D flight,
// level and without gravity, passes each range.
std::vector<FiringTableRow> tableFlownBy(const NamedRound& round, double v0, double farthest)
{
    const std::vector<FlightState> flight =
        fly(Ballistics{0, 0.0, 1e-4, {0, 0, 0}, &round}, {v0, 0, 0}, farthest / v0 * 8);
    std::vector<FiringTableRow> rows;
    std::size_t i = 1;
    for (double r = 250; r <= farthest; r += 250) {
        while (flight[i].position.x1 < r)
            ++i;
        // Within the step the speed is nearly constant: the time by the
        // position's Hermite interpolation, bisected.
        double lo = flight[i - 1].time, hi = flight[i].time;
        for (int j = 0; j < 60; ++j) {
            const double mid = 0.5 * (lo + hi);
            (positionBetween(flight[i - 1], flight[i], mid).x1 < r ? lo : hi) = mid;
        }
        rows.push_back({r, 0.5 * (lo + hi), rows.size() + 2});
    }
    return rows;
}

TEST(DragFit, RecoversTheFormFactorOfARoundsTableMadeWithIt)
{
    struct Case {
        const char* table;
        double formFactor, altitude, temperatureOffset, v0;
    };
    for (const Case& c : std::vector<Case>{{"G7", 0.87, 0, 0, 1000}, {"G1", 1.3, 8000, -10, 800},
                                           {"G7", 0.5, 15000, 20, 1200}}) {
        NamedRound round{0.102, 0.020, c.formFactor, standardDragFunction(c.table), c.altitude, c.temperatureOffset};
        const std::vector<FiringTableRow> rows = tableFlownBy(round, c.v0, 2500);
        round.formFactor = 4.0; // not read
        const DragFit fit = fitFormFactor(rows, c.v0, round);
        ASSERT_TRUE(fit.error.empty()) << fit.error;
        EXPECT_NEAR(fit.dragCoefficient, c.formFactor, 1e-6 * c.formFactor) << c.table << " at " << c.altitude;
        for (double residual : fit.residuals)
            EXPECT_LT(std::fabs(residual), 1e-8);
    }
    // A table no form factor from 0.001 to 1000 on G7 explains: times of
    // next to no drag.
    NamedRound round{0.102, 0.020, 1, standardDragFunction("G7"), 0, 0};
    const std::vector<FiringTableRow> rows{{500, 0.5000001, 2}, {1000, 1.0000002, 3}};
    EXPECT_EQ(fitFormFactor(rows, 1000, round).error.rfind("the times ask a form factor outside", 0), 0u);
    EXPECT_EQ(fitFormFactor({{500, 0.4, 2}}, 1000, round).error.rfind("row 2: time_s 0.4 is shorter", 0), 0u);
}

TEST(DragFit, IsTheLeastSquaresFitOfANoisyTable)
{
    const double k = 0.0008, v0 = 850;
    std::vector<FiringTableRow> rows;
    for (double r = 250; r <= 2500; r += 250)
        rows.push_back({r, (std::exp(k * r) - 1) / (k * v0) * (1 + 0.01 * std::sin(r)), rows.size() + 2});
    const double fitted = fitDrag(rows, v0).dragCoefficient;
    auto cost = [&](double kk) {
        double sum = 0;
        for (const FiringTableRow& row : rows)
            sum += std::pow(row.time - (std::exp(kk * row.range) - 1) / (kk * v0), 2);
        return sum;
    };
    EXPECT_LT(cost(fitted), cost(fitted * (1 + 1e-6)));
    EXPECT_LT(cost(fitted), cost(fitted * (1 - 1e-6)));
}

// A time under range / v0 is faster than the muzzle speed allows: no drag
// k >= 0 gives it. Times that grow faster than any k explains pin the fit
// at the edge of its search. Neither is fitted; the reason names the row.
// The residuals are the table's times less the fitted ones, and the RMS
// their root mean square, by a computation of their own.
TEST(DragFit, ResidualsAreTheTableLessTheFitAndTheirRootMeanSquare)
{
    const double v0 = 850;
    const std::vector<FiringTableRow> rows{{200, 0.26, 2}, {600, 0.91, 3}, {1000, 1.71, 4}, {1500, 2.95, 5}};
    const DragFit fit = fitDrag(rows, v0);
    ASSERT_EQ(fit.error, "");
    double squares = 0, largest = 0;
    std::size_t largestRow = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double k = fit.dragCoefficient;
        const double fitted = (std::exp(k * rows[i].range) - 1) / (k * v0);
        EXPECT_NEAR(fit.residuals[i], rows[i].time - fitted, 1e-12) << "row " << i;
        squares += (rows[i].time - fitted) * (rows[i].time - fitted);
        if (std::fabs(rows[i].time - fitted) > largest)
            largest = std::fabs(rows[i].time - fitted), largestRow = i;
    }
    EXPECT_NEAR(fit.rmsResidual, std::sqrt(squares / rows.size()), 1e-12);
    EXPECT_EQ(fit.largestResidual, largestRow);
    EXPECT_GT(fit.rmsResidual, 1e-4); // a table no k fits exactly: the check has something to check
}

TEST(DragFit, RefusesWhatNoDragCanFit)
{
    const std::vector<FiringTableRow> tooFast{{100, 0.12, 2}, {200, 0.2, 3}};
    EXPECT_EQ(fitDrag(tooFast, 850).error.rfind("row 3: time_s 0.2 is shorter than range_m / v0", 0), 0u);
    // Numbers that print alike at six digits are told apart.
    const std::vector<FiringTableRow> justTooFast{{100, 0.117647, 2}, {200, 0.25, 3}};
    EXPECT_EQ(fitDrag(justTooFast, 850).error,
              "row 2: time_s 0.117647 is shorter than range_m / v0 = 0.1176471 s: faster than the muzzle speed allows");
    // The row whose time no drag explains is named: the first such.
    const std::vector<FiringTableRow> exploding{{100, 0.12, 2}, {200, 1e30, 3}, {300, 1e31, 4}};
    EXPECT_EQ(fitDrag(exploding, 850).error.rfind("row 3: the times grow with range faster than any drag k explains", 0),
              0u)
        << fitDrag(exploding, 850).error;
    const std::vector<FiringTableRow> sound{{100, 0.12, 2}, {200, 0.25, 3}};
    const DragFit fit = fitDrag(sound, 850);
    EXPECT_EQ(fit.error, "");
    EXPECT_GT(fit.dragCoefficient, 0);
    EXPECT_GT(fit.rmsResidual, 0);
}

TEST(FiringTable, ReadsRowsAndNamesTheRowOfEveryFault)
{
    struct Case {
        const char* csv;
        const char* error; // empty: sound
    };
    const Case cases[] = {
        {"range_m,time_s\n100,0.12\n200,0.25\n", ""},
        {"time_s,range_m,note\n0.12,100,a\n0.25,200,b\n", ""},
        {"range_m\n100\n200\n", "row 1: missing column time_s"},
        {"range_m,time_s\n100,0.12\n200\n", "row 3: missing column time_s"},
        {"range_m,time_s\n100,0.12\n200,fast\n", "row 3: time_s 'fast' is not a number"},
        {"range_m,time_s\n100,0.12\n,0.2\n", "row 3: range_m '' is not a number"},
        {"range_m,time_s\n100,0.12\n300,0.4\n300,0.41\n", "row 4: range_m 300 does not increase"},
        {"range_m,time_s\n100,0.12\n200,-0.25\n", "row 3: time_s -0.25 is not above 0"},
        {"range_m,time_s\n100,0\n200,0.25\n", "row 2: time_s 0 is not above 0"},
        {"range_m,time_s\n0,0.1\n200,0.25\n", "row 2: range_m 0 is not above 0"},
        {"range_m,time_s\n-100,0.1\n200,0.25\n", "row 2: range_m -100 is not above 0"},
        {"range_m,time_s\n100,0.3\n200,0.25\n", "row 3: time_s 0.25 does not increase with the range"},
        {"range_m,time_s\n100,0.12\n200,0.25s\n", "row 3: time_s '0.25s' is not a number"},
        {"range_m,time_s\n100,0.12\n200 m,0.25\n", "row 3: range_m '200 m' is not a number"},
        {"\xEF\xBB\xBFrange_m,time_s\n100,0.12\n200,0.25\n", ""},
        {"\"range_m\",\"time_s\"\n\"100\",\"0.12\"\n200,0.25\n", ""},
        {"# gun 1, measured 2026\nrange_m,time_s\n# near\n100,0.12\n\n200,0.25\n", ""},
        {"range_m,time_s\r\n100,0.12\r\n200,0.25\r\n", ""},
        {"range_m,time_s\n100,0.12\n", "row 2: fewer than two rows"},
        // RFC 4180: quoted cells hold commas and doubled quotes.
        {"range_m,\"note, free\",time_s\n100,\"a \"\"near\"\" one, level\",0.12\n200,\"b\",0.25\n", ""},
        {"range_m,time_s\n100,0.12\n\"2,00\",0.25\n", "row 3: range_m '2,00' is not a number"},
        {"range_m,time_s\n100,0.12\n\"200\"m,0.25\n", "row 3: range_m '200m' is not a number"},
        {"range_m,time_s,range_m\n100,0.12,1\n200,0.25,2\n", "row 1: column range_m appears twice"},
        {"range_m,time_s\n100,0.12\n200,0.25,9\n", "row 3: 3 cells, more than the header's 2"},
        // A quoted cell may hold line breaks: the row spans lines, and the
        // rows after it are named by their own lines.
        {"range_m,time_s,note\n100,0.12,\"two\nlines\"\n200,0.25,x\n", ""},
        {"range_m,time_s,note\n100,0.12,\"two\nlines\"\n200,x,y\n", "row 4: time_s 'x' is not a number"},
        {"range_m,time_s\n100,\"0.\n12\"\n200,0.25\n", "row 2: time_s '0.\\n12' is not a number"},
        {"range_m,time_s\n100,\"0.12\n200,0.25\n", "row 2: a quoted cell opened here is not closed"},
        {"\"range_m,time_s\n100,0.12\n", "row 1: a quoted cell opened here is not closed"},
        {"range_m,time_s\n# a \"quoted, open comment\n100,0.12\n200,0.25\n", ""},
        // Decimal numbers only, finite.
        {"range_m,time_s\n0x64,0.12\n200,0.25\n", "row 2: range_m '0x64' is not a decimal number"},
        {"range_m,time_s\n100,0.12\n200,inf\n", "row 3: time_s 'inf' is not a finite number"},
        {"range_m,time_s\n100,0.12\n1e999,0.25\n", "row 3: range_m '1e999' is not a finite number"},
        {"range_m,time_s\n1e2,.12\n2.0E+2,0.25\n", ""},
        {"", "row 1: no header"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.csv);
        const FiringTable table = readFiringTable(in);
        if (*c.error == '\0') {
            EXPECT_EQ(table.error, "") << c.csv;
            ASSERT_EQ(table.rows.size(), 2u);
            EXPECT_EQ(table.rows[1].range, 200.0);
            EXPECT_EQ(table.rows[1].time, 0.25);
        } else {
            EXPECT_EQ(table.error.rfind(c.error, 0), 0u) << "got '" << table.error << "' for " << c.csv;
        }
    }
}

// sight-envelope's grid: the count that bounds a run is the count the run
// makes, a standing target once and a moving one at every aspect; a grid
// of 90,000 cases is taken; ranges whose step does not divide their span
// end at TO all the same, and a speed or aspect listed twice is refused
// (its cases would come twice).
TEST(EnvelopeGrid, CountsTheCasesItRuns)
{
    const auto options = [](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"sight-envelope", "--quessar", "m.so", "--firing-solution", "f.so",
                                             "--drag", "0.0008", "--muzzle-speed", "850"});
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        return parseEnvelopeOptions(static_cast<int>(argv.size()), argv.data());
    };
    for (const std::vector<std::string>& grid :
         {std::vector<std::string>{"--ranges", "200:900:350", "--speeds", "0,150", "--aspects", "0,90,180"},
          {"--ranges", "10:100:1"}, {"--ranges", "100:200:30", "--speeds", "0,50", "--aspects", "45"}}) {
        const EnvelopeOptions o = options(grid);
        EXPECT_EQ(envelopeCaseCount(o), static_cast<double>(envelopeGrid(o).size())) << grid[1];
    }
    EXPECT_EQ(envelopeCaseCount(options({"--ranges", "1:9000:1"})), 90000.0);
    const EnvelopeOptions uneven = options({"--ranges", "100:200:30"});
    EXPECT_EQ(uneven.ranges, (std::vector<double>{100, 130, 160, 190, 200}));
    EXPECT_EQ(options({"--ranges", "100:190:30"}).ranges, (std::vector<double>{100, 130, 160, 190}));
    EXPECT_EXIT(options({"--speeds", "50,50"}), ::testing::ExitedWithCode(2), "--speeds lists 50 more than once");
    EXPECT_EXIT(options({"--aspects", "0,90,0"}), ::testing::ExitedWithCode(2), "--aspects lists 0 more than once");
}
