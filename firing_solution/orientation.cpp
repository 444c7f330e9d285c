/*
 * Checks a quaternion's squared length before scaling it into a rotation matrix.
 */
#include "orientation.h"

#include <cmath>

Orientation orientationOf(double x, double y, double z, double w)
{
    const double squares = x * x + y * y + z * z + w * w;
    // Components as small as 1e-170 square to 0, so they are refused too.
    if (!(squares > 0) || !std::isfinite(squares))
        return {{}, false};
    const double n = 1.0 / std::sqrt(squares);
    return {sightMatrixFromQuaternion(n * x, n * y, n * z, n * w), true};
}
