#include "reach_bound.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this k S t the drag-free bound serves (it is the larger, so still
// a bound): the closed form would lose its digits to cancellation.
constexpr double negligibleDrag = 1e-9;
// The window opens where the target is within this fraction of its
// distance (and this many metres) of the bound; steps toward it at most so
// many, after which the flights take over from the time reached.
constexpr double openingTolerance = 1e-9;
constexpr double openingSlack = 1e-9;
constexpr int openingSteps = 64;

struct Bound {
    double distance, speed; // R(t) and s(t)
};

Bound bound(double k, double launchSpeed, double t)
{
    const double S = launchSpeed;
    if (k * S * maxFlightTime < negligibleDrag)
        return {S * t + 0.5 * gravity * t * t, S + gravity * t};
    const double terminal = std::sqrt(gravity / k);
    const double tau = std::sqrt(gravity * k) * t;
    const double a = S / terminal;
    // ln(cosh tau + a sinh tau) = tau + ln1p((1 - a)/2 (e^(-2 tau) - 1)).
    const double distance = (tau + std::log1p(0.5 * (1.0 - a) * std::expm1(-2.0 * tau))) / k;
    const double tanhTau = std::tanh(tau);
    return {distance, terminal * (a + tanhTau) / (1.0 + a * tanhTau)};
}

} // namespace

ReachWindow reachWindow(const Engagement& e, double from)
{
    const double k = e.dragCoefficient;
    const double S = e.muzzleSpeed + length(shooterVelocityInAir(e));
    double t = from;
    for (int i = 0; i < openingSteps; ++i) {
        const Vector3 at = targetAt(e, t);
        const double distance = length(at);
        if (!std::isfinite(distance))
            return {false, 0};
        const Bound b = bound(k, S, t);
        const double gap = distance - b.distance;
        if (!(gap > openingTolerance * distance + openingSlack))
            return {true, t};
        // Over [t, maxFlightTime] the bound's rate is at most the larger of
        // its ends' (s(t) is monotonic), and the target's distance falls no
        // faster than its tangent line where it flies straight (the
        // distance is convex in time), nor than its largest speed where it
        // manoeuvres: the gap closes no faster than the bound's rate and the
        // target's approach together.
        const double fastest = std::max(b.speed, bound(k, S, maxFlightTime).speed);
        const double approach =
            e.path.straight ? -dot(at, targetVelocityAt(e, t)) / distance : fastestTargetSpeed(e, t);
        const double closing = fastest + approach;
        if (!(closing > 0))
            return {false, 0};
        t = t + gap / closing;
        if (!(t <= maxFlightTime))
            return {false, 0};
    }
    return {true, t};
}
