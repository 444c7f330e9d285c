// Azimuth, elevation and range to a target given in world axes relative to
// the shooter, measured in the body frame of a sight matrix.
#pragma once

#include "sight_matrix.h"

struct Vector3 {
    double v1, v2, v3;
};

// Degrees: azimuth -180..180 from body axis 1 toward body axis 3; elevation
// -90..90, positive downward (below the plane of body axes 1 and 3). The
// range is the length of the target position, in metres.
struct AimingSolution {
    double azimuth;
    double elevation;
    double range;
};

constexpr double pi = 3.141592653589793;
// Half of g = 9.81 m/s^2: the vacuum drop is halfGravity * t * t.
constexpr double halfGravity = 4.905;

// Straight at the target's position.
AimingSolution aimDirect(const SightMatrix& sight, Vector3 position);

// At the lead point: the target moved along its velocity for the time of
// flight under drag k*V^2 (from muzzle speed V0 over the present range),
// lifted against gravity, then rotated into the body frame and offset there.
AimingSolution aimAtLeadPoint(const SightMatrix& sight, Vector3 position, Vector3 velocity, Vector3 bodyOffset,
                              double dragCoefficient, double muzzleSpeed);
