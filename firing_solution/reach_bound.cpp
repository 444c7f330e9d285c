#include "reach_bound.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Below this k S t the drag-free bound serves (it is the larger, so still
// a bound): the closed form would lose its digits to cancellation.
constexpr double negligibleBoundDrag = 1e-9;
// The window opens where the target is within this fraction of its
// distance (and this many metres) of the bound; steps toward it at most so
// many, after which the flights take over from the time reached.
constexpr double openingTolerance = 1e-9;
constexpr double openingSlack = 1e-9;
constexpr int openingSteps = 64;

// The longest step from a gap over which it stays above 0, where it closes
// at `closing` at first and, as the target's velocity turns, faster by
// `acceleration` at most (the target's distance from a point is at least
// its tangent line less half that acceleration's t^2: the distance from a
// point moving at constant velocity is convex in time). Where the target
// flies straight, the gap closes no faster than at first, and closes at all
// only where `closing` is above 0. The root of gap - closing s - a s^2 / 2
// is taken in the form that does not cancel.
double stepBeforeClosing(double gap, double closing, double acceleration)
{
    if (!(acceleration > 0))
        return gap / closing;
    const double root = std::sqrt(closing * closing + 2.0 * acceleration * gap);
    return closing > 0 ? 2.0 * gap / (closing + root) : (root - closing) / acceleration;
}

struct Bound {
    double distance, speed; // R(t) and s(t), or F(t) and U(t)
};

Bound bound(double k, double launchSpeed, double t)
{
    const double S = launchSpeed;
    if (k * S * maxFlightTime < negligibleBoundDrag)
        return {S * t + 0.5 * gravity * t * t, S + gravity * t};
    const double terminal = std::sqrt(gravity / k);
    const double tau = std::sqrt(gravity * k) * t;
    const double a = S / terminal;
    // ln(cosh tau + a sinh tau) = tau + ln1p((1 - a)/2 (e^(-2 tau) - 1)),
    // and tanh tau = -(e^(-2 tau) - 1) / (2 + (e^(-2 tau) - 1)).
    const double fall = std::expm1(-2.0 * tau);
    const double distance = (tau + std::log1p(0.5 * (1.0 - a) * fall)) / k;
    const double tanhTau = -fall / (2.0 + fall);
    return {distance, terminal * (a + tanhTau) / (1.0 + a * tanhTau)};
}

// The falling bound F(t) and the bound on U then, its rate.
Bound fallingBound(double k, double terminal, double largestRelative, double t)
{
    const double rate = std::sqrt(gravity * k); // k vt
    double s = rate * t, from = 0, distance = 0, speed = largestRelative;
    const double x = (largestRelative - terminal) / terminal;
    if (x > 1) {
        // U = vt (1 + tan(atan x - s)) falls to 2 vt at s1 = atan x - pi/4.
        const double s1 = std::atan((x - 1) / (x + 1));
        const double first = std::min(s, s1);
        distance = (first + std::log(std::cos(first) + x * std::sin(first))) / k;
        if (s <= s1)
            return {distance, terminal * (1 + (x - std::tan(s)) / (1 + x * std::tan(s)))};
        from = s1;
        speed = 2 * terminal;
    }
    // dU/dt = -k U^2 / 2 from U1 = speed at s1: over the rest, t - t1 =
    // (s - s1) / rate.
    const double grown = 0.5 * k * speed * (s - from) / rate;
    return {distance + 2 * std::log1p(grown) / k, speed / (1 + grown)};
}

// A target's gap to a bound at a flight time: its distance from the point
// the bound is about, how far beyond the bound that is, and how fast the gap
// closes at first; `known` false where the distance is not a number.
struct Gap {
    double distance, gap, closing;
    bool known;
};

// Where the steps toward a bound got: the target came within it, never does
// up to the end of the flights asked about, stays beyond it up to the time asked, is not known
// to, or the steps ran out first; the time they reached, and the last time
// the target was beyond the bound's tolerance (`from` where it never was).
enum class Toward { within, never, beyond, unknown, ranOut };
struct Reached {
    Toward toward;
    double time, beyondUntil;
};

// From `from`, each step the longest over which the gap stays above 0
// (stepBeforeClosing), the target's acceleration at most `acceleration`,
// until the target is within the bound's tolerance, the steps reach
// `until` or pass `end` (the longest flight asked about), or openingSteps.
template <typename GapAt>
Reached stepTowardBound(double from, double acceleration, double until, double end, GapAt gapAt)
{
    double t = from, beyond = from;
    for (int i = 0; i < openingSteps; ++i) {
        const Gap g = gapAt(t);
        if (!g.known)
            return {Toward::unknown, t, beyond};
        if (!(g.gap > openingTolerance * g.distance + openingSlack))
            return {Toward::within, t, beyond};
        if (!(acceleration > 0) && !(g.closing > 0))
            return {Toward::never, t, t};
        beyond = t;
        t = t + stepBeforeClosing(g.gap, g.closing, acceleration);
        if (!(t <= end))
            return {Toward::never, t, beyond};
        if (t >= until)
            return {Toward::beyond, t, t};
    }
    return {Toward::ranOut, t, t};
}

// Whether the falling bound proves that no intercept exists from `from`
// to `end`, the target beyond it by `margin` (m) throughout, within
// openingSteps steps toward where it opens.
bool provedOutOfReach(const Engagement& e, double from, double margin, double end)
{
    // Its U never grows for the one drag coefficient k, not for one that
    // varies above a least: a named round's flight goes without it.
    if (e.drag.table)
        return false;
    const double k = e.drag.k;
    const Vector3 shooter = shooterVelocityInAir(e);
    const double terminal = k > 0 ? std::sqrt(gravity / k) : INFINITY;
    if (!std::isfinite(terminal) || k * (e.muzzleSpeed + length(shooter)) * maxFlightTime < negligibleBoundDrag)
        return false;
    // At launch |w| is at most |shooter + vt e2| + v0.
    const Vector3 fall{0, terminal, 0};
    const double largestRelative = length(shooter + fall) + e.muzzleSpeed;
    const Reached reached = stepTowardBound(from, largestTargetAcceleration(e), INFINITY, end, [&](double t) {
        const TargetPoint target = targetPointAt(e, t);
        const Vector3 fromFall = target.position + t * fall;
        const double apart = length(fromFall);
        const Bound f = fallingBound(k, terminal, largestRelative, t);
        // As for the muzzle's bound: U(t) only falls, and the falling point
        // moves at vt.
        return Gap{.distance = apart,
                   .gap = apart - f.distance - margin,
                   .closing = f.speed - dot(fromFall, target.velocity + fall) / apart,
                   .known = true};
    });
    return reached.toward == Toward::never;
}

// A named round's drag changes with its Mach number and the air's
// density, and the falling bound does not hold for it; but across the
// vertical drag alone slows it. Its velocity across, u, changes at -D u,
// D = c rho Cd(M) s the drag's rate at its speed through the air s >= |u|.
// Up to a time T the round is no higher than drag-free with the air's rise
// (and its highest climb), and no lower than the muzzle's bound reaches
// with the air's fall: over a slice of the flight's time, D is at least
// its least at the slice's end's thinnest air and at speeds of |u| or more
// (leastDragRateFrom), and at least c rho min(Cd) |u| anywhere. Taken over
// cells of time slice and band of |u| (at the band's lower edge), |u| falls
// at least as u0 exp(-D t) in each cell, its distance u0 (1 - exp(-D t)) / D;
// in the last band, below any edge, as u0 / (1 + K u0 t), its distance
// ln(1 + K u0 t) / K. A target farther than that across the vertical from
// the muzzle cannot be met.
// The slices and bands are fine enough that the bound proves most targets
// a named round cannot reach (with 12 slices, half a second apart at first,
// and bands of 15 %, half the benchmark's took the search's flights to
// 30 s).
constexpr std::array<double, 24> sliceEnds{0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2,  2.5, 3,  3.5, 4,
                                           4.5,  5,   6,    7, 8,    9.5, 11,   13, 15,  18, 22,  maxFlightTime};
constexpr int speedBands = 30;
constexpr double bandRatio = 0.92; // a band's lower edge over its upper

static_assert(sliceEnds.size() + speedBands + 1 <= acrossCells);

// A cell's distance and |u| a time `since` into it.
Bound acrossIn(const AcrossCell& c, bool lastBand, double since)
{
    if (!(c.rate > 0))
        return {c.distance + c.speed * since, c.speed};
    if (lastBand) {
        const double grown = c.rate * c.speed * since;
        return {c.distance + std::log1p(grown) / c.rate, c.speed / (1.0 + grown)};
    }
    const double fall = std::expm1(-c.rate * since);
    return {c.distance - c.speed * fall / c.rate, c.speed * (1.0 + fall)};
}

AcrossBound acrossBound(const DragLaw& law, double S)
{
    const double rise = std::max(law.verticalWind, 0.0), fall = std::min(law.verticalWind, 0.0);
    AcrossBound b;
    b.count = 0;
    b.lastBand = acrossCells;
    double t = 0, distance = 0, speed = S, low = S * bandRatio;
    int band = 0, row = law.table->rows - 1;
    const double leastCd = leastCoefficient(*law.table);
    for (const double end : sliceEnds) {
        const double climb = end < S / gravity ? S * end - 0.5 * gravity * end * end : 0.5 * S * S / gravity;
        const DragFloor floor = dragFloor(law, law.air.altitude - bound(law.leastK, S, end).distance + fall * end,
                                          law.air.altitude + climb + rise * end);
        while (t < end) {
            const bool last = band == speedBands;
            const double rate =
                last ? floor.constantDensity * leastCd : leastDragRateFrom(law, floor, low, row);
            if (last && b.lastBand > b.count)
                b.lastBand = b.count;
            b.cells[b.count++] = {t, distance, speed, rate};
            const double toLow = !last && rate > 0 ? std::log(speed / low) / rate : INFINITY;
            if (t + toLow < end) {
                distance = distance + (speed - low) / rate;
                t = t + toLow;
                speed = low;
                low = low * bandRatio;
                ++band;
            } else {
                const Bound then = acrossIn(b.cells[b.count - 1], last, end - t);
                distance = then.distance;
                speed = then.speed;
                t = end;
            }
        }
    }
    return b;
}

Bound acrossAt(const AcrossBound& b, double t)
{
    int i = b.count - 1;
    while (i > 0 && b.cells[i].from > t)
        --i;
    return acrossIn(b.cells[i], i >= b.lastBand, t - b.cells[i].from);
}

// From `from`, the steps toward the bound across the vertical of a named
// round.
Reached towardAcross(const Engagement& e, double from, const AcrossBound& b, double until)
{
    return stepTowardBound(from, largestTargetAcceleration(e), until, maxFlightTime, [&](double t) {
        const TargetPoint target = targetPointAt(e, t);
        const Vector3 across{target.position.v1, 0, target.position.v3};
        const double apart = length(across);
        const Bound reach = acrossAt(b, t);
        return Gap{.distance = apart,
                   .gap = apart - reach.distance,
                   .closing = reach.speed - dot(across, target.velocity) / apart,
                   .known = std::isfinite(apart)};
    });
}

// From `from`, the steps toward the bound from the muzzle, the target
// beyond it by `margin` (m), up to `until` or past `end`.
Reached towardMuzzleBound(const Engagement& e, double from, double until, double margin, double end)
{
    // The least drag the flight can meet: the speed falls at least as fast.
    const double k = e.drag.leastK;
    const Vector3 shooter = shooterVelocityInAir(e);
    const double S = e.muzzleSpeed + length(shooter);
    // The bound's speed s(t) moves monotonically toward the terminal speed
    // sqrt(g/k): over [t, end] its largest is s(t) where it falls from the
    // launch, s(end) where it rises.
    const bool rises = !(k * S * S >= gravity);
    const double lastSpeed = rises ? bound(k, S, end).speed : 0.0;
    return stepTowardBound(from, largestTargetAcceleration(e), until, end, [&](double t) {
        const TargetPoint target = targetPointAt(e, t);
        const Vector3 at = target.position;
        const double distance = length(at);
        if (!std::isfinite(distance))
            return Gap{.distance = distance, .gap = NAN, .closing = NAN, .known = false};
        const Bound b = bound(k, S, t);
        // Over [t, end] the bound's rate is at most the larger of its ends'
        // (s(t) is monotonic): the gap closes at first at that and the
        // target's approach together.
        const double fastest = std::max(b.speed, lastSpeed);
        return Gap{.distance = distance,
                   .gap = distance - b.distance - margin,
                   .closing = fastest - dot(at, target.velocity) / distance,
                   .known = true};
    });
}

// The window from `from`, as reachWindow, reachOpening and provedBeyondBy
// have it: where `forGood`, numeric k's falling bound may also prove the
// target beyond reach for good; the window opens no earlier than `until`
// where the steps get there with the target beyond. A numeric k's bounds
// hold the target beyond them by `margin` (m), for flights up to `end`.
ReachWindow windowFrom(const Engagement& e, double from, const AcrossBound& across, bool forGood, double until,
                       double margin = 0, double end = maxFlightTime)
{
    const Reached reached = towardMuzzleBound(e, from, until, margin, end);
    if (reached.toward == Toward::never || reached.toward == Toward::unknown)
        return {false, 0, 0};
    if (reached.toward == Toward::beyond)
        return {true, reached.time, reached.time};
    // From where the window opens (or the steps got to), the falling bound
    // may still prove that the target stays out of reach for good; it moves
    // the opening no later, so that where an intercept exists the search
    // starts as the bound from the muzzle has it start.
    if (!e.drag.table) {
        if (forGood && provedOutOfReach(e, reached.time, margin, end))
            return {false, 0, 0};
        return {true, reached.time, reached.beyondUntil};
    }
    // A named round's bound across the vertical takes over from there, and
    // moves the opening to where the target comes within it: before that,
    // one bound or the other held the target beyond. (Its flights to 10 s
    // on the benchmark grid are searched in half the time at the worst.)
    const Reached inside = towardAcross(e, reached.time, across, until);
    if (inside.toward == Toward::never)
        return {false, 0, 0};
    if (inside.toward == Toward::unknown)
        return {true, reached.time, reached.beyondUntil};
    return {true, inside.time, inside.beyondUntil};
}

} // namespace

AcrossBound acrossBoundOf(const Engagement& e)
{
    if (!e.drag.table) {
        AcrossBound none;
        none.count = 0;
        none.lastBand = acrossCells;
        return none;
    }
    return acrossBound(e.drag, e.muzzleSpeed + length(shooterVelocityInAir(e)));
}

ReachWindow reachWindow(const Engagement& e, double from, const AcrossBound& across)
{
    return windowFrom(e, from, across, true, INFINITY);
}

ReachWindow reachOpening(const Engagement& e, double from, double until, const AcrossBound& across)
{
    return windowFrom(e, from, across, false, until);
}

bool provedBeyondBy(const Engagement& e, double margin, double end)
{
    return !e.drag.table && !windowFrom(e, 0, acrossBoundOf(e), true, INFINITY, margin, end).possible;
}
