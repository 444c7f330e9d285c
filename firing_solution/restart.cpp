#include "restart.h"

#include "required_launch.h"

#include <cmath>

namespace {

// Shots corrected through a last answer's sensitivities, at most, and the
// largest correction trusted to them: a turn of the barrel (rad) and a
// fraction of the flight time.
constexpr int followingShots = 4;
constexpr double largestFollowingTurn = 0.03;
constexpr double largestFollowingTime = 0.03;

// The step in flight time to the root of the excess: Newton's, or where
// the excess curves (two intercepts near merging, where each of Newton's
// steps falls about half short), the nearer root of its parabola with
// curvature `curving`.
double timeStep(double excess, double rate, double curving)
{
    const double discriminant = rate * rate - 2.0 * curving * excess;
    if (!(curving != 0) || !(discriminant >= 0))
        return -excess / rate;
    return -2.0 * excess / (rate + std::copysign(std::sqrt(discriminant), rate));
}

} // namespace

// Shots at the muzzle speed from the hint's flight time and direction,
// each corrected from the last one's miss through its sensitivities while the correction is small: the
// barrel turned across itself so that, to first order, the round meets
// the target at the shot's time with the speed the excess asks, and the
// flight time moved to the excess's root, the turn with it. A shot that
// hits is the answer, and its correction the start for the next search
// (kept as the answer, the shots' misses would add up from frame to
// frame). None where no shot hits.
Intercept interceptNear(const Engagement& e, const AimHint& hint)
{
    const LaunchSensitivity& sensitivity = hint.sensitivity;
    double time = hint.flightTime;
    Vector3 direction = hint.direction;
    const Vector3 air = shooterVelocityInAir(e);
    // The last shot's time, and the barrel direction, excess and rates
    // that its miss asked for.
    double lastTime = 0, lastExcess = 0, lastRate = 0;
    Vector3 lastAim{0, 0, 0}, lastTurnRate{0, 0, 0};
    for (int i = 0; i < followingShots; ++i) {
        const Vector3 launch = air + e.muzzleSpeed * direction;
        const Shot s = shotAt(e, time, launch);
        const double miss = length(s.miss);
        if (!s.flown || !std::isfinite(miss))
            break;
        // Two directions across the barrel, and what each, and the speed,
        // move the round by.
        const Vector3 level = cross(direction, {0, 1, 0});
        const Vector3 across = length(level) > 0 ? (1.0 / length(level)) * level : Vector3{1, 0, 0};
        const Vector3 over = cross(across, direction);
        const LaunchSensitivity here = sensitivityAt(sensitivity, launch, time);
        const Vector3 byAcross = e.muzzleSpeed * moved(here, across);
        const Vector3 byOver = e.muzzleSpeed * moved(here, over);
        const Vector3 bySpeed = moved(here, direction);
        // The 3x3 system of those three columns, by Cramer's rule; singular
        // where they do not span space (then no correction is trusted).
        const double det = dot(byAcross, cross(byOver, bySpeed));
        const bool singular = !(std::fabs(det) > 0);
        const auto solved = [&](Vector3 goal) {
            return Vector3{dot(goal, cross(byOver, bySpeed)) / det, dot(byAcross, cross(goal, bySpeed)) / det,
                           dot(byAcross, cross(byOver, goal)) / det};
        };
        // The turns (rad) and the excess of speed that put the round on the
        // target at the shot's time, and their rates as the time grows.
        const Vector3 fix = solved(-1.0 * s.miss);
        const Vector3 rate = solved(s.targetVelocity - s.velocity);
        const Vector3 aim = direction + fix.v1 * across + fix.v2 * over;
        const Vector3 turnRate = rate.v1 * across + rate.v2 * over;
        // The rates through sensitivities from another flight are off by
        // nearly the same from shot to shot, which matters where the
        // excess's rate is small (two intercepts near merging): after the
        // first shot, the rates are the last two shots' differences, with
        // the curvatures the rates' differences give.
        double excessRate = rate.v3, curving = 0;
        Vector3 aimRate = turnRate, aimCurving{0, 0, 0};
        if (i > 0 && time != lastTime) {
            const double step = time - lastTime;
            curving = (rate.v3 - lastRate) / step;
            excessRate = (fix.v3 - lastExcess) / step + 0.5 * curving * step;
            aimCurving = (1.0 / step) * (turnRate - lastTurnRate);
            aimRate = (1.0 / step) * (aim - lastAim) + (0.5 * step) * aimCurving;
        }
        const double later = timeStep(fix.v3, excessRate, curving);
        const Vector3 turned = aim + later * (aimRate + (0.5 * later) * aimCurving);
        const bool trusted = !singular && length(turned - direction) < largestFollowingTurn &&
                             std::fabs(later) < largestFollowingTime * time && time + later <= maxFlightTime;
        const AimHint corrected =
            trusted ? AimHint{time + later, (1.0 / length(turned)) * turned, sensitivity} : AimHint{time, direction, sensitivity};
        if (miss < acceptedMiss)
            return {.found = true,
                    .direction = direction,
                    .flightTime = time,
                    .distance = length(targetOverGroundAt(e, time)),
                    .next = corrected};
        if (!trusted)
            break;
        lastTime = time;
        lastExcess = fix.v3;
        lastRate = rate.v3;
        lastAim = aim;
        lastTurnRate = turnRate;
        time = corrected.flightTime;
        direction = corrected.direction;
    }
    return Intercept::none();
}
