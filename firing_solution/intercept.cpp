#include "intercept.h"

#include <algorithm>
#include <cmath>

namespace {

// Newton's method stops when the round passes this close, m; it gives up
// after so many iterations unless the round passes within acceptedMiss.
constexpr double convergedMiss = 1e-5;
constexpr double acceptedMiss = 1e-3;
constexpr int newtonIterations = 12;
// The search gives up after stallLimit steps in a row that leave the miss
// above stallRatio of the nearest before.
constexpr double stallRatio = 0.5;
constexpr int stallLimit = 3;
// Largest change of the barrel direction in one Newton step, rad.
constexpr double largestTurn = 0.3;
// Below this k V t the flat-fire formulas are taken in their drag-free limit.
constexpr double negligibleDrag = 1e-6;
// An earlier intercept is taken when the target is this far inside the
// reachable sphere, m; the search moves to earlier intercepts this often.
constexpr double jumpMargin = 0.01;
constexpr int earlierMoves = 4;
// Bounds a flight whose velocity has become NaN.
constexpr int maxSteps = 100000;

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
    // direction, so a step can overshoot).
    double t = 0, short_ = 0, past = INFINITY;
    for (int i = 0; i < 40; ++i) {
        const FlatFire f = flatFire(k, speed, t);
        const Vector3 aim = targetAt(e, t) + Vector3{0, f.drop, 0};
        const double distance = length(aim);
        departure = (1.0 / distance) * aim;
        speed = launchSpeed(e, departure);
        const double gap = f.path - distance;
        const double gapRate = f.pathRate - dot(departure, e.targetVelocity + Vector3{0, f.dropRate, 0});
        if (std::fabs(gap) < convergedMiss * std::max(1.0, distance))
            break;
        if (gap < 0)
            short_ = t;
        else
            past = std::min(past, t);
        if (!(gapRate > 0) && gap < 0)
            break;
        double next = t - gap / gapRate;
        if (!(next > short_ && next < past))
            next = past < INFINITY ? 0.5 * (short_ + past) : short_;
        if (!(next <= maxFlightTime) || next == t)
            break;
        t = next;
    }
    const Vector3 barrel = (1.0 / e.muzzleSpeed) * (speed * departure - e.shooterVelocity);
    return {unit(barrel), t};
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
            const double met = previousTime + (t - previousTime) * (-previousReach) / (reach - previousReach);
            const Vector3 towards = unit(fromCentre) - outward;
            return {s, true, unit(direction + towards), met};
        }
        previousReach = reach;
        previousTime = t;
    }
    return {s, false, {}, 0};
}

// Newton's method on the barrel direction and the flight time, with the
// flight's sensitivities: the round's position at time t equals the
// target's. Where a flight finds an earlier intercept, the search moves to
// it, a few times at most.
bool refine(const Engagement& e, Vector3 direction, double time, Intercept& intercept)
{
    int moves = 0, stalls = 0;
    // The nearest pass so far: where the target is grazed at the edge of
    // reach, Newton's method converges slowly and ends in rounding noise.
    Intercept nearest{};
    double nearestMiss = INFINITY;
    auto finished = [&] {
        if (!(nearestMiss < acceptedMiss))
            return false;
        intercept = nearest;
        return true;
    };
    for (int i = 0;; ++i) {
        Vector3 a, b;
        across(direction, a, b);
        const Flown flown = flyWatching(e, direction, a, b, time, moves < earlierMoves);
        if (flown.earlier) {
            direction = flown.earlierDirection;
            time = flown.earlierTime;
            ++moves;
            nearestMiss = INFINITY;
            stalls = 0;
            continue;
        }
        const RoundState& s = flown.state;
        const Vector3 residual = s.position - targetAt(e, time);
        const double miss = length(residual);
        // Newton's method at least halves the nearest miss so far, near an
        // intercept; misses that stop shrinking mean the round cannot get
        // there.
        stalls = miss > stallRatio * nearestMiss ? stalls + 1 : 0;
        if (miss < nearestMiss) {
            nearestMiss = miss;
            nearest = {direction, time, length(targetAt(e, time))};
        }
        if (!(miss >= convergedMiss) || i >= newtonIterations + moves || stalls == stallLimit)
            return finished();
        // Solve [dX/dA dX/dB (V - u)] (da, db, dt) = -residual by Cramer's rule.
        const Vector3 closing = s.velocity - e.targetVelocity;
        const double det = determinant(s.positionByA, s.positionByB, closing);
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
        direction = unit(direction + da * a + db * b);
        time = time + dt;
        if (!(time <= maxFlightTime) || !finite(direction))
            return finished();
    }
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
    return refine(e, guess.direction, guess.time, intercept);
}
