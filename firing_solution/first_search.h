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

#include <array>

// What a search saw of the excess before its answer (or before the time it
// was asked up to), for aim to watch as the engagement changes: the lowest
// point of a dip it passed over above 0 (a local minimum, not an end),
// where an earlier intercept would open first as the excess changes
// smoothly; and its last samples above 0 (up to 16), which a change of
// the target's path would have to bring down to 0 for one to open
// elsewhere (aim keeps the lowest of them to watch).
struct Dip {
    bool seen;
    double time, excess, curvature; // s, m/s, m/s^3
    Vector3 launch;                 // predicted for `time`, m/s
};
struct Seen {
    double time, excess; // s, m/s
    Vector3 target;      // from the shooter then, over the ground, m
};
// What a search that found none saw, where its samples ran from the first
// to the last with none of the gaps the reach bound bridges: each sample's
// flight time, its margin (the lowest of its excess and of the lows
// between it and its neighbours), the launch's change per metre of the
// target's move there (launchPerMove), and where the target was then;
// before the first, the bound held the target beyond reach, and after the
// last, up to maxFlightTime, the bound did (or the last was at it). While
// the target's path and the shooter's velocity move the excess by less
// than half each margin, aim's next frames have none as well.
struct Margin {
    double time, margin, perMove; // s, m/s, (m/s)/m
    Vector3 target;               // from the shooter then, over the ground, m
};
struct NoneProof {
    bool kept;
    int count;
    double firstRate; // the first sample's excess's rate, m/s^2
    std::array<Margin, 24> seen;
};
struct SearchProof {
    Dip dip;
    int count; // of `seen`, the newest last
    std::array<Seen, 16> seen;
    NoneProof none;
};

// The intercept with the smallest flight time before `before` (at most
// maxFlightTime), of an engagement that describes a shot. Found only where
// the round, fired along `direction`, passes within acceptedMiss of the
// target at `flightTime`. Where `proof` is given, what the search saw is
// written there.
Intercept findIntercept(const Engagement& e, double before = maxFlightTime, SearchProof* proof = nullptr);
