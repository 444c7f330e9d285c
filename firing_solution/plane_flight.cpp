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

// A fixed fraction of the faster of the time scales of drag and gravity,
// at the round's speed: gravity's |v|/g and the drag's 1/D, D the law's
// drag rate (for a named round, the fastest of its scales).
double stepFor(double dragRate, double speed, double steps)
{
    const double rate = dragRate + gravity / std::max(speed, slowestScaleSpeed);
    return 1.0 / (steps * rate);
}

// The two drag laws as the flight's equations read them: the rate the drag
// slows the round at per unit velocity, 1/s, with its derivatives by speed
// and height. The constant law's depends on the speed alone.
struct ConstantLaw {
    static constexpr bool byHeight = false;
    double k;
    static constexpr bool crossing = false, cut = false, brief = false;
    DragRate at(double, double, double speed) const { return {k * speed, k, 0.0, 0, 0, 0}; }
    void start(double) {}
    void beginStep(double, const Point&, double) {}
    double step(const DragRate& drag, double speed, const Point&, double steps) const
    {
        return stepFor(drag.rate, speed, steps);
    }
};

// The most a step of a named round climbs or falls, m: over it the air
// about the step's start is the air within about 4e-8 of the density
// (AirAround; at 400 m, 7e-7 of it, which over a 12 km flight of 18 s
// put the round 5 mm off).
constexpr double largestStepClimb = 200.0;
// A step this much shorter than the step rules allow is taken by the
// midpoint rule (midpointStep); one shorter than briefStep of it, by the
// classical Runge-Kutta formula (rungeKuttaStep): at 0.3 the flights were
// as near the reference as with six stages a step, at 0.5 their median
// miss rose from 0.003 to 0.023 mm and the benchmark's named solves and
// aims took 3 to 8 % less time, at 1 the worst of 4,800 shots built
// backwards rose from 1.2 to 3.3 mm.
constexpr double shortStep = 0.05;
constexpr double briefStep = 0.5;
// How far past a layer of the atmosphere a step that reaches it ends, m.
constexpr double layerOvershoot = 0.01;
// How far past a table's row a step that reaches it ends: this part of
// the time to it, and this Mach number. The foresight errs by about a
// thousandth: at 1e-3 two rows in five needed a short step over them, at
// 3e-3 fewer (a flight 8 % faster), at 1e-2 the frozen segment past the
// row cost accuracy (0.025 mm on average over 300 flights, from 0.006).
constexpr double kinkOvershoot = 3e-3, kinkOvershootMach = 1e-9;

// A named round's. The table's coefficient has a kink at each row, and
// the atmosphere's density one at 11 and 20 km, where a step of a fixed
// order would lose its order (a G7 round's flight to 6 s is off by up to
// 20 cm with the kinks inside its steps): each step reads the coefficient
// on one row's segment, the one where it starts, and ends where the Mach
// number, as its rate and the rate's change at the step's start foresee
// it, comes to the segment's end, a hair past it; a step that falls short
// of it is followed by a short one over it. So too at a layer of the
// atmosphere. A step reads the air about where it starts, or keeps the
// last reading where it stays near it (beginStep). A step that a kink
// cuts to under half the step rules' length is taken by the classical
// Runge-Kutta formula (rungeKuttaStep), in four stages. Measured against
// the reference at 0.1 ms (tests/surveys/named_flights.sh: rounds of 50
// to 350 g and 12.7 to 33 mm at 600 to 1200 m/s, fired at -30 to 60
// degrees): 300 random flights of G1 and G7 rounds at 0 to 15 km to 10 s
// within 0.26 mm (median 0.023 mm; 0.003 mm with every step of six
// stages), 100 of 10 to 30 s within 0.43 mm, 400 on a made-up table of
// wide rows within 0.53 mm.
struct RoundLaw {
    static constexpr bool byHeight = true;
    const DragLaw& law;
    AirAround stepAir;  // the air about the step's start
    int row;            // the segment's first row: -1 before the table, the last row after it
    double base, slope; // the segment's coefficient: base + slope M
    DragRate last;      // the last reading, at the last step's end
    double lastHeight;  // above sea level, m
    bool crossing;      // the next step is a short one over a row
    bool cut;           // the next step ends at a kink
    bool brief;         // the next step is cut to under briefStep of the step rules' length

    double heightAt(double time, double height) const
    {
        return law.air.altitude + height + law.verticalWind * time;
    }
    // The air about a step's start: the last read's, where the step keeps
    // within largestStepClimb of its height (the round cannot climb or fall
    // faster than its rate of climb and gravity's g h take it), in the same
    // layer of the atmosphere; otherwise read there.
    void beginStep(double time, const Point& round, double h)
    {
        const double height = heightAt(time, round.position[1]);
        const double reach = std::fabs(height - stepAir.height) + (std::fabs(climb(round)) + 0.5 * gravity * h) * h;
        if (!(reach <= largestStepClimb) || layerOf(height) != layerOf(stepAir.height))
            stepAir = airAround(height, law.air.temperatureOffset);
    }
    // At the muzzle, launched at `speed`.
    void start(double speed)
    {
        stepAir = airAround(heightAt(0.0, 0.0), law.air.temperatureOffset);
        segmentAt(speed * stepAir.air.slowness);
    }
    // The segment that holds `mach`, walked to from the last.
    void segmentAt(double mach)
    {
        const DragSegment s = segmentOf(*law.table, mach, row);
        row = s.row, base = s.base, slope = s.slope;
    }
    // rate = c rho Cd(M) s, M = s / a, on the step's segment.
    DragRate at(double time, double height, double speed) { return readAt(heightAt(time, height), speed); }
    // At a height above sea level.
    DragRate readAt(double height, double speed)
    {
        lastHeight = height;
        const AirPoint air = airNear(stepAir, lastHeight);
        const double mach = speed * air.slowness, cd = base + slope * mach;
        const double perSpeed = law.constant * air.density;
        last = {.rate = perSpeed * cd * speed,
                .bySpeed = perSpeed * (cd + mach * slope),
                .byHeight = law.constant * speed * (air.densityRate * cd + air.density * slope * speed * air.slownessRate),
                .mach = mach,
                .slowness = air.slowness,
                .slownessRate = air.slownessRate};
        return last;
    }
    double stepBeforeKink(double h, const Point& round, double speed);
    // The drag's time scale is the shortest of 1/D, that over which D
    // changes with the speed, the round slowing at about D |v| (D / (|v|
    // |dD/ds|), a tenth of 1/D near a round's transonic rise), and that
    // over which it changes with the height the round climbs through, in
    // air that thins (D / |dD/dh dh/dt|); the step climbs no more than
    // largestStepClimb and ends at the next kink.
    double step(const DragRate&, double speed, const Point& round, double steps)
    {
        // The segment the step starts on; where that is another than the
        // last reading's, the drag there as that segment has it.
        const int before = row;
        segmentAt(last.mach);
        if (row != before)
            readAt(lastHeight, speed);
        const DragRate& drag = last;
        const double thinning = drag.rate > 0 ? std::fabs(drag.byHeight * climb(round)) / drag.rate : 0.0;
        const double rate = std::max(drag.rate, std::fabs(drag.bySpeed * speed)) + thinning;
        const double h = std::min(stepFor(rate, speed, steps), largestStepClimb / std::fabs(climb(round)));
        return stepBeforeKink(h, round, speed);
    }
    // The round's rate of climb through the air's heights.
    double climb(const Point& round) const { return round.velocity[1] + law.verticalWind; }
};

double RoundLaw::stepBeforeKink(double h, const Point& round, double speed)
{
    const double full = h;
    const DragTable& t = *law.table;
    const double m = last.mach;
    const double vy = round.velocity[1], climbing = climb(round);
    // ds/dt along the velocity, dM/dt = ds/dt / a + s d(1/a)/dh dh/dt, and
    // d2M/dt2 from d2s/dt2 = -(dD/dt s + D ds/dt) - g d(vy/s)/dt, dD/dt =
    // dD/ds ds/dt + dD/dh dh/dt, dvy/dt = -D vy - g.
    const double speedRate = -last.rate * speed - gravity * vy / speed;
    const double machRate = speedRate * last.slowness + speed * last.slownessRate * climbing;
    const double dragRate = last.bySpeed * speedRate + last.byHeight * climbing;
    const double verticalRate = -last.rate * vy - gravity;
    const double speedAcceleration =
        -(dragRate * speed + last.rate * speedRate) - gravity * (verticalRate - vy * speedRate / speed) / speed;
    const double machAcceleration = speedAcceleration * last.slowness + 2 * speedRate * last.slownessRate * climbing;
    // The segment's end ahead, a hair past it.
    const int lastRow = t.rows - 1;
    const int next = machRate < 0 ? (row >= 0 ? row : -1) : (row < lastRow ? row + 1 : -1);
    if (next >= 0) {
        const double gap = t.mach[next] - m + std::copysign(kinkOvershootMach, machRate);
        // The root of gap = dM/dt t + d2M/dt2 t^2 / 2 nearest 0, in the form
        // that does not cancel.
        const double discriminant = machRate * machRate + 2 * machAcceleration * gap;
        if (discriminant >= 0) {
            const double until = 2 * gap / (machRate + std::copysign(std::sqrt(discriminant), machRate)) * (1 + kinkOvershoot);
            if (until > 0 && until < h)
                h = until;
        }
    }
    // A step's air about its start (of one layer) would not hold past a
    // layer: a step ends a centimetre past it, however near it starts.
    for (const double layer : layerBoundaries) {
        const double until = (layer - lastHeight + std::copysign(layerOvershoot, climbing)) / climbing;
        if (until > 0 && until < h)
            h = until;
    }
    crossing = h < shortStep * full;
    cut = h < full;
    brief = h < briefStep * full;
    return h;
}

// The rates of the round, at `speed`, and of each sensitivity d, whose
// velocity part changes as the drag's derivative along it: for a drag rate
// D(s, y), -(D dv + (dD/ds (v.dv)/|v| + dD/dy dy) v); and the drag rate.
template <std::size_t N>
struct Rates {
    Points<N> d;
    DragRate drag;
};

template <std::size_t N, typename Law>
[[gnu::always_inline]] inline Rates<N> rates(Law& law, double time, const Points<N>& s, double speed)
{
    const Point& r = s[0];
    const DragRate drag = law.at(time, r.position[1], speed);
    Points<N> d;
    d[0] = {r.velocity, -drag.rate * r.velocity - Pair{0, gravity}};
    const double bySpeedOverSpeed = speed > 0 ? drag.bySpeed / speed : 0.0;
    for (std::size_t i = 1; i < N; ++i) {
        const Point& p = s[i];
        const Pair products = r.velocity * p.velocity;
        double along = bySpeedOverSpeed * (products[0] + products[1]);
        if constexpr (Law::byHeight)
            along = along + drag.byHeight * p.position[1];
        d[i] = {p.velocity, -drag.rate * p.velocity - along * r.velocity};
    }
    return {d, drag};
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
// The stages' times within the step.
constexpr double c2 = 1.0 / 5, c3 = 3.0 / 10, c4 = 4.0 / 5, c5 = 8.0 / 9;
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

template <std::size_t N, typename Law>
[[gnu::always_inline]] inline Points<N> rates(Law& law, double time, const Points<N>& s)
{
    return rates(law, time, s, speedOf(s[0])).d;
}

// One step from `s`: the point at its end, and the speed and drag rate the
// sixth stage saw, at the step's end too, known before the step ends.
template <std::size_t N>
struct Step {
    Points<N> next;
    double endSpeed;
    DragRate endDrag;
};

// Inlined into the flight's loop, so that the point does not go through
// memory from step to step.
template <std::size_t N, typename Law>
[[gnu::always_inline]] inline Step<N> dormandPrinceStep(Law& law, double t, const Points<N>& s, double h)
{
    law.beginStep(t, s[0], h);
    const Points<N> d1 = rates(law, t, s);
    const Points<N> d2 = rates(law, t + h * c2, advanced(s, h, a2, d1));
    const Points<N> d3 = rates(law, t + h * c3, advanced(s, h, a3, d1, d2));
    const Points<N> d4 = rates(law, t + h * c4, advanced(s, h, a4, d1, d2, d3));
    const Points<N> d5 = rates(law, t + h * c5, advanced(s, h, a5, d1, d2, d3, d4));
    const Points<N> end = advanced(s, h, a6, d1, d2, d3, d4, d5);
    const double endSpeed = speedOf(end[0]);
    const Rates<N> d6 = rates(law, t + h, end, endSpeed);
    return {advanced(s, h, b, d1, d3, d4, d5, d6.d), endSpeed, d6.drag};
}

// A short step's end, `end` at `time`, with the drag read there, as the
// next step's length needs it.
template <std::size_t N, typename Law>
[[gnu::always_inline]] inline Step<N> endedAt(Law& law, double time, const Points<N>& end)
{
    const double endSpeed = speedOf(end[0]);
    return {end, endSpeed, law.at(time, end[0].position[1], endSpeed)};
}

// The midpoint rule's weights.
constexpr std::array<double, 1> half{0.5}, whole{1.0};

// A step short enough that the midpoint rule's error, of the third order in
// its length, is nothing beside a full step's: the short step over a row
// that a full step fell just short of.
template <std::size_t N, typename Law>
[[gnu::always_inline]] inline Step<N> midpointStep(Law& law, double t, const Points<N>& s, double h)
{
    law.beginStep(t, s[0], h);
    const Points<N> d1 = rates(law, t, s);
    const Points<N> d2 = rates(law, t + 0.5 * h, advanced(s, h, half, d1));
    return endedAt(law, t + h, advanced(s, h, whole, d2));
}

// The classical Runge-Kutta formula, of the fourth order: for a step that a
// kink cuts to under briefStep of the step rules' length, whose error, of
// the fifth order in its length, is then below a full step's of the
// fifth-order pair, in four stages of its six.
constexpr std::array<double, 4> rungeKuttaWeights{1.0 / 6, 1.0 / 3, 1.0 / 3, 1.0 / 6};

template <std::size_t N, typename Law>
[[gnu::always_inline]] inline Step<N> rungeKuttaStep(Law& law, double t, const Points<N>& s, double h)
{
    law.beginStep(t, s[0], h);
    const Points<N> d1 = rates(law, t, s);
    const Points<N> d2 = rates(law, t + 0.5 * h, advanced(s, h, half, d1));
    const Points<N> d3 = rates(law, t + 0.5 * h, advanced(s, h, half, d2));
    const Points<N> d4 = rates(law, t + h, advanced(s, h, whole, d3));
    return endedAt(law, t + h, advanced(s, h, rungeKuttaWeights, d1, d2, d3, d4));
}

// The flight from `s` at time 0 to `time`; false when it takes too many
// steps. Each step's length follows the speed the sixth stage of the step
// before saw, which is known before that step ends, so that the length is
// worked out while the step finishes.
template <std::size_t N, typename Law>
bool flyTo(Law law, Points<N>& s, double time, double steps)
{
    const double speed = speedOf(s[0]);
    law.start(speed);
    double t = 0, h = law.step(law.at(0.0, 0.0, speed), speed, s[0], steps);
    for (int i = 0; i < maxSteps; ++i) {
        const double remaining = time - t;
        // The last step lands on `time`; one that would leave a sliver
        // takes it in, unless it ends at a kink, which it must not pass.
        if (law.cut ? !(h < remaining) : !(1.25 * h < remaining)) {
            s = dormandPrinceStep(law, t, s, remaining).next;
            return true;
        }
        const Step<N> step = law.crossing ? midpointStep(law, t, s, h)
                             : law.brief  ? rungeKuttaStep(law, t, s, h)
                                          : dormandPrinceStep(law, t, s, h);
        s = step.next;
        t = t + h;
        h = law.step(step.endDrag, step.endSpeed, s[0], steps);
    }
    return false;
}

// A named round's flight, apart: the constant k's, inlined where it is
// flown, is compiled as though the other were not there.
template <std::size_t N>
[[gnu::noinline]] bool flyRoundTo(const DragLaw& drag, Points<N>& s, double time, double steps)
{
    return flyTo(RoundLaw{drag, {}, 0, 0.0, 0.0, {}, 0.0, false, false, false}, s, time, steps);
}

// The flight by its law.
template <std::size_t N>
bool flyTo(const DragLaw& drag, Points<N>& s, double time, double steps)
{
    if (drag.table)
        return flyRoundTo(drag, s, time, steps);
    return flyTo(ConstantLaw{drag.k}, s, time, steps);
}

// A point as the flights give it out.
PlanePoint planePoint(const Point& p)
{
    return {p.position[0], p.position[1], p.velocity[0], p.velocity[1]};
}

} // namespace

FlightWithSensitivities flyWithSensitivities(const DragLaw& drag, double vx0, double vy0, double time, Steps steps)
{
    Points<3> s{Point{Pair{0, 0}, Pair{vx0, vy0}}, Point{Pair{0, 0}, Pair{1, 0}}, Point{Pair{0, 0}, Pair{0, 1}}};
    const bool flown = flyTo(drag, s, time, steps == Steps::coarse ? coarseStepsPerTimeScale : stepsPerTimeScale);
    return {planePoint(s[0]), planePoint(s[1]), planePoint(s[2]), flown};
}

Flight fly(const DragLaw& drag, double vx0, double vy0, double time)
{
    Points<1> s{Point{Pair{0, 0}, Pair{vx0, vy0}}};
    const bool flown = flyTo(drag, s, time, stepsPerTimeScale);
    return {planePoint(s[0]), flown};
}
