// The sight's orientation as this module keeps it: a rotation, or none.
#pragma once

#include "aiming/sight_matrix.h"

struct Orientation {
    SightMatrix matrix;
    bool known;
};

// The rotation that a quaternion (x, y, z, w), vector part first, names:
// normalised first. None where it is zero, not finite, or too large for
// the sum of its squares.
Orientation orientationOf(double x, double y, double z, double w);
