#include "flight.h"

#include <algorithm>

namespace {

// Steps per unit of the faster time scale: measured to keep the intercept
// within a millimetre of the one a converged integration gives, over 10 s
// of flight across the guns and speeds the module is made for.
constexpr double stepsPerTimeScale = 20.0;
// Below this speed the gravity time scale is taken at this speed, so that a
// round at rest at its apex still steps on.
constexpr double slowestScaleSpeed = 1.0;

struct Derivative {
    Vector3 velocity, acceleration;
    Vector3 velocityByA, accelerationByA;
    Vector3 velocityByB, accelerationByB;
};

// The drag's derivative along a velocity change dv: -k (|v| dv + (v.dv)/|v| v),
// with kOverSpeed = k/|v|.
Vector3 dragChange(double k, Vector3 v, double speed, double kOverSpeed, Vector3 dv)
{
    return (-k * speed) * dv - (kOverSpeed * dot(v, dv)) * v;
}

Derivative derivative(double k, const RoundState& s)
{
    const Vector3 v = s.velocity;
    const double speed = std::sqrt(dot(v, v));
    const double kOverSpeed = speed > 0 ? k / speed : 0.0;
    const Vector3 drag = (-k * speed) * v;
    return {
        v, {drag.v1, drag.v2 - gravity, drag.v3},
        s.velocityByA, dragChange(k, v, speed, kOverSpeed, s.velocityByA),
        s.velocityByB, dragChange(k, v, speed, kOverSpeed, s.velocityByB),
    };
}

RoundState advanced(const RoundState& s, const Derivative& d, double h)
{
    return {
        s.position + h * d.velocity, s.velocity + h * d.acceleration,
        s.positionByA + h * d.velocityByA, s.velocityByA + h * d.accelerationByA,
        s.positionByB + h * d.velocityByB, s.velocityByB + h * d.accelerationByB,
    };
}

Vector3 weighted(Vector3 a, Vector3 b, Vector3 c, Vector3 d)
{
    return a + 2.0 * b + 2.0 * c + d;
}

} // namespace

RoundState launched(Vector3 launchVelocity, Vector3 launchByA, Vector3 launchByB)
{
    return {{0, 0, 0}, launchVelocity, {0, 0, 0}, launchByA, {0, 0, 0}, launchByB};
}

double stepFor(double k, Vector3 velocity)
{
    const double speed = std::sqrt(dot(velocity, velocity));
    const double rate = k * speed + gravity / std::max(speed, slowestScaleSpeed);
    return 1.0 / (stepsPerTimeScale * rate);
}

RoundState rk4Step(double k, const RoundState& s, double h)
{
    const Derivative d1 = derivative(k, s);
    const Derivative d2 = derivative(k, advanced(s, d1, h / 2));
    const Derivative d3 = derivative(k, advanced(s, d2, h / 2));
    const Derivative d4 = derivative(k, advanced(s, d3, h));
    const Derivative sum{
        weighted(d1.velocity, d2.velocity, d3.velocity, d4.velocity),
        weighted(d1.acceleration, d2.acceleration, d3.acceleration, d4.acceleration),
        weighted(d1.velocityByA, d2.velocityByA, d3.velocityByA, d4.velocityByA),
        weighted(d1.accelerationByA, d2.accelerationByA, d3.accelerationByA, d4.accelerationByA),
        weighted(d1.velocityByB, d2.velocityByB, d3.velocityByB, d4.velocityByB),
        weighted(d1.accelerationByB, d2.accelerationByB, d3.accelerationByB, d4.accelerationByB),
    };
    return advanced(s, sum, h / 6);
}
