// The earliest intercept of a target moving at constant velocity by a round
// fired from a moving shooter: the barrel direction and the flight time.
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

// The largest miss of an answer, m.
constexpr double acceptedMiss = 1e-3;
