// The earliest intercept of a target moving at constant velocity by a round
// fired from a moving shooter: the barrel direction and the flight time.
#pragma once

#include "flight.h"

// Longest flight searched, s.
constexpr double maxFlightTime = 30.0;

struct Engagement {
    Vector3 target;          // relative to the shooter at firing, world axes, m
    Vector3 targetVelocity;  // world axes, m/s
    Vector3 shooterVelocity; // world axes, m/s; the round leaves at this plus muzzleSpeed along the barrel
    double dragCoefficient;  // k, 1/m
    double muzzleSpeed;      // v0, m/s
};

struct Intercept {
    Vector3 direction; // unit barrel direction, world axes
    double flightTime; // s
    double distance;   // from the shooter at firing to the intercept point, m
};

// Finite values, a positive muzzle speed, a drag coefficient of 0 or more
// and a target away from the muzzle: an engagement that describes a shot.
bool describesShot(const Engagement& e);

// The intercept with the smallest flight time up to maxFlightTime; false
// when there is none. The round meets the target within a millimetre.
bool findIntercept(const Engagement& e, Intercept& intercept);
