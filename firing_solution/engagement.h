// What solve is asked: a target moving at constant velocity, a moving
// shooter, a gun; and the one test of whether that describes a shot.
#pragma once

#include "aiming/vectors.h"

constexpr double gravity = 9.81; // m/s^2, along -e2
// Longest flight searched, s.
constexpr double maxFlightTime = 30.0;
// A speed of this much or more describes no gun, aircraft or target, m/s.
constexpr double fastestSpeed = 1e5;

struct Engagement {
    Vector3 target;          // relative to the shooter at firing, world axes, m
    Vector3 targetVelocity;  // world axes, m/s
    Vector3 shooterVelocity; // world axes, m/s; the round leaves at this plus muzzleSpeed along the barrel
    double dragCoefficient;  // k, 1/m
    double muzzleSpeed;      // v0, m/s
};

// Finite values, a drag coefficient of 0 or more, a muzzle speed above 0,
// speeds below fastestSpeed and a target away from the muzzle: an
// engagement that describes a shot, aimed with a finite offset.
bool describesShot(const Engagement& e, Vector3 offset);

// Where the target is at `time`.
inline Vector3 targetAt(const Engagement& e, double time)
{
    return e.target + time * e.targetVelocity;
}
