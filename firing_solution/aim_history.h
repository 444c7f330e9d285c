// The last answers of aim for one track, for the next to start from: the
// flight time and barrel direction move smoothly from frame to frame, so
// the curve through the last three, carried to the next frame's time,
// lands within millimetres of the next answer.
#pragma once

#include "first_search.h"
#include "intercept.h"

#include <array>

struct AimPoint {
    double at;         // the time the answer was for, s
    double flightTime; // s
    Vector3 direction; // unit, world axes
};

// A none the bounds proved with room to spare: when (the time it was for,
// s) and the engagement it was proved for; and whether the last none kept
// no search's margins (the bounds', or a search's that kept none), so that
// the next may be proved so.
struct BeyondProof {
    bool kept;
    double at;
    Engagement engagement;
    bool boundsAlone;
};

struct AimHistory {
    int count; // answers kept, newest last; 0: none to start from
    std::array<AimPoint, 3> points;
    LaunchSensitivity sensitivity; // of a flight near the newest
    // The last search that proved the answer the earliest: when (the time
    // its answer was for, s), what it saw, and the shooter's position
    // (world axes, m) and velocity through the air (m/s) it was asked from.
    double checkedAt;
    SearchProof proof;
    Vector3 checkedShooter, checkedShooterVelocity;
    BeyondProof beyond;
};

// Keeps an answer for `time` (where it leads the next search). One that
// followed from the kept ones joins them; one found afresh (another
// intercept, perhaps) starts them anew; no intercept leaves none.
void remember(AimHistory& history, const Intercept& answer, bool followed, double time);

// Where the kept answers lead at `time`: the polynomial through them (a
// parabola through three), its flight time kept within the search's.
AimHint leadAt(const AimHistory& history, double time);
