#include "trajectory.h"

#include <algorithm>
#include <cmath>

namespace {

Vec3 acceleration(const Ballistics& b, Vec3 velocity)
{
    const Vec3 drag = (-b.dragCoefficient * norm(velocity)) * velocity;
    return drag - Vec3{0.0, b.gravity, 0.0};
}

// Projectile relative to the target, and its rate: the closest approach is
// where their dot product turns from negative to positive.
double closingRate(const FlightState& s, const Target& target)
{
    const Vec3 relative = s.position - (target.position + s.time * target.velocity);
    return dot(relative, s.velocity - target.velocity);
}

Vec3 velocityBetween(const FlightState& a, const FlightState& b, double time)
{
    const double h = b.time - a.time;
    const double s = (time - a.time) / h;
    // Derivative of the cubic Hermite position.
    const double d00 = (6 * s * s - 6 * s) / h, d10 = 3 * s * s - 4 * s + 1;
    const double d01 = (-6 * s * s + 6 * s) / h, d11 = 3 * s * s - 2 * s;
    return d00 * a.position + d10 * a.velocity + d01 * b.position + d11 * b.velocity;
}

} // namespace

FlightState rk4Step(const Ballistics& b, const FlightState& s, double dt)
{
    const Vec3 k1v = acceleration(b, s.velocity);
    const Vec3 k1x = s.velocity;
    const Vec3 v2 = s.velocity + (dt / 2) * k1v;
    const Vec3 k2v = acceleration(b, v2);
    const Vec3 k2x = v2;
    const Vec3 v3 = s.velocity + (dt / 2) * k2v;
    const Vec3 k3v = acceleration(b, v3);
    const Vec3 k3x = v3;
    const Vec3 v4 = s.velocity + dt * k3v;
    const Vec3 k4v = acceleration(b, v4);
    const Vec3 k4x = v4;
    return {s.time + dt, s.position + (dt / 6) * (k1x + 2.0 * k2x + 2.0 * k3x + k4x),
            s.velocity + (dt / 6) * (k1v + 2.0 * k2v + 2.0 * k3v + k4v)};
}

std::vector<FlightState> fly(const Ballistics& b, Vec3 muzzleVelocity, double duration)
{
    std::vector<FlightState> states{{0.0, {0, 0, 0}, muzzleVelocity}};
    const auto steps = static_cast<long>(std::ceil(duration / b.step - 1e-9));
    states.reserve(static_cast<std::size_t>(steps) + 1);
    for (long i = 1; i <= steps; ++i) {
        // The last step lands exactly on `duration`.
        const double dt = std::min(b.step, duration - states.back().time);
        states.push_back(rk4Step(b, states.back(), dt));
    }
    return states;
}

Vec3 positionBetween(const FlightState& a, const FlightState& b, double time)
{
    const double h = b.time - a.time;
    const double s = (time - a.time) / h;
    const double h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s;
    const double h01 = -2 * s * s * s + 3 * s * s, h11 = s * s * s - s * s;
    return h00 * a.position + (h10 * h) * a.velocity + h01 * b.position + (h11 * h) * b.velocity;
}

ClosestApproach closestApproach(const Ballistics& b, Vec3 muzzleVelocity, const Target& target, double maxFlightTime)
{
    FlightState previous{0.0, {0, 0, 0}, muzzleVelocity};
    double previousRate = closingRate(previous, target);
    if (previousRate >= 0) {
        // Fired away from the target: nearest at the muzzle.
        const Vec3 miss = Vec3{0, 0, 0} - target.position;
        return {0.0, miss, norm(miss), false};
    }
    while (previous.time < maxFlightTime) {
        const FlightState next = rk4Step(b, previous, std::min(b.step, maxFlightTime - previous.time));
        const double rate = closingRate(next, target);
        if (previousRate < 0 && rate >= 0) {
            // Bisect the closing rate on the interpolated step.
            double lo = previous.time, hi = next.time;
            for (int i = 0; i < 60; ++i) {
                const double mid = 0.5 * (lo + hi);
                const Vec3 p = positionBetween(previous, next, mid);
                const Vec3 relative = p - (target.position + mid * target.velocity);
                if (dot(relative, velocityBetween(previous, next, mid) - target.velocity) < 0)
                    lo = mid;
                else
                    hi = mid;
            }
            const double t = 0.5 * (lo + hi);
            const Vec3 miss = positionBetween(previous, next, t) - (target.position + t * target.velocity);
            return {t, miss, norm(miss), false};
        }
        previous = next;
        previousRate = rate;
    }
    const Vec3 miss = previous.position - (target.position + previous.time * target.velocity);
    return {previous.time, miss, norm(miss), previousRate < 0};
}
