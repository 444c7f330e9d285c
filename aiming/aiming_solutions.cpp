#include "aiming_solutions.h"

#include <cmath>

namespace {

Vector3 toBody(const SightMatrix& m, Vector3 e)
{
    return {
        m.s11 * e.v1 + m.s12 * e.v2 + m.s13 * e.v3,
        m.s21 * e.v1 + m.s22 * e.v2 + m.s23 * e.v3,
        m.s31 * e.v1 + m.s32 * e.v2 + m.s33 * e.v3,
    };
}

double length(Vector3 e)
{
    return std::sqrt(e.v1 * e.v1 + e.v2 * e.v2 + e.v3 * e.v3);
}

// The negation applies to the atan2 value, so a point in the plane of body
// axes 1 and 3 has elevation -0.
AimingSolution fromBodyVector(Vector3 body, double range)
{
    const double a = body.v1;
    const double b = body.v2;
    const double c = body.v3;
    const double h = std::sqrt(a * a + c * c);
    return {std::atan2(c, a) * 180.0 / pi, -std::atan2(b, h) * 180.0 / pi, range};
}

} // namespace

AimingSolution aimDirect(const SightMatrix& sight, Vector3 position)
{
    return fromBodyVector(toBody(sight, position), length(position));
}

AimingSolution aimAtLeadPoint(const SightMatrix& sight, Vector3 position, Vector3 velocity, Vector3 bodyOffset,
                              double dragCoefficient, double muzzleSpeed)
{
    const double k = dragCoefficient;
    const double r = length(position);
    // Time to cover r against deceleration k*V^2; once, from the present range.
    const double t = (std::exp(k * r) - 1.0) / (muzzleSpeed * k);
    const Vector3 lead{
        position.v1 + velocity.v1 * t,
        position.v2 + velocity.v2 * t + halfGravity * t * t,
        position.v3 + velocity.v3 * t,
    };
    const Vector3 rotated = toBody(sight, lead);
    const Vector3 aim{rotated.v1 + bodyOffset.v1, rotated.v2 + bodyOffset.v2, rotated.v3 + bodyOffset.v3};
    return fromBodyVector(aim, r);
}
