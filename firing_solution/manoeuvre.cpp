#include "manoeuvre.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Below this turn angle, rad, the integrals of the turn are taken from
// their series: the closed forms lose their digits to cancellation there.
constexpr double smallPathTurn = 0.1;

// The integrals over [0, t] of the unit velocity, turned by w tau, and of
// tau times it, in the plane's axes (along, toward), over t and t^2:
//   S = sin x / x,                C = (1 - cos x) / x,
//   A = (x sin x - (1 - cos x)) / x^2,   B = (sin x - x cos x) / x^2,
// with x = w t and sin x, cos x given.
struct TurnIntegrals {
    double S, C, A, B;
};

TurnIntegrals turnIntegrals(double x, double sinX, double cosX)
{
    if (x < smallPathTurn) {
        const double x2 = x * x;
        return {1.0 - x2 / 6.0 * (1.0 - x2 / 20.0 * (1.0 - x2 / 42.0 * (1.0 - x2 / 72.0))),
                x / 2.0 * (1.0 - x2 / 12.0 * (1.0 - x2 / 30.0 * (1.0 - x2 / 56.0))),
                0.5 - x2 / 8.0 + x2 * x2 / 144.0 - x2 * x2 * x2 / 5760.0 + x2 * x2 * x2 * x2 / 403200.0,
                x / 3.0 - x * x2 / 30.0 + x * x2 * x2 / 840.0 - x * x2 * x2 * x2 / 45360.0};
    }
    // 1 - cos x as sin^2 x / (1 + cos x) where that does not cancel.
    const double oneLessCos = cosX > 0 ? sinX * sinX / (1.0 + cosX) : 1.0 - cosX;
    return {sinX / x, oneLessCos / x, (x * sinX - oneLessCos) / (x * x), (sinX - x * cosX) / (x * x)};
}

} // namespace

Manoeuvre manoeuvreOf(Vector3 velocity, Vector3 acceleration)
{
    const bool straight = acceleration.v1 == 0 && acceleration.v2 == 0 && acceleration.v3 == 0;
    const double speed = length(velocity);
    if (!(speed > 0))
        return {.straight = straight,
                .velocity = velocity,
                .along = {0, 0, 0},
                .toward = {0, 0, 0},
                .speed = 0,
                .speedRate = 0,
                .turnRate = 0,
                .stops = std::numeric_limits<double>::infinity(),
                .fromRest = acceleration};
    const Vector3 along = (1.0 / speed) * velocity;
    const double speedRate = dot(acceleration, along);
    const Vector3 across = acceleration - speedRate * along;
    const double turning = length(across);
    const Vector3 toward = turning > 0 ? (1.0 / turning) * across : Vector3{0, 0, 0};
    const double stops = speedRate < 0 ? speed / -speedRate : std::numeric_limits<double>::infinity();
    return {.straight = straight,
            .velocity = velocity,
            .along = along,
            .toward = toward,
            .speed = speed,
            .speedRate = speedRate,
            .turnRate = turning / speed,
            .stops = stops,
            .fromRest = {0, 0, 0}};
}

PathPoint pathAt(const Manoeuvre& m, double time)
{
    if (m.straight)
        return {time * m.velocity, m.velocity};
    if (!(m.speed > 0))
        return {(0.5 * time * time) * m.fromRest, time * m.fromRest};
    const double t = time < m.stops ? time : m.stops;
    const double angle = m.turnRate * t, sinAngle = std::sin(angle), cosAngle = std::cos(angle);
    const TurnIntegrals i = turnIntegrals(angle, sinAngle, cosAngle);
    // The integral of (speed + speedRate tau) times the turning unit velocity.
    const double first = m.speed * t, second = m.speedRate * t * t;
    const Vector3 displacement = (first * i.S + second * i.A) * m.along + (first * i.C + second * i.B) * m.toward;
    if (!(time < m.stops))
        return {displacement, {0, 0, 0}};
    const double speed = m.speed + m.speedRate * time;
    return {displacement, (speed * cosAngle) * m.along + (speed * sinAngle) * m.toward};
}

double speedAt(const Manoeuvre& m, double time)
{
    if (m.straight)
        return m.speed;
    if (!(m.speed > 0))
        return time * length(m.fromRest);
    return time < m.stops ? m.speed + m.speedRate * time : 0.0;
}

Manoeuvre carriedOn(const Manoeuvre& m, double time)
{
    if (m.straight)
        return m;
    if (!(m.speed > 0))
        return manoeuvreOf(time * m.fromRest, m.fromRest);
    if (!(time < m.stops))
        return manoeuvreOf({0, 0, 0}, {0, 0, 0});
    // The velocity's direction and the turn's, turned as far as the path
    // has; the speed on at its rate.
    const double angle = m.turnRate * time, sinAngle = std::sin(angle), cosAngle = std::cos(angle);
    Manoeuvre c = m;
    c.along = cosAngle * m.along + sinAngle * m.toward;
    c.toward = cosAngle * m.toward - sinAngle * m.along;
    c.speed = m.speed + m.speedRate * time;
    c.velocity = c.speed * c.along;
    c.stops = m.stops - time;
    return c;
}

double driftBound(const Manoeuvre& a, const Manoeuvre& b, double time)
{
    if (!(a.speed > 0) || !(b.speed > 0))
        return std::numeric_limits<double>::infinity();
    const double t = time, t2 = 0.5 * time * time;
    const double fastest = std::max(b.speed, b.speed + b.speedRate * t);
    const double turned = std::min(t, b.turnRate * t2); // the integral of min(1, w t)
    return std::fabs(a.speed - b.speed) * t + std::fabs(a.speedRate - b.speedRate) * t2 +
           fastest * (std::fabs(a.turnRate - b.turnRate) * t2 + length(a.along - b.along) * t +
                      length(a.toward - b.toward) * turned);
}
