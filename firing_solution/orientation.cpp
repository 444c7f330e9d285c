#include "orientation.h"

#include <algorithm>
#include <cmath>
#include <limits>

Orientation orientationOf(double x, double y, double z, double w)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(w))
        return {{}, false};
    double squares = x * x + y * y + z * z + w * w;
    if (!(squares >= std::numeric_limits<double>::min()) || !std::isfinite(squares)) {
        // Squares that would underflow or overflow: the quaternion scaled by
        // its largest component first, so that any finite non-zero one
        // names its rotation.
        const double largest = std::max({std::fabs(x), std::fabs(y), std::fabs(z), std::fabs(w)});
        if (!(largest > 0))
            return {{}, false};
        x = x / largest, y = y / largest, z = z / largest, w = w / largest;
        squares = x * x + y * y + z * z + w * w;
    }
    const double n = 1.0 / std::sqrt(squares);
    return {sightMatrixFromQuaternion(n * x, n * y, n * z, n * w), true};
}
