#include "true_solution.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double degrees = 180.0 / 3.14159265358979323846;

} // namespace

Ballistics ballisticsOf(const Gun& gun)
{
    return Ballistics{gun.dragCoefficient, standardGravity, referenceStepSeconds, {0, 0, 0}, gun.round};
}

namespace {

// Solves the 2x2 normal equations of the 3x2 Jacobian J for J d = -m.
bool gaussNewtonStep(const Vec3& dAz, const Vec3& dEl, const Vec3& miss, double& stepAz, double& stepEl)
{
    const double a = dot(dAz, dAz), b = dot(dAz, dEl), c = dot(dEl, dEl);
    const double ra = -dot(dAz, miss), rb = -dot(dEl, miss);
    const double det = a * c - b * b;
    if (!(std::fabs(det) > 0))
        return false;
    stepAz = (ra * c - b * rb) / det;
    stepEl = (a * rb - b * ra) / det;
    return std::isfinite(stepAz) && std::isfinite(stepEl);
}

// The scan's RK4 step, s: within a millimetre of the 1 ms reference over
// its flights, at a tenth of the cost; the shot found is then refined and
// judged at the reference step.
constexpr double scanStep = 1e-2;
// A probe's turn of the aim, rad, for the finite-difference Jacobian.
constexpr double probe = 1e-8;

// The searches turn an aim, a unit direction in world axes, about two axes
// across it, so that no aim is singular: straight up and down are aims like
// any other (azimuth and elevation are taken only of the answer).
struct Across {
    Vec3 u, w;
};

Across acrossOf(Vec3 d)
{
    const Vec3 helper = std::fabs(d.x2) < 0.9 ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    const Vec3 c = cross(helper, d);
    const Vec3 u = (1 / norm(c)) * c;
    return {u, cross(d, u)};
}

// The aim `d` turned by a about u and b about w (to first order), unit.
Vec3 turned(Vec3 d, const Across& across, double a, double b)
{
    const Vec3 v = d + a * across.u + b * across.w;
    return (1 / norm(v)) * v;
}

// The round's state at time t, fired from the origin along `d`.
FlightState stateAt(const Gun& gun, Vec3 d, double t)
{
    Ballistics b = ballisticsOf(gun);
    b.step = scanStep;
    FlightState s{0.0, {0, 0, 0}, gun.muzzleSpeed * d};
    while (s.time < t)
        s = rk4Step(b, s, std::min(b.step, t - s.time));
    return s;
}

ClosestApproach fireAlong(const Gun& gun, Vec3 d, const Target& target)
{
    return closestApproach(ballisticsOf(gun), gun.muzzleSpeed * d, target, maxFlightSeconds);
}

// The aim whose round at time t comes nearest the target's position then,
// by Gauss-Newton from `d`, and the round's miss and velocity there.
struct NearestAtTime {
    Vec3 aim;
    Vec3 miss, velocity, targetVelocity;
};

NearestAtTime nearestAtTime(const Gun& gun, const Target& target, double t, Vec3 d)
{
    // The target where it is then, followed at the scan's step.
    const TargetState there = targetAt(target, t, scanStep);
    const Vec3 goal = there.position;
    FlightState s = stateAt(gun, d, t);
    for (int iteration = 0; iteration < 8; ++iteration) {
        const Vec3 miss = s.position - goal;
        const Across across = acrossOf(d);
        const Vec3 dA = (1 / probe) * (stateAt(gun, turned(d, across, probe, 0), t).position - s.position);
        const Vec3 dB = (1 / probe) * (stateAt(gun, turned(d, across, 0, probe), t).position - s.position);
        double a = 0, b = 0;
        if (!gaussNewtonStep(dA, dB, miss, a, b))
            break;
        const Vec3 next = turned(d, across, a, b);
        const FlightState tried = stateAt(gun, next, t);
        if (!(norm(tried.position - goal) < norm(miss)))
            break;
        d = next;
        s = tried;
        // A turn this small moves the round by well under a millimetre.
        if (std::fabs(a) + std::fabs(b) < 2e-8)
            break;
    }
    return {d, s.position - goal, s.velocity, there.velocity};
}

// Where the round stands against the target along its own path at t:
// negative short of it, positive past it.
double pastTarget(const NearestAtTime& n)
{
    return dot(n.miss, n.velocity) / norm(n.velocity);
}

struct Solved {
    Vec3 aim;
    ClosestApproach approach;
};

// The aim from `d` whose shot passes the target within `tolerance`, by
// damped Gauss-Newton on the miss at closest approach.
std::optional<Solved> solvedFrom(const Gun& gun, const Target& target, Vec3 d, double tolerance)
{
    ClosestApproach approach = fireAlong(gun, d, target);
    for (int iteration = 0; iteration < 50; ++iteration) {
        if (approach.distance < tolerance && !approach.reachedEnd)
            return Solved{d, approach};
        const Across across = acrossOf(d);
        const ClosestApproach byA = fireAlong(gun, turned(d, across, probe, 0), target);
        const ClosestApproach byB = fireAlong(gun, turned(d, across, 0, probe), target);
        const Vec3 dA = (1 / probe) * (byA.miss - approach.miss);
        const Vec3 dB = (1 / probe) * (byB.miss - approach.miss);
        double a = 0, b = 0;
        if (!gaussNewtonStep(dA, dB, approach.miss, a, b))
            return std::nullopt;
        // Damped: halve the step until the miss shrinks.
        bool improved = false;
        for (double scale = 1; scale > 1e-4; scale /= 2) {
            const Vec3 next = turned(d, across, scale * a, scale * b);
            const ClosestApproach tried = fireAlong(gun, next, target);
            if (tried.distance < approach.distance) {
                d = next;
                approach = tried;
                improved = true;
                break;
            }
        }
        if (!improved)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

BodyFrame bodyFrameFromQuaternion(double x, double y, double z, double w)
{
    // Columns of the rotation matrix of q: the images of the unit vectors.
    return BodyFrame{{
        Vec3{w * w + x * x - y * y - z * z, 2 * (x * y + w * z), 2 * (x * z - w * y)},
        Vec3{2 * (x * y - w * z), w * w - x * x + y * y - z * z, 2 * (y * z + w * x)},
        Vec3{2 * (x * z + w * y), 2 * (y * z - w * x), w * w - x * x - y * y + z * z},
    }};
}

Vec3 aimDirection(const AimAngles& aim, const BodyFrame& frame)
{
    const double az = aim.azimuth / degrees, el = aim.elevation / degrees;
    // Body components: elevation is positive downward, against body axis 2.
    const double b1 = std::cos(el) * std::cos(az), b2 = -std::sin(el), b3 = std::cos(el) * std::sin(az);
    return b1 * frame.axes[0] + b2 * frame.axes[1] + b3 * frame.axes[2];
}

AimAngles aimOf(Vec3 direction, const BodyFrame& frame)
{
    const double a = dot(frame.axes[0], direction), b = dot(frame.axes[1], direction),
                 c = dot(frame.axes[2], direction);
    return {std::atan2(c, a) * degrees, -std::atan2(b, std::sqrt(a * a + c * c)) * degrees};
}

double angleBetween(const AimAngles& a, const AimAngles& b)
{
    const Vec3 u = aimDirection(a), v = aimDirection(b);
    // atan2 of the cross and dot products keeps small angles exact.
    return std::atan2(norm(cross(u, v)), dot(u, v));
}

ClosestApproach fire(const Gun& gun, const AimAngles& aim, const Target& target, const BodyFrame& frame)
{
    const Vec3 muzzleVelocity = gun.muzzleSpeed * aimDirection(aim, frame);
    return closestApproach(ballisticsOf(gun), muzzleVelocity, target, maxFlightSeconds);
}

std::optional<TrueSolution> trueFiringSolution(const Gun& gun, const Target& target, const AimAngles& start,
                                                 const BodyFrame& frame, double tolerance)
{
    const std::optional<Solved> solved = solvedFrom(gun, target, aimDirection(start, frame), tolerance);
    if (!solved)
        return std::nullopt;
    return TrueSolution{aimOf(solved->aim, frame), solved->approach};
}

std::optional<TrueSolution> earliestTrueSolution(const Gun& gun, const Target& target, const BodyFrame& frame,
                                                   double tolerance)
{
    // From 50 ms, Newton's steps on how far the round gets past the target
    // (its rate: the closing speed along the path), at most doubling the
    // time. That distance is concave in time: once it falls again short of
    // the target, the crossing of its tangent lines at the last time it
    // rose and the first it fell bounds its top, and a top short of the
    // target means none is met.
    Vec3 aim = (1 / norm(target.position)) * target.position;
    double t = 0.05, previousTime = 0;
    NearestAtTime previous{aim, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    struct Tangent {
        double time, past, rate;
    } rising{0, -INFINITY, 0}, falling{INFINITY, 0, 0};
    while (t <= maxFlightSeconds) {
        const NearestAtTime now = nearestAtTime(gun, target, t, aim);
        const double past = pastTarget(now);
        aim = now.aim;
        if (past >= 0) {
            // Bisect the step: the first time at which the round gets past.
            double lo = previousTime, hi = t;
            Vec3 loAim = previousTime > 0 ? previous.aim : now.aim;
            for (int i = 0; i < 30 && hi - lo > 1e-4; ++i) {
                const double mid = 0.5 * (lo + hi);
                const NearestAtTime m = nearestAtTime(gun, target, mid, loAim);
                if (pastTarget(m) < 0) {
                    lo = mid;
                    loAim = m.aim;
                } else {
                    hi = mid;
                }
            }
            const std::optional<Solved> solved = solvedFrom(gun, target, loAim, tolerance);
            if (!solved)
                return std::nullopt;
            return TrueSolution{aimOf(solved->aim, frame), solved->approach};
        }
        previous = now;
        previousTime = t;
        const Vec3 along = (1 / norm(now.velocity)) * now.velocity;
        const double rate = dot(now.velocity - now.targetVelocity, along);
        double next = t + std::max(0.02, 0.05 * t);
        if (rate > 0) {
            rising = {t, past, rate};
            next = t + std::clamp(-past / rate, 0.02, t);
        } else {
            falling = {t, past, rate};
            if (!(rising.past > -INFINITY))
                return std::nullopt; // falling behind from the start
        }
        if (falling.time < INFINITY) {
            const double crossing = (falling.past - rising.past + rising.rate * rising.time - falling.rate * falling.time) /
                                    (rising.rate - falling.rate);
            if (rising.past + rising.rate * (crossing - rising.time) < -tolerance || falling.time - rising.time < 1e-4)
                return std::nullopt;
            next = rate > 0 ? std::min(next, crossing) : crossing;
        }
        t = next;
    }
    return std::nullopt;
}
