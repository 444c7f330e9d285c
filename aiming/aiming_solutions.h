// Azimuth, elevation and range to a target given in world axes relative to
// the shooter, measured in the body frame of a sight matrix.
#pragma once

#include "body_frame.h"

// Straight at the target's position.
AimingSolution aimDirect(const SightMatrix& sight, Vector3 position);

// At a point in world axes, rotated into the body frame and offset there;
// the range given.
AimingSolution aimWithOffset(const SightMatrix& sight, Vector3 point, Vector3 bodyOffset, double range);

// At the lead point: the target moved along its velocity for the time of
// flight under drag k*V^2 (from muzzle speed V0 over the present range),
// lifted against gravity, then rotated into the body frame and offset there.
AimingSolution aimAtLeadPoint(const SightMatrix& sight, Vector3 position, Vector3 velocity, Vector3 bodyOffset,
                              double dragCoefficient, double muzzleSpeed);
