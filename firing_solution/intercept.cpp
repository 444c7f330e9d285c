#include "intercept.h"

#include <algorithm>
#include <cmath>

namespace {

// Newton's method stops when the round passes this close, m; it gives up
// after so many iterations unless the round passes within acceptedMiss.
constexpr double convergedMiss = 1e-5;
constexpr double acceptedMiss = 1e-3;
constexpr int newtonIterations = 16;
// A step that makes the miss grow is halved back this often at most.
constexpr int maxHalvings = 4;
// The search gives up after stallLimit steps in a row that leave the miss
// above stallRatio of the nearest before.
constexpr double stallRatio = 0.5;
constexpr int stallLimit = 2;
// Largest change of the barrel direction in one Newton step, rad.
constexpr double largestTurn = 0.3;
// Below this k V t the flat-fire formulas are taken in their drag-free limit.
constexpr double negligibleDrag = 1e-6;
// Rounds that settle the flat-fire launch speed and departure together.
constexpr int settlingRounds = 3;
// An earlier intercept is taken when the target is this far inside the
// reachable sphere, m; the search moves to earlier intercepts this often.
constexpr double jumpMargin = 0.01;
constexpr int earlierMoves = 4;
// A search that stalled this near the target, m, is tried again from
// below, for flights up to searchAgainWithin (the 10 s the module is made
// for and a margin; beyond, a stalled search means out of reach, which
// keeps every solve fast). It starts backOff of the nearest pass's flight
// time and backs off twice as far each time it must.
constexpr double nearPass = 50.0;
constexpr double searchAgainWithin = 12.0;
constexpr double backOff = 0.95;
// Iterations of the search from below, and of its search for the nearest
// pass at one time, which ends once a step across the reach is shorter
// than acrossTolerance, m (the distance along the normal then changes by
// less than a tenth of a millimetre).
constexpr int outerIterations = 20;
constexpr int innerIterations = 4;
constexpr double acrossTolerance = 0.5;
// Steps in one flight at most: 30 s of flight takes a few hundred for the
// guns the module is made for, a few thousand for a round that slows to
// rest; more mean a speed beyond any gun's (or NaN), and no position.
constexpr int maxSteps = 10000;

Vector3 unit(Vector3 v)
{
    return (1.0 / length(v)) * v;
}

Vector3 targetAt(const Engagement& e, double time)
{
    return e.target + time * e.targetVelocity;
}

// Flat fire at launch speed V after time t under drag alone: path length s
// and its rate; the drop below the line of departure, g (e^(2ks) - 2ks - 1)
// / (4 k^2 V^2), and its rate.
struct FlatFire {
    double path, pathRate, drop, dropRate;
};

FlatFire flatFire(double k, double speed, double t)
{
    const double x = k * speed * t;
    if (x < negligibleDrag)
        return {speed * t, speed, 0.5 * gravity * t * t, gravity * t};
    const double grown = 1.0 + x; // e^(k s)
    return {std::log1p(x) / k, speed / grown,
            gravity * (x * x + 2.0 * x - 2.0 * std::log1p(x)) / (4.0 * k * k * speed * speed),
            gravity * (grown - 1.0 / grown) / (2.0 * k * speed)};
}

// The launch speed |w + v0 d| of a round that leaves along `departure`
// (unit) from a shooter moving at w.
double launchSpeed(const Engagement& e, Vector3 departure)
{
    const double w = dot(e.shooterVelocity, departure);
    const double across = dot(e.shooterVelocity, e.shooterVelocity) - w * w;
    return w + std::sqrt(std::max(0.0, e.muzzleSpeed * e.muzzleSpeed - across));
}

struct Guess {
    Vector3 direction;
    double time;
};

// The first guess: a round in flat fire leaving along the line to the
// target's future position lifted by the drop, with the flight time found
// by Newton's method from 0. The gap between the round's path and that
// distance is concave in time, so the iteration climbs to the earliest
// intercept from below, or where there is none stops near the gap's top,
// the nearest the round comes.
Guess flatFireGuess(const Engagement& e)
{
    const double k = e.dragCoefficient;
    Vector3 departure = unit(e.target);
    double speed = launchSpeed(e, departure);
    // The flight times known to fall short of the target and to pass it:
    // Newton's steps stay between them (the launch speed changes with the
    // direction, so a step can overshoot). Where the round never catches
    // up, the guess is the flight time of its nearest approach.
    double t = 0, short_ = 0, past = INFINITY;
    Guess nearest{departure, 0};
    double nearestGap = -INFINITY, nearestSpeed = speed;
    for (int i = 0; i < 40; ++i) {
        // The launch speed depends on the departure, which depends on the
        // drop at that speed: a few rounds of each settle both.
        FlatFire f{};
        double distance = 0;
        for (int j = 0; j < settlingRounds; ++j) {
            f = flatFire(k, speed, t);
            const Vector3 aim = targetAt(e, t) + Vector3{0, f.drop, 0};
            distance = length(aim);
            departure = (1.0 / distance) * aim;
            speed = launchSpeed(e, departure);
        }
        const double gap = f.path - distance;
        const double gapRate = f.pathRate - dot(departure, e.targetVelocity + Vector3{0, f.dropRate, 0});
        if (std::fabs(gap) < convergedMiss * std::max(1.0, distance)) {
            nearest = {departure, t};
            nearestSpeed = speed;
            break;
        }
        double next;
        if (gap < 0 && gap < nearestGap) {
            // Past the nearest approach without reaching the target: back
            // toward it.
            next = 0.5 * (nearest.time + t);
        } else {
            if (gap < 0)
                short_ = t;
            else
                past = std::min(past, t);
            if (gap > nearestGap) {
                nearest = {departure, t};
                nearestGap = gap;
                nearestSpeed = speed;
            }
            if (!(gapRate > 0) && gap < 0)
                break;
            next = t - gap / gapRate;
            if (!(next > short_ && next < past))
                next = past < INFINITY ? 0.5 * (short_ + past) : short_;
        }
        if (!(next <= maxFlightTime) || next == t)
            break;
        t = next;
    }
    const Vector3 barrel = (1.0 / e.muzzleSpeed) * (nearestSpeed * nearest.direction - e.shooterVelocity);
    return {unit(barrel), nearest.time};
}

// Two unit vectors that make a right-handed frame with d.
void across(Vector3 d, Vector3& a, Vector3& b)
{
    const Vector3 axis = std::fabs(d.v2) < 0.9 ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
    a = unit(cross(axis, d));
    b = cross(d, a);
}

double determinant(Vector3 c1, Vector3 c2, Vector3 c3)
{
    return dot(c1, cross(c2, c3));
}

// A flight to `time` that watches for an earlier intercept: at each step
// the reachable points form nearly a sphere about the point the round
// would reach with no lever arm, of radius the lever arm L = sqrt|dX/dA x
// dX/dB| (m per radian of barrel turn). A target inside it at a time
// before `time` can be met earlier: `earlier` then holds that time and the
// barrel turned toward it.
struct Flown {
    RoundState state;
    bool earlier;
    Vector3 earlierDirection;
    double earlierTime;
};

Flown flyWatching(const Engagement& e, Vector3 direction, Vector3 a, Vector3 b, double time, bool watch)
{
    const double k = e.dragCoefficient, v0 = e.muzzleSpeed;
    RoundState s = launched(e.shooterVelocity + v0 * direction, v0 * a, v0 * b);
    double t = 0, previousReach = -length(e.target), previousTime = 0;
    for (int i = 0; i < maxSteps; ++i) {
        const double h = stepFor(k, s.velocity);
        const double remaining = time - t;
        // The last step lands on `time`; one that would leave a sliver
        // takes it in.
        if (!(1.25 * h < remaining))
            return {rk4Step(k, s, remaining), false, {}, 0};
        s = rk4Step(k, s, h);
        t = t + h;
        if (!watch)
            continue;
        const Vector3 normal = cross(s.positionByA, s.positionByB);
        const double area = length(normal);
        if (!(area > 0))
            continue;
        const double lever = std::sqrt(area);
        const Vector3 outward = (1.0 / area) * normal;
        const Vector3 fromCentre = targetAt(e, t) - (s.position - lever * outward);
        const double reach = lever - length(fromCentre);
        if (reach > jumpMargin) {
            // Where the target was inside already at the step before, then.
            const double met = previousReach < 0
                                   ? previousTime + (t - previousTime) * (-previousReach) / (reach - previousReach)
                                   : previousTime;
            const Vector3 towards = unit(fromCentre) - outward;
            return {s, true, unit(direction + towards), met};
        }
        previousReach = reach;
        previousTime = t;
    }
    // Too many steps (a speed beyond any gun's, or NaN): no position.
    s.position = {NAN, NAN, NAN};
    return {s, false, {}, 0};
}

// Newton's method on the barrel direction and the flight time, with the
// flight's sensitivities: the round's position at time t equals the
// target's. Where a flight finds an earlier intercept, the search moves to
// it, a few times at most.
bool refine(const Engagement& e, Vector3 direction, double time, Intercept& intercept, bool& entering,
            double& nearestMiss)
{
    int moves = 0, stalls = 0;
    // The nearest pass so far: where the target is grazed at the edge of
    // reach, Newton's method converges slowly and ends in rounding noise.
    Intercept nearest{};
    nearestMiss = INFINITY;
    bool nearestEnters = true;
    // On failure too, `intercept` is the nearest pass.
    auto finished = [&] {
        intercept = nearest;
        entering = nearestEnters;
        return nearestMiss < acceptedMiss;
    };
    // The last point a step was taken from, and that step: a step that
    // makes the miss grow is halved back from it, a few times at most.
    struct Step {
        Vector3 direction, a, b;
        double time, miss, da, db, dt;
    } from{};
    from.miss = INFINITY;
    int halvings = 0;
    for (int i = 0;; ++i) {
        if (!(time > 0 && time <= maxFlightTime) || !finite(direction))
            return finished();
        Vector3 a, b;
        across(direction, a, b);
        const Flown flown = flyWatching(e, direction, a, b, time, moves < earlierMoves);
        if (flown.earlier) {
            direction = flown.earlierDirection;
            time = flown.earlierTime;
            ++moves;
            nearestMiss = from.miss = INFINITY;
            stalls = halvings = 0;
            continue;
        }
        const RoundState& s = flown.state;
        const Vector3 residual = s.position - targetAt(e, time);
        const double miss = length(residual);
        const Vector3 closing = s.velocity - e.targetVelocity;
        // Positive where the round's reachable surface overtakes the target
        // (dX/dA x dX/dB points outward): the target enters the reach.
        const double det = determinant(s.positionByA, s.positionByB, closing);
        // Near an intercept Newton's method shrinks the nearest miss so far
        // at every flight; misses that stop shrinking, halved steps
        // included, mean the round cannot get there.
        stalls = miss > stallRatio * nearestMiss ? stalls + 1 : 0;
        if (miss < nearestMiss) {
            nearestMiss = miss;
            nearest = {direction, time, length(targetAt(e, time))};
            nearestEnters = !(det < 0);
        }
        if (!(miss >= convergedMiss) || i >= newtonIterations + moves || stalls == stallLimit)
            return finished();
        if (!(miss < from.miss) && halvings < maxHalvings) {
            ++halvings;
            from.da /= 2, from.db /= 2, from.dt /= 2;
            direction = unit(from.direction + from.da * from.a + from.db * from.b);
            time = from.time + from.dt;
            continue;
        }
        halvings = 0;
        // Solve [dX/dA dX/dB (V - u)] (da, db, dt) = -residual by Cramer's rule.
        if (!(std::fabs(det) > 0))
            return finished();
        double da = -determinant(residual, s.positionByB, closing) / det;
        double db = -determinant(s.positionByA, residual, closing) / det;
        double dt = -determinant(s.positionByA, s.positionByB, residual) / det;
        const double turn = std::sqrt(da * da + db * db);
        if (turn > largestTurn) {
            const double scale = largestTurn / turn;
            da *= scale, db *= scale, dt *= scale;
        }
        // Never step past the launch or to more than twice the flight time.
        dt = std::clamp(dt, -0.5 * time, time);
        from = {direction, a, b, time, miss, da, db, dt};
        direction = unit(direction + da * a + db * b);
        time = time + dt;
    }
}

// Where the reachable surface stands at time t against the target, along
// its outward normal (negative: the target lies beyond it), with the barrel
// turned (from `direction`) to bring the round nearest the target there,
// and the rate of that distance.
struct Reach {
    double distance, rate;
    Vector3 direction;
    Vector3 drift; // the round's motion against the target's, across the normal, per second, in radians
};

Reach reachAt(const Engagement& e, Vector3 direction, double t)
{
    Reach reach{-INFINITY, 0, direction, {0, 0, 0}};
    for (int i = 0; i < innerIterations; ++i) {
        Vector3 a, b;
        across(direction, a, b);
        const RoundState s = flyWatching(e, direction, a, b, t, false).state;
        const Vector3 residual = s.position - targetAt(e, t);
        const Vector3 normal = cross(s.positionByA, s.positionByB);
        const double area = length(normal);
        if (!(area > 0))
            return reach;
        const Vector3 outward = (1.0 / area) * normal;
        // Least squares in the tangent plane: the 2x2 normal equations.
        const double aa = dot(s.positionByA, s.positionByA), ab = dot(s.positionByA, s.positionByB),
                     bb = dot(s.positionByB, s.positionByB);
        const Vector3 closing = s.velocity - e.targetVelocity;
        const Vector3 acrossClosing = closing - dot(closing, outward) * outward;
        reach = {dot(residual, outward), dot(closing, outward), direction, (-1.0 / std::sqrt(aa)) * acrossClosing};
        const double ra = -dot(s.positionByA, residual), rb = -dot(s.positionByB, residual);
        const double det = aa * bb - ab * ab;
        if (!(det > 0))
            return reach;
        const double da = (ra * bb - ab * rb) / det, db = (aa * rb - ab * ra) / det;
        direction = unit(direction + da * a + db * b);
        // The distance along the normal changes with the square of the
        // distance across it: a step across this short leaves it exact.
        if (std::sqrt(da * da + db * db) * std::sqrt(aa) < acrossTolerance)
            break;
    }
    return reach;
}

// The earliest intercept near a flight time `near` (in direction
// `direction`): back from it to a time when the target lies beyond the
// reach and the reach gains on it, then Newton's method on the reach. The reach is concave in time,
// so the steps climb to the intercept from below; they stop at the top
// where the target is never reached.
bool interceptFromBelow(const Engagement& e, Vector3 direction, double near, Intercept& intercept)
{
    const double fastest = e.muzzleSpeed + length(e.shooterVelocity) + length(e.targetVelocity);
    const double earliest = length(e.target) / fastest;
    double back = (1 - backOff) * near;
    double t = std::max(near - back, earliest);
    Reach reach = reachAt(e, direction, t);
    // Back, twice as far each time, until the target lies beyond a reach
    // that is gaining on it.
    for (int i = 0; i < outerIterations && !(reach.distance < 0 && reach.rate > 0) && t > earliest; ++i) {
        back = 2 * back;
        t = std::max(near - back, earliest);
        reach = reachAt(e, reach.direction, t);
    }
    // The last time on the rising side and the first on the falling side,
    // with the reach's tangent line there: by concavity the reach lies
    // under both lines, so their crossing bounds its top.
    struct Tangent {
        double time, distance, rate;
    } rising{t, reach.distance, reach.rate}, falling{INFINITY, 0, 0};
    for (int i = 0; i < outerIterations; ++i) {
        if (!(reach.distance < -acceptedMiss)) {
            bool entering = true;
            double miss = INFINITY;
            return refine(e, reach.direction, t, intercept, entering, miss);
        }
        if (reach.rate > 0)
            rising = {t, reach.distance, reach.rate};
        else
            falling = {t, reach.distance, reach.rate};
        const Vector3 from = reach.direction;
        double next = t - reach.distance / reach.rate;
        if (falling.time < INFINITY) {
            const double crossing = (falling.distance - rising.distance + rising.rate * rising.time -
                                     falling.rate * falling.time) / (rising.rate - falling.rate);
            if (!(rising.distance + rising.rate * (crossing - rising.time) >= -acceptedMiss))
                return false; // the top stays short of the target
            if (!(next > rising.time && next < falling.time))
                next = crossing;
        }
        if (!(next > 0 && next <= maxFlightTime))
            return false;
        // Turned ahead by how far the target moves across the reach meanwhile.
        reach = reachAt(e, unit(from + (next - t) * reach.drift), next);
        t = next;
    }
    return false;
}

} // namespace

bool describesShot(const Engagement& e)
{
    return finite(e.target) && finite(e.targetVelocity) && finite(e.shooterVelocity) &&
           std::isfinite(e.dragCoefficient) && std::isfinite(e.muzzleSpeed) && e.muzzleSpeed > 0 &&
           e.dragCoefficient >= 0 && length(e.target) > 0;
}

bool findIntercept(const Engagement& e, Intercept& intercept)
{
    const Guess guess = flatFireGuess(e);
    if (!finite(guess.direction) || !(guess.time > 0))
        return false;
    bool entering = true;
    double nearestMiss = INFINITY;
    if (!refine(e, guess.direction, guess.time, intercept, entering, nearestMiss)) {
        // Newton's method from the guess can stall where the target passes
        // nearly along the reachable surface; near a pass, search again from
        // below.
        const Intercept nearest = intercept;
        return nearestMiss < nearPass && nearest.flightTime <= searchAgainWithin &&
               interceptFromBelow(e, nearest.direction, nearest.flightTime, intercept);
    }
    // Where the target leaves the reach there, it entered it earlier.
    Intercept earlier;
    if (!entering && interceptFromBelow(e, intercept.direction, intercept.flightTime, earlier) &&
        earlier.flightTime < intercept.flightTime)
        intercept = earlier;
    return true;
}
