/*
 * Expands a quaternion directly into the nine world-to-body matrix terms.
 */
#include "sight_matrix.h"

SightMatrix sightMatrixFromQuaternion(double x, double y, double z, double w)
{
    // Flipping the signs of the w terms would give the inverse, body-to-world rotation.
    return {
        1.0 - 2.0 * (y * y + z * z), 2.0 * (x * y + w * z), 2.0 * (x * z - w * y),
        2.0 * (x * y - w * z), 1.0 - 2.0 * (x * x + z * z), 2.0 * (y * z + w * x),
        2.0 * (x * z + w * y), 2.0 * (y * z - w * x), 1.0 - 2.0 * (x * x + y * y),
    };
}
