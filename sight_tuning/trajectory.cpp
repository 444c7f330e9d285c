/*
 * Integrates a projectile and a target side by side and finds where they first come nearest.
 * rk4Step advances the projectile, with drag from a constant k or from a named round, and both fly
 * and closestApproach repeat it. A target without acceleration is computed in closed form, while a
 * manoeuvring one is stepped by RK4 in targetAt and TargetFollower. closestApproach watches the
 * closing rate from step to step and, where it stops being negative, bisects on cubic Hermite
 * curves through the step's ends.
 */
#include "trajectory.h"

#include "standard_atmosphere.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double referencePi = 3.14159265358979323846;

Vec3 acceleration(const Ballistics& b, Vec3 position, Vec3 velocity)
{
    const Vec3 air = velocity - b.wind;
    const double speed = norm(air);
    // A named round's k depends on height and air speed, so it is worked out afresh at each RK4
    // stage.
    const double k = b.round ? roundDragCoefficient(*b.round, position.x2, speed) : b.dragCoefficient;
    const Vec3 drag = (-k * speed) * air;
    return drag - Vec3{0.0, b.gravity, 0.0};
}

// The manoeuvre as a differential equation: dv/dt = rate v/|v| + w x v,
// with the speed's rate and the turn's angular velocity w fixed at t = 0.
struct Manoeuvre {
    bool fromRest;
    Vec3 acceleration; // from rest
    double speedRate;  // m/s^2
    Vec3 turn;         // rad/s
    double stops;      // when the speed, changing at speedRate, reaches 0, s
};

Manoeuvre manoeuvreOf(const Target& t)
{
    const double speed = norm(t.velocity);
    if (!(speed > 0))
        return {true, t.acceleration, 0, {0, 0, 0}, INFINITY};
    // The part of the acceleration along the velocity changes the speed, the part across it turns
    // it. With velocity (100, 0, 0) and acceleration (-20, 0, 10), speedRate is -20, the turn is
    // 0.1 rad/s and the target stops after 5 s.
    const double speedRate = dot(t.acceleration, t.velocity) / speed;
    // |u x a| / |u|^2 along u x a: the rate |a across u| / |u|; from the
    // unit velocity, so that a speed whose square underflows (a subnormal)
    // gives no infinity times 0.
    const Vec3 along = (1.0 / speed) * t.velocity;
    return {false, t.acceleration, speedRate, (1.0 / speed) * cross(along, t.acceleration),
            speedRate < 0 ? speed / -speedRate : INFINITY};
}

Vec3 manoeuvreRate(const Manoeuvre& m, Vec3 velocity)
{
    if (m.fromRest)
        return m.acceleration;
    const double speed = norm(velocity);
    if (!(speed > 0))
        return {0, 0, 0};
    return (m.speedRate / speed) * velocity + cross(m.turn, velocity);
}

TargetState rk4TargetStep(const Manoeuvre& m, const TargetState& s, double dt)
{
    const Vec3 k1v = manoeuvreRate(m, s.velocity), k1x = s.velocity;
    const Vec3 v2 = s.velocity + (dt / 2) * k1v;
    const Vec3 k2v = manoeuvreRate(m, v2);
    const Vec3 v3 = s.velocity + (dt / 2) * k2v;
    const Vec3 k3v = manoeuvreRate(m, v3);
    const Vec3 v4 = s.velocity + dt * k3v;
    const Vec3 k4v = manoeuvreRate(m, v4);
    // The stage velocities v2, v3 and v4 are themselves the position's slopes, so they need no
    // separate k values.
    return {s.position + (dt / 6) * (k1x + 2.0 * v2 + 2.0 * v3 + v4),
            s.velocity + (dt / 6) * (k1v + 2.0 * k2v + 2.0 * k3v + k4v)};
}

// The step from `time` to time + dt. A slowing target stops when its speed
// reaches 0, and stays.
TargetState targetStep(const Manoeuvre& m, const TargetState& s, double time, double dt)
{
    if (!(time < m.stops))
        return {s.position, {0, 0, 0}};
    if (time + dt < m.stops)
        return rk4TargetStep(m, s, dt);
    // The stop falls inside this step, so only the part before it is integrated: with stops = 5
    // and a step from 4.9995 to 5.0005, 0.0005 s. Running on would carry the velocity through 0,
    // where its direction is undefined.
    return {rk4TargetStep(m, s, m.stops - time).position, {0, 0, 0}};
}

bool straight(const Target& t)
{
    return t.acceleration.x1 == 0 && t.acceleration.x2 == 0 && t.acceleration.x3 == 0;
}

// The target followed step by step beside the projectile.
struct TargetFollower {
    const Target& target;
    Manoeuvre manoeuvre;
    TargetState state; // at `time`
    double time;

    TargetState at(double t) const
    {
        // A straight target can be asked for any t; a manoeuvring one returns the stored state
        // whatever t is, so stepTo(t) has to come first.
        return straight(target) ? TargetState{target.position + t * target.velocity, target.velocity} : state;
    }
    void stepTo(double t)
    {
        if (!straight(target))
            state = targetStep(manoeuvre, state, time, t - time);
        time = t;
    }
};

// Projectile relative to the target, and its rate: the closest approach is
// where their dot product turns from negative to positive.
double closingRate(const FlightState& s, const TargetState& target)
{
    // This is half the rate of change of the squared distance: negative while the two are closing.
    return dot(s.position - target.position, s.velocity - target.velocity);
}

Vec3 velocityBetween(const FlightState& a, const FlightState& b, double time)
{
    const double h = b.time - a.time;
    // s runs from 0 to 1 over the step, so h must not be 0. The position weights are divided by h
    // to turn a slope per s into one per second.
    const double s = (time - a.time) / h;
    // Derivative of the cubic Hermite position.
    const double d00 = (6 * s * s - 6 * s) / h, d10 = 3 * s * s - 4 * s + 1;
    const double d01 = (-6 * s * s + 6 * s) / h, d11 = 3 * s * s - 2 * s;
    return d00 * a.position + d10 * a.velocity + d01 * b.position + d11 * b.velocity;
}

// The target's state within a step, by cubic Hermite interpolation.
TargetState targetBetween(const TargetState& a, const TargetState& b, double t0, double t1, double time)
{
    const FlightState fa{t0, a.position, a.velocity}, fb{t1, b.position, b.velocity};
    return {positionBetween(fa, fb, time), velocityBetween(fa, fb, time)};
}

} // namespace

TargetState targetAt(const Target& target, double time, double step)
{
    if (straight(target))
        return {target.position + time * target.velocity, target.velocity};
    const Manoeuvre m = manoeuvreOf(target);
    TargetState s{target.position, target.velocity};
    for (double t = 0; t < time;) {
        const double dt = std::min(step, time - t);
        s = targetStep(m, s, t, dt);
        // The last step is set to `time` itself, so rounding in the sum cannot leave a sliver for
        // another pass. A time of 0 skips the loop and returns the starting state.
        t = time - t <= step ? time : t + dt;
    }
    return s;
}

double roundDragCoefficient(const NamedRound& r, double height, double airSpeed)
{
    const AirState air = standardAtmosphere(r.altitude + height, r.temperatureOffset);
    const double cd = r.formFactor * dragCoefficientAt(r.drag, airSpeed / air.soundSpeed);
    // The 8 joins the 1/2 of the drag law with the 1/4 of the circle's area. Density 1.225, cd
    // 0.3, calibre 0.03 and mass 0.4 give k of about 0.000325 per metre.
    return air.density * cd * referencePi * r.calibre * r.calibre / (8.0 * r.mass);
}

FlightState rk4Step(const Ballistics& b, const FlightState& s, double dt)
{
    const Vec3 k1v = acceleration(b, s.position, s.velocity);
    const Vec3 k1x = s.velocity;
    const Vec3 v2 = s.velocity + (dt / 2) * k1v;
    const Vec3 k2v = acceleration(b, s.position + (dt / 2) * k1x, v2);
    const Vec3 k2x = v2;
    const Vec3 v3 = s.velocity + (dt / 2) * k2v;
    const Vec3 k3v = acceleration(b, s.position + (dt / 2) * k2x, v3);
    const Vec3 k3x = v3;
    const Vec3 v4 = s.velocity + dt * k3v;
    const Vec3 k4v = acceleration(b, s.position + dt * k3x, v4);
    const Vec3 k4x = v4;
    return {s.time + dt, s.position + (dt / 6) * (k1x + 2.0 * k2x + 2.0 * k3x + k4x),
            s.velocity + (dt / 6) * (k1v + 2.0 * k2v + 2.0 * k3v + k4v)};
}

std::vector<FlightState> fly(const Ballistics& b, Vec3 muzzleVelocity, double duration)
{
    std::vector<FlightState> states{{0.0, {0, 0, 0}, muzzleVelocity}};
    // The small allowance keeps a quotient such as 3.0000000000000004 at 3 steps instead of adding
    // a nearly empty fourth; 2.5 still rounds up to 3, the last one shortened.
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
    // Velocities are scaled by h because the curve runs over s. Halfway, the weights are 0.5 for
    // each position and 0.125 h and -0.125 h for the velocities.
    const double h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s;
    const double h01 = -2 * s * s * s + 3 * s * s, h11 = s * s * s - s * s;
    return h00 * a.position + (h10 * h) * a.velocity + h01 * b.position + (h11 * h) * b.velocity;
}

ClosestApproach closestApproach(const Ballistics& b, Vec3 muzzleVelocity, const Target& target, double maxFlightTime)
{
    FlightState previous{0.0, {0, 0, 0}, muzzleVelocity};
    TargetFollower follower{target, manoeuvreOf(target), {target.position, target.velocity}, 0.0};
    TargetState previousTarget = follower.at(0.0);
    double previousRate = closingRate(previous, previousTarget);
    // A rate of exactly 0 also ends here, as with a target at the muzzle, so the loop below starts
    // with a negative rate.
    if (previousRate >= 0) {
        // Fired away from the target: nearest at the muzzle.
        const Vec3 miss = Vec3{0, 0, 0} - target.position;
        return {0.0, miss, norm(miss), false};
    }
    while (previous.time < maxFlightTime) {
        const FlightState next = rk4Step(b, previous, std::min(b.step, maxFlightTime - previous.time));
        // The target must reach the projectile's new time before the two are compared.
        follower.stepTo(next.time);
        const TargetState nextTarget = follower.at(next.time);
        const double rate = closingRate(next, nextTarget);
        if (previousRate < 0 && rate >= 0) {
            // Bisect the closing rate on the interpolated step.
            const auto targetThen = [&](double t) {
                // The follower already stands at the end of the step, so a manoeuvring target's
                // earlier states are interpolated.
                return straight(target) ? follower.at(t)
                                        : targetBetween(previousTarget, nextTarget, previous.time, next.time, t);
            };
            double lo = previous.time, hi = next.time;
            // Sixty halvings shrink a 1 ms bracket to about 1e-21 s, finer than a double can
            // resolve at ordinary flight times.
            for (int i = 0; i < 60; ++i) {
                const double mid = 0.5 * (lo + hi);
                const TargetState there = targetThen(mid);
                const Vec3 relative = positionBetween(previous, next, mid) - there.position;
                if (dot(relative, velocityBetween(previous, next, mid) - there.velocity) < 0)
                    lo = mid;
                else
                    hi = mid;
            }
            const double t = 0.5 * (lo + hi);
            const Vec3 miss = positionBetween(previous, next, t) - targetThen(t).position;
            return {t, miss, norm(miss), false};
        }
        previous = next;
        previousTarget = nextTarget;
        previousRate = rate;
    }
    // No turn was found before maxFlightTime, so the last states stand in for the closest
    // approach, and a rate still negative sets reachedEnd.
    const Vec3 miss = previous.position - previousTarget.position;
    return {previous.time, miss, norm(miss), previousRate < 0};
}
