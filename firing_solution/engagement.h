// What solve is asked: a target in its steady manoeuvre, a moving shooter,
// a gun, the wind; and the one test of whether that describes a shot.
//
// The round flies through the air: dv/dt = -k |v - W| (v - W) - g e2, or
// a named round's law with its drag by height and Mach number (round.h). In
// axes that move with the air the flight is the still air's, launched at
// the shooter's velocity through the air, and the target moves at its own
// less the wind's; so the search works in those axes throughout.
#pragma once

#include "aiming/constants.h"
#include "aiming/vectors.h"
#include "manoeuvre.h"
#include "round.h"
#include "rules.h"

struct Engagement {
    Vector3 target;             // relative to the shooter at firing, world axes, m
    Vector3 targetVelocity;     // over the ground, world axes, m/s
    Vector3 targetAcceleration; // world axes, m/s^2
    Vector3 shooterVelocity;    // over the ground, world axes, m/s; the round leaves at this plus muzzleSpeed along the barrel
    DragLaw drag;               // the constant k's, or a named round's
    double muzzleSpeed;         // v0, m/s
    Vector3 wind;               // the air's velocity, world axes, m/s
    Manoeuvre path;             // the target's, from targetVelocity and targetAcceleration
};

Engagement engagementOf(Vector3 target, Vector3 targetVelocity, Vector3 targetAcceleration, Vector3 shooterVelocity,
                        double dragCoefficient, double muzzleSpeed, Vector3 wind);
// The same for a named round in `air`.
Engagement engagementOf(Vector3 target, Vector3 targetVelocity, Vector3 targetAcceleration, Vector3 shooterVelocity,
                        const Round& round, Air air, double muzzleSpeed, Vector3 wind);

// Finite values, a drag coefficient of 0 or more (a named round's at the
// muzzle), a muzzle speed above 0,
// speeds below fastestSpeed, an acceleration below fastestAcceleration and
// a target away from the muzzle: an engagement that describes a shot,
// aimed with a finite offset.
bool describesShot(const Engagement& e, Vector3 offset);

// Where the target is at `time` over the ground, from the shooter at firing.
inline Vector3 targetOverGroundAt(const Engagement& e, double time)
{
    return e.target + pathAt(e.path, time).displacement;
}

// In the air's axes, which start at the shooter at firing: where the
// target is at `time`, its velocity then, and the shooter's velocity.
struct TargetPoint {
    Vector3 position, velocity;
};

inline TargetPoint targetPointAt(const Engagement& e, double time)
{
    const PathPoint p = pathAt(e.path, time);
    return {e.target + p.displacement - time * e.wind, p.velocity - e.wind};
}

inline Vector3 targetAt(const Engagement& e, double time)
{
    return targetPointAt(e, time).position;
}

inline Vector3 targetVelocityAt(const Engagement& e, double time)
{
    return targetPointAt(e, time).velocity;
}

inline Vector3 shooterVelocityInAir(const Engagement& e)
{
    return e.shooterVelocity - e.wind;
}

// The target's largest speed through the air up to maxFlightTime.
double fastestTargetSpeed(const Engagement& e);

// The largest acceleration of the target's manoeuvre up to maxFlightTime,
// m/s^2: 0 where it flies straight.
double largestTargetAcceleration(const Engagement& e);
