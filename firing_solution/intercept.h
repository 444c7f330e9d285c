// The earliest intercept of a target in its manoeuvre by a round fired from
// a moving shooter, as the searches give it: the barrel direction and the
// flight time, and where the next search at the target may start.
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

    // No intercept, and nowhere to start from.
    static Intercept none() { return {false, {0, 0, 0}, 0, 0, {}}; }
};
