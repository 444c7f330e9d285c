/*
 * Each answer takes its angles from a body-frame vector and its range from the caller, so lead and
 * offset move the angles but leave the range at the target's present distance.
 */
#include "aiming_solutions.h"

#include <cmath>

AimingSolution aimDirect(const SightMatrix& sight, Vector3 position)
{
    return fromBodyVector(toBody(sight, position), length(position));
}

AimingSolution aimWithOffset(const SightMatrix& sight, Vector3 point, Vector3 bodyOffset, double range)
{
    return fromBodyVector(toBody(sight, point) + bodyOffset, range);
}

AimingSolution aimAtLeadPoint(const SightMatrix& sight, Vector3 position, Vector3 velocity, Vector3 bodyOffset,
                              double dragCoefficient, double muzzleSpeed)
{
    // Must not be zero, or the time below is 0/0.
    const double k = dragCoefficient;
    const double r = length(position);
    // Time to cover r against deceleration k*V^2; once, from the present range.
    const double t = (std::exp(k * r) - 1.0) / (muzzleSpeed * k);
    // At 1000 m, with k 0.001 and 1000 m/s, t is 1.718 s and the lift 14.5 m.
    const Vector3 lead{
        position.v1 + velocity.v1 * t,
        position.v2 + velocity.v2 * t + halfGravity * t * t,
        position.v3 + velocity.v3 * t,
    };
    return aimWithOffset(sight, lead, bodyOffset, r);
}
