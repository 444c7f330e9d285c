#include "true_solution.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double degrees = 180.0 / 3.14159265358979323846;

Ballistics ballisticsOf(const Gun& gun)
{
    return Ballistics{gun.dragCoefficient};
}

// Solves the 2x2 normal equations of the 3x2 Jacobian J for J d = -m.
bool gaussNewtonStep(const Vec3& dAz, const Vec3& dEl, const Vec3& miss, double& stepAz, double& stepEl)
{
    const double a = dot(dAz, dAz), b = dot(dAz, dEl), c = dot(dEl, dEl);
    const double ra = -dot(dAz, miss), rb = -dot(dEl, miss);
    const double det = a * c - b * b;
    if (!(std::fabs(det) > 0))
        return false;
    stepAz = (ra * c - b * rb) / det;
    stepEl = (a * rb - b * ra) / det;
    return std::isfinite(stepAz) && std::isfinite(stepEl);
}

} // namespace

BodyFrame bodyFrameFromQuaternion(double x, double y, double z, double w)
{
    // Columns of the rotation matrix of q: the images of the unit vectors.
    return BodyFrame{{
        Vec3{w * w + x * x - y * y - z * z, 2 * (x * y + w * z), 2 * (x * z - w * y)},
        Vec3{2 * (x * y - w * z), w * w - x * x + y * y - z * z, 2 * (y * z + w * x)},
        Vec3{2 * (x * z + w * y), 2 * (y * z - w * x), w * w - x * x - y * y + z * z},
    }};
}

Vec3 aimDirection(const AimAngles& aim, const BodyFrame& frame)
{
    const double az = aim.azimuth / degrees, el = aim.elevation / degrees;
    // Body components: elevation is positive downward, against body axis 2.
    const double b1 = std::cos(el) * std::cos(az), b2 = -std::sin(el), b3 = std::cos(el) * std::sin(az);
    return b1 * frame.axes[0] + b2 * frame.axes[1] + b3 * frame.axes[2];
}

AimAngles aimOf(Vec3 direction, const BodyFrame& frame)
{
    const double a = dot(frame.axes[0], direction), b = dot(frame.axes[1], direction),
                 c = dot(frame.axes[2], direction);
    return {std::atan2(c, a) * degrees, -std::atan2(b, std::sqrt(a * a + c * c)) * degrees};
}

double angleBetween(const AimAngles& a, const AimAngles& b)
{
    const Vec3 u = aimDirection(a), v = aimDirection(b);
    // atan2 of the cross and dot products keeps small angles exact.
    const Vec3 cross{u.x2 * v.x3 - u.x3 * v.x2, u.x3 * v.x1 - u.x1 * v.x3, u.x1 * v.x2 - u.x2 * v.x1};
    return std::atan2(norm(cross), dot(u, v));
}

ClosestApproach fire(const Gun& gun, const AimAngles& aim, const Target& target, const BodyFrame& frame)
{
    const Vec3 muzzleVelocity = gun.muzzleSpeed * aimDirection(aim, frame);
    return closestApproach(ballisticsOf(gun), muzzleVelocity, target, maxFlightSeconds);
}

std::optional<TrueSolution> trueFiringSolution(const Gun& gun, const Target& target, const AimAngles& start,
                                                 const BodyFrame& frame)
{
    constexpr double probe = 1e-6; // degrees, for the finite-difference Jacobian
    AimAngles aim = start;
    ClosestApproach approach = fire(gun, aim, target, frame);
    for (int iteration = 0; iteration < 50; ++iteration) {
        if (approach.distance < hitTolerance && !approach.reachedEnd)
            return TrueSolution{aim, approach};
        const ClosestApproach byAz = fire(gun, {aim.azimuth + probe, aim.elevation}, target, frame);
        const ClosestApproach byEl = fire(gun, {aim.azimuth, aim.elevation + probe}, target, frame);
        const Vec3 dAz = (1 / probe) * (byAz.miss - approach.miss);
        const Vec3 dEl = (1 / probe) * (byEl.miss - approach.miss);
        double stepAz = 0, stepEl = 0;
        if (!gaussNewtonStep(dAz, dEl, approach.miss, stepAz, stepEl))
            return std::nullopt;
        // Damped: halve the step until the miss shrinks.
        bool improved = false;
        for (double scale = 1; scale > 1e-4; scale /= 2) {
            AimAngles next{aim.azimuth + scale * stepAz, std::clamp(aim.elevation + scale * stepEl, -89.9, 89.9)};
            const ClosestApproach tried = fire(gun, next, target, frame);
            if (tried.distance < approach.distance) {
                aim = next;
                approach = tried;
                improved = true;
                break;
            }
        }
        if (!improved)
            return std::nullopt;
    }
    return std::nullopt;
}
