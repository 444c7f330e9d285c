// The target's steady manoeuvre: the path that has velocity u and
// acceleration a now, whose speed changes at the constant rate a.u/|u| and
// whose velocity turns at the constant rate |a across u| / |u| in the plane
// of u and a, toward a. A steady turn in any plane and a straight
// acceleration are followed exactly; a speed that would fall below 0 stays
// 0 (the target stops). Where u = 0 the path is a t^2 / 2.
#pragma once

#include "aiming/vectors.h"

struct Manoeuvre {
    bool straight;         // a = 0: the path is u t
    Vector3 velocity;      // u, m/s
    Vector3 along, toward; // unit velocity now, and the unit turn direction (0 for none)
    double speed;          // |u|, m/s
    double speedRate;      // a.u/|u|, m/s^2
    double turnRate;       // rad/s
    double stops;          // time the speed falls to 0, s (infinite where it never does)
    Vector3 fromRest;      // a, where u = 0
};

Manoeuvre manoeuvreOf(Vector3 velocity, Vector3 acceleration);

// The displacement after `time` seconds, and the velocity then: both from
// one sine and cosine of the turn.
struct PathPoint {
    Vector3 displacement, velocity;
};
PathPoint pathAt(const Manoeuvre& m, double time);

// The speed after `time` seconds, m/s: |pathAt(m, time).velocity|, without
// the turn.
double speedAt(const Manoeuvre& m, double time);

// The same manoeuvre from `time` on: the one whose velocity and
// acceleration now are the path's then (a target stopped by then is at
// rest).
Manoeuvre carriedOn(const Manoeuvre& m, double time);

// At most how far apart the displacements of two manoeuvres can be at any
// time up to `time`, m; infinite where either starts at rest. Their
// velocities differ by at most |ds| + |ds/dt| t in speed and, in
// direction, by the turn rates' difference times t, the velocities' unit
// directions' difference, and the turn directions' difference times the
// sine of b's turn (at most min(1, w t)), all at b's largest speed up to
// `time`: integrated, the bound.
double driftBound(const Manoeuvre& a, const Manoeuvre& b, double time);
