// The earliest intercept of a target in its manoeuvre by a round fired from
// a moving shooter: the barrel direction and the flight time.
#pragma once

#include "engagement.h"

struct Intercept {
    bool found;
    Vector3 direction; // unit barrel direction, world axes
    double flightTime; // s
    double distance;   // from the shooter at firing to the intercept point, m
};

// The intercept with the smallest flight time up to maxFlightTime, of an
// engagement that describes a shot. Found only where the round, fired along
// `direction`, passes within acceptedMiss of the target at `flightTime`.
Intercept findIntercept(const Engagement& e);

// A last answer and how it was changing: its flight time and barrel
// direction, and their rates of change over the time the answers were for.
struct AimHint {
    double flightTime, flightTimeRate; // s, s/s
    Vector3 direction, directionRate;  // unit, 1/s
};

// The intercept that a last answer, given `since` seconds before for the
// same target, has become: from the answer carried on at its rates,
// Newton's steps in flight time, while the target enters the reach there.
// None where they do not hit: the search must then start afresh.
Intercept interceptNear(const Engagement& e, const AimHint& last, double since);

// The largest miss of an answer, m.
constexpr double acceptedMiss = 1e-3;
