#include "plane_flight.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Steps per unit of the faster of the flight's two time scales, 1/(k|v|)
// (drag) and |v|/g (gravity): measured to keep the round within a
// millimetre or two of a converged integration over 30 s of flight, across
// the guns and speeds the module is made for. The search's samples step as
// finely as its shots: coarser ones made their excesses disagree in sign
// near an intercept, and a bracket then missed it.
constexpr double stepsPerTimeScale = 20.0;

// Below this speed the gravity time scale is taken at this speed, so that a
// round at rest at its apex still steps on.
constexpr double slowestScaleSpeed = 1.0;
// Steps in one flight at most: 30 s of flight takes a few hundred for the
// guns the module is made for, a few thousand for a round that slows to
// rest; more mean a speed beyond any gun's (or NaN).
constexpr int maxSteps = 10000;

// The round first, then its sensitivities.
template <std::size_t N>
using Points = std::array<PlanePoint, N>;

double speedOf(const PlanePoint& round)
{
    return std::sqrt(round.vx * round.vx + round.vy * round.vy);
}

// A fixed fraction of the faster of the two time scales, 1/(k|v|) (drag)
// and |v|/g (gravity), at the round's speed.
double stepFor(double k, double speed)
{
    const double rate = k * speed + gravity / std::max(speed, slowestScaleSpeed);
    return 1.0 / (stepsPerTimeScale * rate);
}

// The rates of the round, at `speed`, and of each sensitivity d, whose
// velocity part changes as the drag's derivative along it:
// -k (|v| dv + (v.dv)/|v| v).
template <std::size_t N>
Points<N> rates(double k, const Points<N>& s, double speed)
{
    const PlanePoint& r = s[0];
    const double drag = k * speed;
    Points<N> d;
    d[0] = {r.vx, r.vy, -drag * r.vx, -drag * r.vy - gravity};
    const double kOverSpeed = speed > 0 ? k / speed : 0.0;
    for (std::size_t i = 1; i < N; ++i) {
        const PlanePoint& p = s[i];
        const double along = kOverSpeed * (r.vx * p.vx + r.vy * p.vy);
        d[i] = {p.vx, p.vy, -drag * p.vx - along * r.vx, -drag * p.vy - along * r.vy};
    }
    return d;
}

inline PlanePoint advanced(const PlanePoint& p, const PlanePoint& rate, double h)
{
    return {p.x + h * rate.x, p.y + h * rate.y, p.vx + h * rate.vx, p.vy + h * rate.vy};
}

template <std::size_t N>
Points<N> advanced(const Points<N>& s, const Points<N>& rate, double h)
{
    Points<N> next;
    for (std::size_t i = 0; i < N; ++i)
        next[i] = advanced(s[i], rate[i], h);
    return next;
}

// The classical weights: (d1 + 2 d2 + 2 d3 + d4), applied as h/6 of it.
inline PlanePoint weighted(const PlanePoint& a, const PlanePoint& b, const PlanePoint& c, const PlanePoint& d)
{
    return {a.x + 2.0 * b.x + 2.0 * c.x + d.x, a.y + 2.0 * b.y + 2.0 * c.y + d.y,
            a.vx + 2.0 * b.vx + 2.0 * c.vx + d.vx, a.vy + 2.0 * b.vy + 2.0 * c.vy + d.vy};
}

template <std::size_t N>
Points<N> rates(double k, const Points<N>& s)
{
    return rates(k, s, speedOf(s[0]));
}

// One step from `s`, whose round flies at `speed`, and the speed its last
// stage saw (the round's speed near the step's end).
template <std::size_t N>
struct Step {
    Points<N> next;
    double lastStageSpeed;
};

template <std::size_t N>
Step<N> rk4Step(double k, const Points<N>& s, double speed, double h)
{
    const Points<N> d1 = rates(k, s, speed);
    const Points<N> d2 = rates(k, advanced(s, d1, h / 2));
    const Points<N> d3 = rates(k, advanced(s, d2, h / 2));
    const Points<N> end = advanced(s, d3, h);
    const double endSpeed = speedOf(end[0]);
    const Points<N> d4 = rates(k, end, endSpeed);
    Points<N> sum;
    for (std::size_t i = 0; i < N; ++i)
        sum[i] = weighted(d1[i], d2[i], d3[i], d4[i]);
    return {advanced(s, sum, h / 6), endSpeed};
}

// The flight from `s` at time 0 to `time`; false when it takes too many
// steps. Each step's length follows the speed the last stage of the step
// before saw, which is known before that step ends, so that the length is
// worked out while the step finishes.
template <std::size_t N>
bool flyTo(double k, Points<N>& s, double time)
{
    double t = 0, h = stepFor(k, speedOf(s[0]));
    for (int i = 0; i < maxSteps; ++i) {
        const double speed = speedOf(s[0]);
        const double remaining = time - t;
        // The last step lands on `time`; one that would leave a sliver
        // takes it in.
        if (!(1.25 * h < remaining)) {
            s = rk4Step(k, s, speed, remaining).next;
            return true;
        }
        const Step<N> step = rk4Step(k, s, speed, h);
        s = step.next;
        t = t + h;
        h = stepFor(k, step.lastStageSpeed);
    }
    return false;
}

} // namespace


PlaneFlight flyWithSensitivities(double k, double vx0, double vy0, double time)
{
    Points<3> s{PlanePoint{0, 0, vx0, vy0}, PlanePoint{0, 0, 1, 0}, PlanePoint{0, 0, 0, 1}};
    const bool flown = flyTo(k, s, time);
    return {s[0], s[1], s[2], flown};
}

PlainFlight fly(double k, double vx0, double vy0, double time)
{
    Points<1> s{PlanePoint{0, 0, vx0, vy0}};
    const bool flown = flyTo(k, s, time);
    return {s[0], flown};
}
