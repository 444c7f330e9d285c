// The earliest intercept of a target in its manoeuvre by a round fired from
// a moving shooter: the barrel direction and the flight time.
#pragma once

#include "engagement.h"
#include "required_launch.h"

// Where a search may start from for a target answered before: a flight
// time and barrel direction near the answer, and the sensitivities of a
// flight near them.
struct AimHint {
    double flightTime; // s
    Vector3 direction; // unit, world axes
    LaunchSensitivity sensitivity;
};

struct Intercept {
    bool found;
    Vector3 direction; // unit barrel direction, world axes
    double flightTime; // s
    double distance;   // from the shooter at firing to the intercept point, m
    // Where the next search at this target may start: the answer, or where
    // its own miss, corrected through the sensitivities, puts it.
    AimHint next;
};

// The intercept with the smallest flight time up to maxFlightTime, of an
// engagement that describes a shot. Found only where the round, fired along
// `direction`, passes within acceptedMiss of the target at `flightTime`.
Intercept findIntercept(const Engagement& e);

// The intercept near a hint. First shots at the muzzle speed from it, each
// corrected through the hint's sensitivities, which change little from
// frame to frame (the chord method: a flight without sensitivities a
// shot); where those do not hit, Newton's steps in flight time with fresh
// sensitivities, while the target enters the reach there. None where
// neither hits: the search must then start afresh.
Intercept interceptNear(const Engagement& e, const AimHint& hint);
