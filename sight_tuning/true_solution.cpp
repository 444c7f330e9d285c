#include "true_solution.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double degrees = 180.0 / 3.14159265358979323846;

Ballistics ballisticsOf(const Gun& gun)
{
    return Ballistics{gun.dragCoefficient};
}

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

// The round's state at time t, fired from the origin along `aim`.
FlightState stateAt(const Gun& gun, const AimAngles& aim, const BodyFrame& frame, double t)
{
    Ballistics b = ballisticsOf(gun);
    b.step = scanStep;
    FlightState s{0.0, {0, 0, 0}, gun.muzzleSpeed * aimDirection(aim, frame)};
    while (s.time < t)
        s = rk4Step(b, s, std::min(b.step, t - s.time));
    return s;
}

// The aim whose round at time t comes nearest the target's position then,
// by Gauss-Newton from `start`, and the round's miss and velocity there.
struct NearestAtTime {
    AimAngles aim;
    Vec3 miss, velocity, targetVelocity;
};

NearestAtTime nearestAtTime(const Gun& gun, const Target& target, const BodyFrame& frame, double t, AimAngles aim)
{
    constexpr double probe = 1e-6; // degrees
    // The target where it is then, followed at the scan's step.
    const TargetState there = targetAt(target, t, scanStep);
    const Vec3 goal = there.position;
    FlightState s = stateAt(gun, aim, frame, t);
    for (int iteration = 0; iteration < 8; ++iteration) {
        const Vec3 miss = s.position - goal;
        const Vec3 dAz = (1 / probe) * (stateAt(gun, {aim.azimuth + probe, aim.elevation}, frame, t).position - s.position);
        const Vec3 dEl = (1 / probe) * (stateAt(gun, {aim.azimuth, aim.elevation + probe}, frame, t).position - s.position);
        double stepAz = 0, stepEl = 0;
        if (!gaussNewtonStep(dAz, dEl, miss, stepAz, stepEl))
            break;
        const AimAngles next{aim.azimuth + stepAz, std::clamp(aim.elevation + stepEl, -89.9, 89.9)};
        const FlightState tried = stateAt(gun, next, frame, t);
        if (!(norm(tried.position - goal) < norm(miss)))
            break;
        aim = next;
        s = tried;
        // A step this small moves the round by well under a millimetre.
        if (std::fabs(stepAz) + std::fabs(stepEl) < 1e-6)
            break;
    }
    return {aim, s.position - goal, s.velocity, there.velocity};
}

// Where the round stands against the target along its own path at t:
// negative short of it, positive past it.
double pastTarget(const NearestAtTime& n)
{
    return dot(n.miss, n.velocity) / norm(n.velocity);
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
    const Vec3 cross{u.x2 * v.x3 - u.x3 * v.x2, u.x3 * v.x1 - u.x1 * v.x3, u.x1 * v.x2 - u.x2 * v.x1};
    return std::atan2(norm(cross), dot(u, v));
}

ClosestApproach fire(const Gun& gun, const AimAngles& aim, const Target& target, const BodyFrame& frame)
{
    const Vec3 muzzleVelocity = gun.muzzleSpeed * aimDirection(aim, frame);
    return closestApproach(ballisticsOf(gun), muzzleVelocity, target, maxFlightSeconds);
}

std::optional<TrueSolution> trueFiringSolution(const Gun& gun, const Target& target, const AimAngles& start,
                                                 const BodyFrame& frame, double tolerance)
{
    constexpr double probe = 1e-6; // degrees, for the finite-difference Jacobian
    AimAngles aim = start;
    ClosestApproach approach = fire(gun, aim, target, frame);
    for (int iteration = 0; iteration < 50; ++iteration) {
        if (approach.distance < tolerance && !approach.reachedEnd)
            return TrueSolution{aim, approach};
        const ClosestApproach byAz = fire(gun, {aim.azimuth + probe, aim.elevation}, target, frame);
        const ClosestApproach byEl = fire(gun, {aim.azimuth, aim.elevation + probe}, target, frame);
        const Vec3 dAz = (1 / probe) * (byAz.miss - approach.miss);
        const Vec3 dEl = (1 / probe) * (byEl.miss - approach.miss);
        double stepAz = 0, stepEl = 0;
        if (!gaussNewtonStep(dAz, dEl, approach.miss, stepAz, stepEl))
            return std::nullopt;
        // Damped: halve the step until the miss shrinks.
        bool improved = false;
        for (double scale = 1; scale > 1e-4; scale /= 2) {
            AimAngles next{aim.azimuth + scale * stepAz, std::clamp(aim.elevation + scale * stepEl, -89.9, 89.9)};
            const ClosestApproach tried = fire(gun, next, target, frame);
            if (tried.distance < approach.distance) {
                aim = next;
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

std::optional<TrueSolution> earliestTrueSolution(const Gun& gun, const Target& target, const BodyFrame& frame,
                                                   double tolerance)
{
    // From 50 ms, Newton's steps on how far the round gets past the target
    // (its rate: the closing speed along the path), at most doubling the
    // time. That distance is concave in time: once it falls again short of
    // the target, the crossing of its tangent lines at the last time it
    // rose and the first it fell bounds its top, and a top short of the
    // target means none is met.
    AimAngles aim = aimOf(target.position, frame);
    double t = 0.05, previousTime = 0;
    NearestAtTime previous{aim, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    struct Tangent {
        double time, past, rate;
    } rising{0, -INFINITY, 0}, falling{INFINITY, 0, 0};
    while (t <= maxFlightSeconds) {
        const NearestAtTime now = nearestAtTime(gun, target, frame, t, aim);
        const double past = pastTarget(now);
        aim = now.aim;
        if (past >= 0) {
            // Bisect the step: the first time at which the round gets past.
            double lo = previousTime, hi = t;
            AimAngles loAim = previousTime > 0 ? previous.aim : now.aim;
            for (int i = 0; i < 30 && hi - lo > 1e-4; ++i) {
                const double mid = 0.5 * (lo + hi);
                const NearestAtTime m = nearestAtTime(gun, target, frame, mid, loAim);
                if (pastTarget(m) < 0) {
                    lo = mid;
                    loAim = m.aim;
                } else {
                    hi = mid;
                }
            }
            return trueFiringSolution(gun, target, loAim, frame, tolerance);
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
