// The round's flight: a point mass under quadratic drag and gravity,
//   dv/dt = -k |v| v - g e2   (world axis 2 up),
// integrated with classical Runge-Kutta at a step that follows the round's
// speed, together with its sensitivities to two changes of the launch
// velocity (the variational equations), which Newton's method needs.
#pragma once

#include "aiming/body_frame.h"

constexpr double gravity = 9.81; // m/s^2, along -e2

inline Vector3 operator+(Vector3 a, Vector3 b) { return {a.v1 + b.v1, a.v2 + b.v2, a.v3 + b.v3}; }
inline Vector3 operator-(Vector3 a, Vector3 b) { return {a.v1 - b.v1, a.v2 - b.v2, a.v3 - b.v3}; }
inline Vector3 operator*(double s, Vector3 a) { return {s * a.v1, s * a.v2, s * a.v3}; }
inline double dot(Vector3 a, Vector3 b) { return a.v1 * b.v1 + a.v2 * b.v2 + a.v3 * b.v3; }
inline bool finite(Vector3 v)
{
    return std::isfinite(v.v1) && std::isfinite(v.v2) && std::isfinite(v.v3);
}
inline Vector3 cross(Vector3 a, Vector3 b)
{
    return {a.v2 * b.v3 - a.v3 * b.v2, a.v3 * b.v1 - a.v1 * b.v3, a.v1 * b.v2 - a.v2 * b.v1};
}

// Position and velocity, and their derivatives with respect to two launch
// velocity changes A and B.
struct RoundState {
    Vector3 position, velocity;
    Vector3 positionByA, velocityByA;
    Vector3 positionByB, velocityByB;
};

// A round leaving the origin at `launchVelocity`, whose derivatives are
// `launchByA` and `launchByB`.
RoundState launched(Vector3 launchVelocity, Vector3 launchByA, Vector3 launchByB);

// The step that keeps the flight within a millimetre of a converged
// integration: a fixed fraction of the faster of its two time scales,
// 1/(k|v|) (drag) and |v|/g (gravity). Drag coefficient k in 1/m.
double stepFor(double k, Vector3 velocity);

// One classical Runge-Kutta step of `h` seconds.
RoundState rk4Step(double k, const RoundState& s, double h);
