// Aiming the reference projectile: the direction of an azimuth and an
// elevation in the module's conventions, where a shot along it passes the
// target, and the firing solution that makes it hit.
#pragma once

#include "trajectory.h"

#include <array>
#include <optional>

// Degrees, as the aiming module returns them: azimuth from body axis 1
// toward body axis 3, elevation positive downward.
struct AimAngles {
    double azimuth;
    double elevation;
};

// The body frame's axes in world coordinates (rows of the world-to-body
// matrix); the world frame itself unless an orientation is given.
struct BodyFrame {
    std::array<Vec3, 3> axes{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
};

// The body frame of a unit orientation quaternion (x, y, z, w), vector part
// first: body axis i is the world image of unit vector i under the rotation.
BodyFrame bodyFrameFromQuaternion(double x, double y, double z, double w);

// The unit vector, in world axes, of an aim.
Vec3 aimDirection(const AimAngles& aim, const BodyFrame& frame = {});
// The aim of a world direction (need not be a unit vector).
AimAngles aimOf(Vec3 direction, const BodyFrame& frame = {});
// Angle between two aims, in radians.
double angleBetween(const AimAngles& a, const AimAngles& b);

struct Gun {
    double dragCoefficient;            // k, 1/m
    double muzzleSpeed;                // v0, m/s
    const NamedRound* round = nullptr; // a named round's law in place of k's
};

// The reference projectile's ballistics for the gun.
Ballistics ballisticsOf(const Gun& gun);

// Longest flight considered, s: a target not met by then is out of reach.
constexpr double maxFlightSeconds = 60.0;
// A firing solution passes the target closer than this, m.
constexpr double hitTolerance = 0.01;

// The reference projectile fired from the origin along `aim`.
ClosestApproach fire(const Gun& gun, const AimAngles& aim, const Target& target, const BodyFrame& frame = {});

struct TrueSolution {
    AimAngles aim;
    ClosestApproach approach;
};

// The aim whose shot passes the target within `tolerance`, found by
// Gauss-Newton iteration from `start` (the flatter of the two arcs when
// started near it); none when the iteration cannot get there.
std::optional<TrueSolution> trueFiringSolution(const Gun& gun, const Target& target, const AimAngles& start,
                                                 const BodyFrame& frame = {}, double tolerance = hitTolerance);

// The earliest practical intercept, wherever it is, found without any aim
// to start from: a scan of flight times t, each with the aim whose round
// comes nearest the target at t, for the first t at which the round gets
// past the target along its path; then bisection of that step and the
// Gauss-Newton iteration above. None when the round never gets past the
// target within maxFlightSeconds.
std::optional<TrueSolution> earliestTrueSolution(const Gun& gun, const Target& target, const BodyFrame& frame = {},
                                                   double tolerance = hitTolerance);
