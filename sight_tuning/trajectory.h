// The reference projectile: a point mass under quadratic drag and gravity,
//   dv/dt = -k |v| v - g e2,
// integrated with classical Runge-Kutta (RK4) at a fixed step.
#pragma once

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

struct Ballistics {
    double dragCoefficient;             // k, 1/m
    double gravity = standardGravity;   // m/s^2
    double step = referenceStepSeconds; // s
};

// One RK4 step of `dt` from `state`.
FlightState rk4Step(const Ballistics& ballistics, const FlightState& state, double dt);

// The flight from the origin with `muzzleVelocity`, up to `duration`, every
// step kept (the first state is t = 0; the last is at `duration`).
std::vector<FlightState> fly(const Ballistics& ballistics, Vec3 muzzleVelocity, double duration);

// Position at `time` within the step from `a` to `b`, by cubic Hermite
// interpolation of positions and velocities (as accurate as the step).
Vec3 positionBetween(const FlightState& a, const FlightState& b, double time);

// A target moving in a straight line at constant velocity.
struct Target {
    Vec3 position; // at t = 0, m
    Vec3 velocity; // m/s
};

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
