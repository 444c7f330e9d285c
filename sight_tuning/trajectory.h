// The reference projectile: a point mass under quadratic drag through the
// air, which moves at the wind W, and gravity,
//   dv/dt = -k |v - W| (v - W) - g e2,
// or, for a named round (mass m, calibre d, form factor i, drag table Cd)
// in the standard atmosphere at the shooter's altitude,
//   dv/dt = -rho(h) i Cd(M) pi d^2 / (8 m) |v - W| (v - W) - g e2,
// h the altitude plus the round's height above the shooter, M = |v - W| / a(h),
// integrated with classical Runge-Kutta (RK4) at a fixed step; and the
// reference target, in a straight line or in its steady manoeuvre.
#pragma once

#include "drag_function.h"
#include "vector3.h"

#include <vector>

constexpr double standardGravity = 9.81; // m/s^2, along -e2
// Keeps the position error far below 1 cm over 10 s of flight for the guns
// a sight is tuned for (k v0 up to about 1/s); the tests bound it.
constexpr double referenceStepSeconds = 1e-3;

struct FlightState {
    double time;
    Vec3 position;
    Vec3 velocity;
};

struct NamedRound {
    double mass;            // kg
    double calibre;         // m
    double formFactor;      // i
    DragFunction drag;
    double altitude;        // the shooter's, above sea level, m
    double temperatureOffset; // the day's, from the standard day, K
};

struct Ballistics {
    double dragCoefficient;             // k, 1/m, where `round` is null
    double gravity = standardGravity;   // m/s^2
    double step = referenceStepSeconds; // s
    Vec3 wind{0, 0, 0};                 // the air's velocity, m/s
    const NamedRound* round = nullptr;  // a named round's law instead of k's
};

// The k of a named round at a height above the shooter and a speed through
// the air: the drag's -dv/dt is k |v - W| (v - W) there.
double roundDragCoefficient(const NamedRound& round, double height, double airSpeed);

// One RK4 step of `dt` from `state`.
FlightState rk4Step(const Ballistics& ballistics, const FlightState& state, double dt);

// The flight from the origin with `muzzleVelocity`, up to `duration`, every
// step kept (the first state is t = 0; the last is at `duration`).
std::vector<FlightState> fly(const Ballistics& ballistics, Vec3 muzzleVelocity, double duration);

// Position at `time` within the step from `a` to `b`, by cubic Hermite
// interpolation of positions and velocities (as accurate as the step).
Vec3 positionBetween(const FlightState& a, const FlightState& b, double time);

// A target at constant velocity, or in the steady manoeuvre that has this
// velocity and acceleration at t = 0: its speed changes at the constant
// rate a.u/|u| (and stays 0 once it falls there), and its velocity turns
// at the constant rate |a across u|/|u| about the fixed axis u x a; from
// rest, it moves at the constant acceleration a. The manoeuvre is
// integrated as that differential equation, with the projectile's steps.
struct Target {
    Vec3 position;               // at t = 0, m
    Vec3 velocity;               // at t = 0, m/s
    Vec3 acceleration{0, 0, 0};  // at t = 0, m/s^2
};

// The target's position and velocity after `time`, by RK4 at `step`.
struct TargetState {
    Vec3 position, velocity;
};
TargetState targetAt(const Target& target, double time, double step = referenceStepSeconds);

// Where the projectile comes nearest the target.
struct ClosestApproach {
    double time;      // s after firing
    Vec3 miss;        // projectile minus target at that time, m
    double distance;  // |miss|, m
    bool reachedEnd;  // the distance still shrank at the end of the flight
};

// The first closest approach of the projectile fired from the origin with
// `muzzleVelocity` to `target`, within `maxFlightTime`.
ClosestApproach closestApproach(const Ballistics& ballistics, Vec3 muzzleVelocity, const Target& target,
                                double maxFlightTime);
