#include "engagement.h"

#include <algorithm>

Engagement engagementOf(Vector3 target, Vector3 targetVelocity, Vector3 targetAcceleration, Vector3 shooterVelocity,
                        double dragCoefficient, double muzzleSpeed, Vector3 wind)
{
    return {.target = target,
            .targetVelocity = targetVelocity,
            .targetAcceleration = targetAcceleration,
            .shooterVelocity = shooterVelocity,
            .drag = constantDrag(dragCoefficient),
            .muzzleSpeed = muzzleSpeed,
            .wind = wind,
            .path = manoeuvreOf(targetVelocity, targetAcceleration)};
}

Engagement engagementOf(Vector3 target, Vector3 targetVelocity, Vector3 targetAcceleration, Vector3 shooterVelocity,
                        const Round& round, Air air, double muzzleSpeed, Vector3 wind)
{
    Engagement e = engagementOf(target, targetVelocity, targetAcceleration, shooterVelocity, 0.0, muzzleSpeed, wind);
    const double launchSpeed = muzzleSpeed + length(shooterVelocityInAir(e));
    e.drag = roundDrag(round, air, muzzleSpeed, launchSpeed, wind.v2);
    return e;
}

bool describesShot(const Engagement& e, Vector3 offset)
{
    return finite(e.target) && finite(e.targetVelocity) && finite(e.targetAcceleration) &&
           finite(e.shooterVelocity) && finite(e.wind) && finite(offset) && std::isfinite(e.drag.k) &&
           e.drag.k >= 0 && e.muzzleSpeed > 0 && e.muzzleSpeed < fastestSpeed &&
           length(e.targetVelocity) < fastestSpeed && length(e.targetAcceleration) < fastestAcceleration &&
           length(e.shooterVelocity) < fastestSpeed && length(e.wind) < fastestSpeed && length(e.target) > 0;
}

namespace {

// The largest speed over the ground of a manoeuvre that moves now, up to
// maxFlightTime: the speed changes linearly (and stays at 0 once it falls
// there), so it is largest at an end.
double largestGroundSpeed(const Manoeuvre& m)
{
    return std::max(m.speed, m.speed + m.speedRate * maxFlightTime);
}

} // namespace

double fastestTargetSpeed(const Engagement& e)
{
    const Manoeuvre& m = e.path;
    const double ground = m.speed > 0 ? largestGroundSpeed(m) : length(m.fromRest) * maxFlightTime;
    return std::max(ground, 0.0) + length(e.wind);
}

double largestTargetAcceleration(const Engagement& e)
{
    // Along the path at the speed's rate, and across it at the speed times
    // the turn's rate, largest where the speed is.
    const Manoeuvre& m = e.path;
    if (m.straight)
        return 0;
    if (!(m.speed > 0))
        return length(m.fromRest);
    const double across = largestGroundSpeed(m) * m.turnRate;
    return std::sqrt(m.speedRate * m.speedRate + across * across);
}
