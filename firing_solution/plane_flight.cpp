#include "plane_flight.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Steps per unit of the faster of the flight's two time scales, 1/(k|v|)
// (drag) and |v|/g (gravity): measured to keep the round within 0.04 mm
// (1 s of flight) to 0.8 mm (30 s) of a converged integration, across the
// guns and speeds the module is made for (classical Runge-Kutta at 20
// steps, the method before, kept it within 0.5 to 1.1 mm at a fifth to a
// third more time a flight).
constexpr double stepsPerTimeScale = 9.0;
// A coarse flight's steps: its round is within 0.05 m a second of flight of
// the fine flight's (about 1e-4 of the muzzle speed, across the same guns),
// at a third of the work. The search flies its samples far from an
// intercept so; near one, where a coarse and a fine flight could disagree
// in the excess's sign and a bracket then miss the intercept, it flies
// them finely.
constexpr double coarseStepsPerTimeScale = 3.0;

// Below this speed the gravity time scale is taken at this speed, so that a
// round at rest at its apex still steps on.
constexpr double slowestScaleSpeed = 1.0;
// Steps in one flight at most: 30 s of flight takes a few hundred for the
// guns the module is made for, a few thousand for a round that slows to
// rest; more mean a speed beyond any gun's (or NaN).
constexpr int maxSteps = 10000;

// Two doubles worked on at once, in one register's two lanes (GCC's and
// Clang's vector extension; the builds use one or the other). Each lane's
// arithmetic is a double's, so a point's components come out exactly as
// one at a time would give them, in about half the instructions.
using Pair = double __attribute__((vector_size(16)));

// A point of the flight, or of a sensitivity: (x, y) and (vx, vy).
struct Point {
    Pair position, velocity;
};

// The round first, then its sensitivities.
template <std::size_t N>
using Points = std::array<Point, N>;

double speedOf(const Point& round)
{
    const Pair squares = round.velocity * round.velocity;
    return std::sqrt(squares[0] + squares[1]);
}

// A fixed fraction of the faster of the two time scales, 1/(k|v|) (drag)
// and |v|/g (gravity), at the round's speed.
double stepFor(double k, double speed, double steps)
{
    const double rate = k * speed + gravity / std::max(speed, slowestScaleSpeed);
    return 1.0 / (steps * rate);
}

// The rates of the round, at `speed`, and of each sensitivity d, whose
// velocity part changes as the drag's derivative along it:
// -k (|v| dv + (v.dv)/|v| v).
template <std::size_t N>
Points<N> rates(double k, const Points<N>& s, double speed)
{
    const Point& r = s[0];
    const double drag = k * speed;
    Points<N> d;
    d[0] = {r.velocity, -drag * r.velocity - Pair{0, gravity}};
    const double kOverSpeed = speed > 0 ? k / speed : 0.0;
    for (std::size_t i = 1; i < N; ++i) {
        const Point& p = s[i];
        const Pair products = r.velocity * p.velocity;
        const double along = kOverSpeed * (products[0] + products[1]);
        d[i] = {p.velocity, -drag * p.velocity - along * r.velocity};
    }
    return d;
}

// Dormand and Prince's pair of orders 5 and 4, its fifth-order solution
// (no error estimate: the step's length is fixed by the time scales): six
// stages a step, at 0, 1/5, 3/10, 4/5, 8/9 and 1 of it, the rates of each
// from the point these weights of the ones before lead to.
constexpr std::array<double, 1> a2{1.0 / 5};
constexpr std::array<double, 2> a3{3.0 / 40, 9.0 / 40};
constexpr std::array<double, 3> a4{44.0 / 45, -56.0 / 15, 32.0 / 9};
constexpr std::array<double, 4> a5{19372.0 / 6561, -25360.0 / 2187, 64448.0 / 6561, -212.0 / 729};
constexpr std::array<double, 5> a6{9017.0 / 3168, -355.0 / 33, 46732.0 / 5247, 49.0 / 176, -5103.0 / 18656};
// The weights of the solution; the second stage's is 0.
constexpr std::array<double, 5> b{35.0 / 384, 500.0 / 1113, 125.0 / 192, -2187.0 / 6784, 11.0 / 84};

// sum + w r.
inline Point weighted(const Point& sum, double w, const Point& r)
{
    return {sum.position + w * r.position, sum.velocity + w * r.velocity};
}

// s + h w1 d1 + h w2 d2 + ..., point by point, added in that order: the
// rates of the stage just before come last, so that a stage waits on them
// for one product and one sum only. Inlined even where a step uses it
// twice, so that no stage waits on memory.
template <std::size_t N, typename... Rates>
[[gnu::always_inline]] inline Points<N> advanced(const Points<N>& s, double h,
                                                 const std::array<double, sizeof...(Rates)>& w, const Rates&... d)
{
    Points<N> next;
    for (std::size_t i = 0; i < N; ++i) {
        Point sum = s[i];
        const double* weight = w.data();
        ((sum = weighted(sum, h * *weight++, d[i])), ...);
        next[i] = sum;
    }
    return next;
}

template <std::size_t N>
Points<N> rates(double k, const Points<N>& s)
{
    return rates(k, s, speedOf(s[0]));
}

// One step from `s`: the point at its end, and the speed the sixth stage
// saw, at the step's end too, known before the step ends.
template <std::size_t N>
struct Step {
    Points<N> next;
    double endSpeed;
};

// Inlined into the flight's loop, so that the point does not go through
// memory from step to step.
template <std::size_t N>
[[gnu::always_inline]] inline Step<N> dormandPrinceStep(double k, const Points<N>& s, double h)
{
    const Points<N> d1 = rates(k, s);
    const Points<N> d2 = rates(k, advanced(s, h, a2, d1));
    const Points<N> d3 = rates(k, advanced(s, h, a3, d1, d2));
    const Points<N> d4 = rates(k, advanced(s, h, a4, d1, d2, d3));
    const Points<N> d5 = rates(k, advanced(s, h, a5, d1, d2, d3, d4));
    const Points<N> end = advanced(s, h, a6, d1, d2, d3, d4, d5);
    const double endSpeed = speedOf(end[0]);
    const Points<N> d6 = rates(k, end, endSpeed);
    return {advanced(s, h, b, d1, d3, d4, d5, d6), endSpeed};
}

// The flight from `s` at time 0 to `time`; false when it takes too many
// steps. Each step's length follows the speed the sixth stage of the step
// before saw, which is known before that step ends, so that the length is
// worked out while the step finishes.
template <std::size_t N>
bool flyTo(double k, Points<N>& s, double time, double steps = stepsPerTimeScale)
{
    double t = 0, h = stepFor(k, speedOf(s[0]), steps);
    for (int i = 0; i < maxSteps; ++i) {
        const double remaining = time - t;
        // The last step lands on `time`; one that would leave a sliver
        // takes it in.
        if (!(1.25 * h < remaining)) {
            s = dormandPrinceStep(k, s, remaining).next;
            return true;
        }
        const Step<N> step = dormandPrinceStep(k, s, h);
        s = step.next;
        t = t + h;
        h = stepFor(k, step.endSpeed, steps);
    }
    return false;
}

// A point as the flights give it out.
PlanePoint planePoint(const Point& p)
{
    return {p.position[0], p.position[1], p.velocity[0], p.velocity[1]};
}

} // namespace

FlightWithSensitivities flyWithSensitivities(double k, double vx0, double vy0, double time, Steps steps)
{
    Points<3> s{Point{Pair{0, 0}, Pair{vx0, vy0}}, Point{Pair{0, 0}, Pair{1, 0}}, Point{Pair{0, 0}, Pair{0, 1}}};
    const bool flown = flyTo(k, s, time, steps == Steps::coarse ? coarseStepsPerTimeScale : stepsPerTimeScale);
    return {planePoint(s[0]), planePoint(s[1]), planePoint(s[2]), flown};
}

Flight fly(double k, double vx0, double vy0, double time)
{
    Points<1> s{Point{Pair{0, 0}, Pair{vx0, vy0}}};
    const bool flown = flyTo(k, s, time);
    return {planePoint(s[0]), flown};
}
