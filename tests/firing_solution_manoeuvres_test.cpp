// Where a steady turn carried for seconds misses: targets whose manoeuvre
// changes, tracked from exact positions and aimed at with aim, judged by
// the reference round against the target's true path, beside the straight
// lead from the same estimate (its acceleration left out) and the steady
// turn from the target's true state. The run prints the API page's table
// of it (check_doc_table.sh checks the page against it).
#include "firing_solution_fixture.h"
#include "trajectory.h"
#include "true_solution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double drag = 0.0008, muzzleSpeed = 850; // flights to about 10 s at 2.5 km
constexpr double step = 1.0 / 600;                 // s, of the true path's integration: each 60 Hz frame on a step

enum class Manoeuvre { steady, jinking, rolling };

// A target pulling `load` (m/s^2) across its velocity: in one plane
// (steady), in one plane with the pull reversed every `period` s from
// `phase` (jinking), or with the plane turning about the velocity at
// `rollRate` rad/s (rolling). `across` is carried along the velocity, kept
// square to it, so that a steady turn stays in its plane.
struct Manoeuvring {
    Manoeuvre kind;
    double load, period, phase, rollRate;

    Vec3 acceleration(double t, Vec3 v, Vec3 across) const
    {
        const Vec3 u = (1.0 / norm(v)) * v;
        Vec3 n1 = across - dot(across, u) * u;
        n1 = (1.0 / norm(n1)) * n1;
        const Vec3 n2{u.x2 * n1.x3 - u.x3 * n1.x2, u.x3 * n1.x1 - u.x1 * n1.x3, u.x1 * n1.x2 - u.x2 * n1.x1};
        switch (kind) {
        case Manoeuvre::steady:
            return load * n1;
        case Manoeuvre::jinking:
            return (static_cast<long>(std::floor((t + phase) / period)) % 2 == 0 ? load : -load) * n1;
        case Manoeuvre::rolling:
            return load * std::cos(rollRate * t) * n1 + load * std::sin(rollRate * t) * n2;
        }
        return {0, 0, 0};
    }
};

// The true path, every `step` from 0 (RK4).
struct TruePath {
    Manoeuvring manoeuvre;
    std::vector<Vec3> positions, velocities, acrosses;

    TruePath(const Manoeuvring& m, Vec3 velocity, Vec3 across, double duration) : manoeuvre(m)
    {
        Vec3 p{0, 0, 0}, v = velocity;
        for (int i = 0; i * step <= duration + step; ++i) {
            const double t = i * step;
            positions.push_back(p), velocities.push_back(v), acrosses.push_back(across);
            const auto a = [&](double s, Vec3 w) { return m.acceleration(s, w, across); };
            const Vec3 k1v = a(t, v), k1p = v;
            const Vec3 k2v = a(t + step / 2, v + (step / 2) * k1v), k2p = v + (step / 2) * k1v;
            const Vec3 k3v = a(t + step / 2, v + (step / 2) * k2v), k3p = v + (step / 2) * k2v;
            const Vec3 k4v = a(t + step, v + step * k3v), k4p = v + step * k3v;
            p = p + (step / 6) * (k1p + 2.0 * k2p + 2.0 * k3p + k4p);
            v = v + (step / 6) * (k1v + 2.0 * k2v + 2.0 * k3v + k4v);
            const Vec3 u = (1.0 / norm(v)) * v;
            across = across - dot(across, u) * u;
            across = (1.0 / norm(across)) * across;
        }
    }

    // Cubic Hermite between steps, of positions and velocities.
    Vec3 at(double t) const
    {
        const std::size_t i = std::min(static_cast<std::size_t>(t / step), positions.size() - 2);
        const double f = std::clamp(t / step - static_cast<double>(i), 0.0, 1.0), f2 = f * f, f3 = f2 * f;
        return (2 * f3 - 3 * f2 + 1) * positions[i] + ((f3 - 2 * f2 + f) * step) * velocities[i] +
               (-2 * f3 + 3 * f2) * positions[i + 1] + ((f3 - f2) * step) * velocities[i + 1];
    }
};

// Where the round fired along `s` comes nearest the path's target within a
// second of the answer's flight time, the path shifted by `offset`.
double missOf(const Solution& s, const TruePath& path, Vec3 offset, double now)
{
    const Vec3 barrel = muzzleSpeed * aimDirection({s.azimuth, s.elevation});
    const std::vector<FlightState> flight = fly(Ballistics{drag}, barrel, s.flightTime + 1);
    double nearest = INFINITY;
    for (std::size_t i = 0; i + 1 < flight.size(); ++i) {
        if (std::fabs(flight[i].time - s.flightTime) > 1)
            continue;
        // The relative position on the step, taken as a line.
        const Vec3 r0 = flight[i].position - (path.at(now + flight[i].time) + offset);
        const Vec3 r1 = flight[i + 1].position - (path.at(now + flight[i + 1].time) + offset);
        const Vec3 d = r1 - r0;
        const double f = dot(d, d) > 0 ? std::clamp(-dot(r0, d) / dot(d, d), 0.0, 1.0) : 0.0;
        nearest = std::min(nearest, norm(r0 + f * d));
    }
    return nearest;
}

// A miss to two significant digits: in mm under 0.1 m, else in m.
std::string shown(double m)
{
    char text[32];
    if (m < 0.1)
        std::snprintf(text, sizeof text, "%.2g mm", 1000 * m);
    else if (m < 100)
        std::snprintf(text, sizeof text, "%.2g m", m);
    else {
        const double scale = std::pow(10.0, std::floor(std::log10(m)) - 1);
        std::snprintf(text, sizeof text, "%.0f m", scale * std::round(m / scale));
    }
    return text;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? NAN : v[v.size() / 2];
}

class ManoeuvreTest : public FiringSolutionTest {};

// Steady turns, jinking targets (3 to 9 g reversed every 1 to 3 s) and
// rolling turns (3 to 9 g, the plane turning at 30 to 90 deg/s), at 100 to
// 300 m/s in any direction, tracked at 60 Hz from exact positions (no
// sigma) for 2 to 5 s, then aimed at from 500 m to 2.5 km in any
// direction. Flights under 1.5 s: aim beats the straight lead against
// every kind, and against rolling turns is within half again of the
// steady turn from the true state; a steady turn is hit at every flight. Over 3 s against
// changing manoeuvres the steady turn carried misses more than the
// straight lead: the table says by how much.
TEST_F(ManoeuvreTest, ShowsWhereASteadyTurnCarriedForSecondsMisses)
{
    prepareR(0, 0, 0, 1);
    std::mt19937_64 random(53);
    std::uniform_real_distribution<double> uniform;
    std::normal_distribution<double> normal;
    const auto unit = [&] {
        const Vec3 v{normal(random), normal(random), normal(random)};
        return (1.0 / norm(v)) * v;
    };
    const char* kinds[3] = {"steady turn", "jinking", "rolling"};
    const double bands[5] = {0, 1.5, 3, 6, 10};
    struct Cell {
        std::vector<double> aim, straight, truth;
        int worse = 0;
    };
    Cell cells[3][4];
    double id = 1;
    for (int n = 0; n < 2400; ++n) {
        const int kind = n % 3;
        const Manoeuvring m{static_cast<Manoeuvre>(kind), 9.81 * (3 + 6 * uniform(random)), 1 + 2 * uniform(random),
                            3 * uniform(random), (30 + 60 * uniform(random)) * M_PI / 180};
        // Each draw in its own statement, so that every compiler draws them
        // in the same order.
        const double speed = 100 + 200 * uniform(random);
        const Vec3 velocity = speed * unit();
        const double now = 2 + 3 * uniform(random);
        const TruePath path(m, velocity, unit(), now + 12);
        // The target 500 m to 2.5 km out, in any direction, when aimed at.
        const double range = 500 + 2000 * uniform(random);
        const Vec3 offset = range * unit() - path.at(now);
        ++id;
        double t = 0;
        for (int f = 0; f <= static_cast<int>(now * 60); ++f) {
            t = f / 60.0;
            const Vec3 p = path.positions[static_cast<std::size_t>(10 * f)] + offset;
            results("track", {id, t, p.x1, p.x2, p.x3});
        }
        const Solution aimed = solve("aim", {id, t, 0, 0, 0, 0, 0, 0, drag, muzzleSpeed});
        const std::vector<double> e = results("predict", {id, t});
        const Solution straight = solve({e[0], e[1], e[2], e[3], e[4], e[5], 0, 0, 0, drag, muzzleSpeed});
        // The true state now (each frame falls on a step of the path).
        const std::size_t i = static_cast<std::size_t>(std::lround(t / step));
        const Vec3 p = path.positions[i] + offset, v = path.velocities[i];
        const Vec3 a = m.acceleration(i * step, v, path.acrosses[i]);
        const Solution truth = solve({p.x1, p.x2, p.x3, v.x1, v.x2, v.x3, 0, 0, 0, drag, muzzleSpeed, 0, 0, 0, a.x1,
                                      a.x2, a.x3});
        if (!aimed.found || !straight.found || !truth.found || aimed.flightTime > bands[4])
            continue;
        const int band = static_cast<int>(std::upper_bound(bands, bands + 4, aimed.flightTime) - bands) - 1;
        Cell& cell = cells[kind][band];
        cell.aim.push_back(missOf(aimed, path, offset, t));
        cell.straight.push_back(missOf(straight, path, offset, t));
        cell.truth.push_back(missOf(truth, path, offset, t));
        cell.worse += cell.aim.back() > cell.straight.back();
    }
    for (int kind = 0; kind < 3; ++kind)
        for (int band = 0; band < 4; ++band) {
            const Cell& cell = cells[kind][band];
            const std::string name = std::string(kinds[kind]) + ", flights " + std::to_string(band);
            ASSERT_GE(cell.aim.size(), 20u) << name;
            if (kind == 0) {
                EXPECT_LT(median(cell.aim), 0.01) << name;
                EXPECT_LE(cell.worse, static_cast<int>(cell.aim.size()) / 20) << name;
            }
            // Short flights: aim beats the straight lead; against a rolling
            // turn, whose acceleration turns smoothly, it misses about as
            // little as the steady turn from the true state (a jinking
            // target's reversal is news to the track for a few frames).
            if (band == 0) {
                EXPECT_LT(median(cell.aim), median(cell.straight)) << name;
                if (kind == 2) {
                    EXPECT_LT(median(cell.aim), 1.5 * median(cell.truth)) << name;
                }
            }
            // A row of the API page's table.
            std::printf("  | %s | %g to %g s | %zu | %s | %s | %s | %.0f %% |\n", kinds[kind], bands[band],
                        bands[band + 1], cell.aim.size(), shown(median(cell.aim)).c_str(),
                        shown(median(cell.straight)).c_str(), shown(median(cell.truth)).c_str(),
                        100.0 * cell.worse / static_cast<double>(cell.aim.size()));
        }
}

} // namespace
