// The search for the earliest intercept from nothing: for each flight time
// T one launch velocity V(T) puts the round on the target at T
// (required_launch.h); the shooter's gun gives it when |V(T) - w| = v0. So
// the earliest intercept is the first T at which the excess
// e(T) = |V(T) - w| - v0 falls to 0. Before the reach bound's window opens,
// e > 0 is proved in closed form (reach_bound.h); from there the search
// steps on in T, by Newton's steps on e while it falls and by growing steps
// while it rises, and looks between every two samples for a dip below 0
// that the steps could have passed over. A sign change of e is then closed
// in on by Newton's steps inside the bracket, each flight a real shot at
// the muzzle speed, until one passes within acceptedMiss.
#pragma once

#include "intercept.h"

// The intercept with the smallest flight time up to maxFlightTime, of an
// engagement that describes a shot. Found only where the round, fired along
// `direction`, passes within acceptedMiss of the target at `flightTime`.
Intercept findIntercept(const Engagement& e);
