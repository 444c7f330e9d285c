#include "required_launch.h"

#include "plane_flight.h"

#include <algorithm>
#include <cmath>

namespace {

// A flight is flown again while its correction changes the launch by more
// than this fraction of it: the speed then found is good to about its square.
constexpr double settledCorrection = 1e-4;
// The speed found after a correction c of a launch V is off by about
// curvature c^2/|V| (measured: a few times that); it is good enough where
// that is below this fraction of the speed's distance from the muzzle speed.
constexpr double curvature = 4.0;
constexpr double roughSpeed = 0.1;
// Rounds of a named round's flat-fire guess: its drag at the speed the
// guess asks.
constexpr int guessRounds = 3;
// Below this k V T flat fire is taken in its drag-free limit.
constexpr double negligibleFlatFireDrag = 1e-6;

const Vector3 up{0, 1, 0};

// The unit horizontal vector toward `v`, or toward `otherwise` where v is
// vertical, or along world axis 1 where both are.
Vector3 horizontalToward(Vector3 v, Vector3 otherwise)
{
    for (const Vector3 w : {v, otherwise}) {
        const double across = std::sqrt(w.v1 * w.v1 + w.v3 * w.v3);
        if (across > 0)
            return {w.v1 / across, 0, w.v3 / across};
    }
    return {1, 0, 0};
}

} // namespace

LaunchSensitivity sensitivityAt(const LaunchSensitivity& s, Vector3 launch, double time)
{
    const double later = time - s.time;
    const PlanePoint &a = s.inPlane.byVx, &b = s.inPlane.byVy;
    const PlanePoint byVx{a.x + later * a.vx, a.y + later * a.vy, a.vx, a.vy};
    const PlanePoint byVy{b.x + later * b.vx, b.y + later * b.vy, b.vx, b.vy};
    return {.horizontal = horizontalToward(launch, s.horizontal),
            .time = time,
            .inPlane = {byVx, byVy},
            .acrossByAcross = s.acrossByAcross + later * s.acrossRate,
            .acrossRate = s.acrossRate};
}

Vector3 moved(const LaunchSensitivity& s, Vector3 launchChange)
{
    const Vector3 h = s.horizontal, sideways{-h.v3, 0, h.v1};
    const double along = dot(launchChange, h), rising = launchChange.v2;
    const PlanePoint &a = s.inPlane.byVx, &b = s.inPlane.byVy;
    return (a.x * along + b.x * rising) * h + (a.y * along + b.y * rising) * up +
           (s.acrossByAcross * dot(launchChange, sideways)) * sideways;
}

double launchPerMove(const LaunchSensitivity& s)
{
    // The in-plane 2x2's smallest singular value, from its squared
    // Frobenius norm and its determinant; across the plane, the gain.
    const PlanePoint &a = s.inPlane.byVx, &b = s.inPlane.byVy;
    const double squares = a.x * a.x + a.y * a.y + b.x * b.x + b.y * b.y, det = s.inPlane.determinant();
    const double smallest = std::sqrt(std::max(0.0, 0.5 * (squares - std::sqrt(std::max(0.0, squares * squares - 4.0 * det * det)))));
    return 1.0 / std::min(smallest, s.acrossByAcross);
}

namespace {

// The launch corrected to first order from a flight of `launch` that passed
// the target by `residual` (round less target) at `velocity`, through
// sensitivities in the plane of `horizontal` (inPlane) and across it (gain),
// and the rest of what follows from it (all but its sensitivity, which the
// caller sets); and the correction.
struct Corrected {
    RequiredLaunch launch;
    Vector3 correction;
};

Corrected corrected(const Engagement& e, double time, Vector3 launch, Vector3 residual, Vector3 velocity,
                    Vector3 goalVelocity, Vector3 horizontal, const PlaneSensitivity& inPlane, double gain)
{
    const Vector3 sideways{-horizontal.v3, 0, horizontal.v1};
    // Newton's step: the sensitivities times the change = -residual; in
    // the plane a 2x2 system, across it the gain.
    const PlaneChange d = inPlane.solve(-dot(residual, horizontal), -residual.v2);
    const double ds = -dot(residual, sideways) / gain;
    // As the flight time grows, the sensitivities times dV/dT = u minus
    // the round's velocity, by the same systems.
    const Vector3 closing = goalVelocity - velocity;
    const PlaneChange q = inPlane.solve(dot(closing, horizontal), closing.v2);
    const double qs = dot(closing, sideways) / gain;
    const Vector3 correction = d.along * horizontal + d.up * up + ds * sideways;
    RequiredLaunch r{.time = time,
                     .launch = launch + correction,
                     .launchRate = q.along * horizontal + q.up * up + qs * sideways,
                     .speed = 0,
                     .speedRate = 0,
                     .miss = length(residual),
                     .known = false,
                     .settled = false,
                     .sensitivity = {}};
    const Vector3 relative = r.launch - shooterVelocityInAir(e);
    r.speed = length(relative);
    r.speedRate = dot(relative, r.launchRate) / r.speed;
    r.known = std::isfinite(r.speed) && std::isfinite(r.speedRate) && r.speed > 0;
    // Settled where the correction is small against the launch, or its
    // square against how far the speed is from the muzzle speed.
    const double c = length(correction), v = length(r.launch);
    r.settled = !(c > settledCorrection * v) || !(curvature * c * c > roughSpeed * std::fabs(r.speed - e.muzzleSpeed) * v);
    return {r, correction};
}

} // namespace

RequiredLaunch requiredLaunch(const Engagement& e, double time, Vector3 launch, int flights, Steps steps)
{
    const TargetPoint target = targetPointAt(e, time);
    const Vector3 goal = target.position, goalVelocity = target.velocity;
    RequiredLaunch r = RequiredLaunch::unknown(time, launch);
    // The launch of the last flight kept, and the correction from it.
    Vector3 kept = launch, step{0, 0, 0};
    for (int i = 0; i < flights; ++i) {
        // The launch's own plane: its horizontal direction (the goal's where
        // it is vertical).
        const Vector3 horizontal = horizontalToward(launch, goal);
        const double vx = dot(launch, horizontal);
        const FlightWithSensitivities f = flyWithSensitivities(e.drag, vx, launch.v2, time, steps);
        const PlaneSensitivity inPlane{f.byHorizontal, f.byVertical};
        // A turn of the plane about the vertical moves the round by x/vx
        // per unit of sideways launch speed (by dx/dvx where vx is 0).
        const bool turns = vx > 0 && f.round.x > 0;
        const double gain = turns ? f.round.x / vx : inPlane.byVx.x;
        const double gainRate = turns ? f.round.vx / vx : inPlane.byVx.vx;
        if (!f.flown || inPlane.singular() || !(gain > 0))
            return r;
        // A correction that took the round farther off overshot (Newton's
        // steps can swing ever wider from a poor start, as for a long lob):
        // half of it is flown instead, from the flight kept.
        const Vector3 residual = f.round.x * horizontal + f.round.y * up - goal;
        if (i > 0 && !(length(residual) <= r.miss)) {
            step = 0.5 * step;
            launch = kept + step;
            continue;
        }
        const Vector3 velocity = f.round.vx * horizontal + f.round.vy * up;
        const Corrected c = corrected(e, time, launch, residual, velocity, goalVelocity, horizontal, inPlane, gain);
        r = c.launch;
        r.sensitivity = {.horizontal = horizontal,
                         .time = time,
                         .inPlane = inPlane,
                         .acrossByAcross = gain,
                         .acrossRate = gainRate};
        if (!r.known || r.settled)
            return r;
        kept = launch;
        step = c.correction;
        launch = r.launch;
    }
    return r;
}

RequiredLaunch chordLaunch(const Engagement& e, double time, Vector3 launch, const Shot& shot,
                           const LaunchSensitivity& sensitivity)
{
    const LaunchSensitivity s = sensitivityAt(sensitivity, launch, time);
    if (!shot.flown || s.inPlane.singular() || !(s.acrossByAcross > 0))
        return RequiredLaunch::unknown(time, launch);
    RequiredLaunch r = corrected(e, time, launch, shot.miss, shot.velocity, shot.targetVelocity, s.horizontal,
                                 s.inPlane, s.acrossByAcross)
                           .launch;
    r.sensitivity = sensitivity;
    return r;
}

Shot shotAt(const Engagement& e, double time, Vector3 launch)
{
    const TargetPoint target = targetPointAt(e, time);
    const Vector3 goal = target.position;
    const Vector3 horizontal = horizontalToward(launch, goal);
    const Flight f = fly(e.drag, dot(launch, horizontal), launch.v2, time);
    return {f.round.x * horizontal + f.round.y * up - goal, f.round.vx * horizontal + f.round.vy * up, target.velocity,
            f.flown};
}

Vector3 flatFireLaunch(const Engagement& e, double time)
{
    const Vector3 goal = targetAt(e, time);
    const double distance = length(goal);
    // A named round's drag taken as at the speed the flat fire asks, found
    // from the muzzle's by a few rounds of asking.
    double k = e.drag.k;
    if (e.drag.table)
        for (int i = 0; i < guessRounds && k * distance >= negligibleFlatFireDrag; ++i)
            k = dragCoefficientAt(e.drag, std::expm1(k * distance) / (k * time));
    // Under drag alone the path after t at launch speed V is ln(1 + kVt)/k,
    // and the drop below the line of departure g (x^2 + 2x - 2 ln(1 + x)) /
    // (4 k^2 V^2), x = kVt.
    double speed = distance / time, drop = 0.5 * gravity * time * time;
    if (k * distance >= negligibleFlatFireDrag) {
        speed = std::expm1(k * distance) / (k * time);
        const double x = k * speed * time;
        if (x >= negligibleFlatFireDrag)
            drop = gravity * (x * x + 2.0 * x - 2.0 * std::log1p(x)) / (4.0 * k * k * speed * speed);
    }
    const Vector3 aim = goal + drop * up;
    return (speed / length(aim)) * aim;
}
