// For one flight time T, the launch velocity V that puts the round on the
// target at T. The round stays in the vertical plane of its launch, so V
// lies in the vertical plane through the target's position at T, and
// Newton's method on its two components there, with the flight's
// sensitivities, finds it. The muzzle speed that V asks of the moving
// shooter, |V - w|, and its rate as T grows tell where the intercepts are:
// there it equals v0.
#pragma once

#include "engagement.h"
#include "plane_flight.h"

#include <cmath>

// A change of launch within its vertical plane: along its horizontal
// direction and up, m/s.
struct PlaneChange {
    double along, up;
};

// How the round's point in the launch's vertical plane moves per unit of
// launch speed along the plane's horizontal (byVx) and up (byVy): a 2x2
// system for the position, with the velocity's rates beside it.
struct PlaneSensitivity {
    PlanePoint byVx, byVy; // d(x, y, vx, vy)/d(launch along horizontal), and up

    double determinant() const { return byVx.x * byVy.y - byVy.x * byVx.y; }
    // No change of launch in the plane moves the round every way.
    bool singular() const { return !(std::fabs(determinant()) > 0); }
    // The change of launch that moves the round's position by (x, y).
    PlaneChange solve(double x, double y) const
    {
        const double det = determinant();
        return {(byVy.y * x - byVy.x * y) / det, (byVx.x * y - byVx.y * x) / det};
    }
};

// How the round's position moves as the launch changes, from one flight
// to `time`: within the launch's vertical plane (its horizontal direction
// and up) by the in-plane sensitivity, across the plane by the gain of a
// turn; with their rates, which carry them to a nearby time.
struct LaunchSensitivity {
    Vector3 horizontal;        // unit, world axes
    double time;               // of the flight, s
    PlaneSensitivity inPlane;
    double acrossByAcross;     // sideways displacement per sideways launch speed, s
    double acrossRate;         // its rate as the time grows
};

// The sensitivities of a flight near `launch` to `time`: theirs carried
// from their own time to first order, in the vertical plane of `launch` (a
// flight's sensitivities in its plane do not change as the plane turns
// about the vertical).
LaunchSensitivity sensitivityAt(const LaunchSensitivity& s, Vector3 launch, double time);

// The round's move at the sensitivities' time for a small change of
// launch, world axes, m.
Vector3 moved(const LaunchSensitivity& s, Vector3 launchChange);

// The largest change of launch (m/s) a move of the round at the flight's
// time by 1 m asks, through the sensitivities: the inverse of their
// smallest singular value.
double launchPerMove(const LaunchSensitivity& s);

struct RequiredLaunch {
    double time;        // T, s
    Vector3 launch;     // V, world axes, m/s: the flown launch corrected to first order
    Vector3 launchRate; // dV/dT
    double speed;       // |V - w|, m/s
    double speedRate;   // d|V - w|/dT
    double miss;        // how far the last flight kept passed from the target at T, m
    bool known;         // false where no flight could be flown or solved for
    bool settled;       // the last correction was small: speed is good to about its square
    LaunchSensitivity sensitivity; // of the last flight

    // None known: no flight of `launch` to `time` could be flown or solved.
    static RequiredLaunch unknown(double time, Vector3 launch)
    {
        return {.time = time,
                .launch = launch,
                .launchRate = {0, 0, 0},
                .speed = 0,
                .speedRate = 0,
                .miss = INFINITY,
                .known = false,
                .settled = false,
                .sensitivity = {}};
    }
};

// From the flight of `launch` (world axes) to `time`, flown again from the
// corrected launch while the correction is large, `flights` times at most,
// at fine or coarse steps (plane_flight.h). A flight that passes farther
// off than the one before is not kept: half the correction is flown
// instead.
RequiredLaunch requiredLaunch(const Engagement& e, double time, Vector3 launch, int flights, Steps steps = Steps::fine);

// A shot at `launch` flown without sensitivities to `time`: where it passes
// the target then (round less target, m), the round's velocity then and
// the target's (m/s), all in the air's axes; `flown` is false where it
// cannot be flown.
struct Shot {
    Vector3 miss, velocity, targetVelocity;
    bool flown;
};
Shot shotAt(const Engagement& e, double time, Vector3 launch);

// The required launch, as requiredLaunch's, from a shot of `launch`
// through `sensitivity`, another flight's, carried to it: the chord
// method, good where that flight was near in time and launch. The result
// keeps `sensitivity` as it was given.
RequiredLaunch chordLaunch(const Engagement& e, double time, Vector3 launch, const Shot& shot,
                           const LaunchSensitivity& sensitivity);

// A first launch for `time`: flat fire under drag alone along the line to
// the target's position then, lifted by the drop.
Vector3 flatFireLaunch(const Engagement& e, double time);
