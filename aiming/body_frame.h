// World vectors into the sight's body frame, and the azimuth and elevation
// of a body-frame vector: the conventions every aiming module returns.
#pragma once

#include "constants.h"
#include "sight_matrix.h"
#include "vectors.h"

#include <cmath>

// Degrees: azimuth -180..180 from body axis 1 toward body axis 3; elevation
// -90..90, positive downward (below the plane of body axes 1 and 3). The
// range is the length of the target position, in metres.
struct AimingSolution {
    double azimuth;
    double elevation;
    double range;
};

inline Vector3 toBody(const SightMatrix& m, Vector3 e)
{
    return {
        m.s11 * e.v1 + m.s12 * e.v2 + m.s13 * e.v3,
        m.s21 * e.v1 + m.s22 * e.v2 + m.s23 * e.v3,
        m.s31 * e.v1 + m.s32 * e.v2 + m.s33 * e.v3,
    };
}

// The negation applies to the atan2 value, so a point in the plane of body
// axes 1 and 3 has elevation -0.
inline AimingSolution fromBodyVector(Vector3 body, double range)
{
    const double a = body.v1;
    const double b = body.v2;
    const double c = body.v3;
    const double h = std::sqrt(a * a + c * c);
    return {std::atan2(c, a) * 180.0 / pi, -std::atan2(b, h) * 180.0 / pi, range};
}
