#include "sample_policy.h"

#include "plane_flight.h"

#include <cmath>

namespace {

// Flights for one sample, at most.
constexpr int sampleFlights = 4;
// A launch within this fraction of the muzzle speed is flown as a real shot.
constexpr double shootingExcess = 0.1;
// A sample whose predicted launch is not a shot is flown coarsely, and so
// is a shot predicted over a long step (below); one that turns out within
// this fraction of the muzzle speed is flown again finely. Beyond it, the
// excess stands well beyond what a coarse flight moves it by: the launch a
// coarse flight asks is within 1.4e-3 of the muzzle speed of a fine one's
// (measured for drag k from 0 to 0.01, muzzle speeds of 150 to 1500 m/s,
// every elevation and flights to 30 s; within 8e-4 over the benchmark's
// grids), so a sign seen beyond it is the fine flight's sign.
constexpr double coarseExcess = 0.005;
// After a shot that passed this close, m, the next is flown first without
// sensitivities; where it misses, its miss through the last flight's
// sensitivities gives its sample while each such shot passes within this
// fraction of the one before.
constexpr double nearShot = 2.0;
constexpr double chordProgress = 0.5;
// A shot predicted over a step longer than this fraction of its time from
// a sample far from the muzzle speed (more than coarseExcess off it) is
// flown coarsely first; one that then passes farther than farShot, m,
// would miss flown finely too (a coarse flight errs by 0.05 m a second of
// flight at most).
constexpr double longStep = 0.05;
constexpr double farShot = 5.0;

// The sample a required launch gives; where coarse flights found it and it
// turned out near the muzzle speed, found again finely from it, by
// `flights` at most, unless it may stay rough. Its flights' sensitivities
// are kept for the answer's next search.
Sampled sampleOf(SamplePolicy& p, double time, RequiredLaunch r, Steps steps, int flights, Roughness roughness)
{
    const double v0 = p.e.muzzleSpeed;
    p.lastTime = time;
    p.lastFar = std::fabs(r.speed - v0) > coarseExcess * v0;
    const bool nearMuzzleSpeed = steps == Steps::coarse && r.known && !p.lastFar;
    const bool rough = nearMuzzleSpeed && roughness == Roughness::mayStayRough;
    if (nearMuzzleSpeed && !rough) {
        // A fine flight so near the muzzle speed is nearly a shot: after
        // it, as after a shot, Newton's steps square its miss.
        r = requiredLaunch(p.e, time, r.launch, flights);
        p.lastShotMiss = r.known ? r.miss : INFINITY;
    }
    if (r.known)
        p.sensitivity = r.sensitivity;
    return {.outcome = r.known ? Outcome::sampled : Outcome::failed,
            .sample = {.time = time,
                       .excess = r.speed - v0,
                       .rate = r.speedRate,
                       .launch = r.launch,
                       .launchRate = r.launchRate,
                       .miss = r.miss,
                       .flown = r.known,
                       .settled = r.settled,
                       .rough = rough}};
}

// The sample of the launch that `time` asks for, from `launch`.
Sampled sampled(SamplePolicy& p, double time, Vector3 launch, int flights, Steps steps, Roughness roughness)
{
    return sampleOf(p, time, requiredLaunch(p.e, time, launch, flights, steps), steps, flights, roughness);
}

} // namespace

Sample provedAbove(double time)
{
    return {.time = time,
            .excess = 0,
            .rate = 0,
            .launch = {0, 0, 0},
            .launchRate = {0, 0, 0},
            .miss = INFINITY,
            .flown = false,
            .settled = false,
            .rough = false};
}

Vector3 predicted(const Sample& s, double time)
{
    return s.launch + (time - s.time) * s.launchRate;
}

Sampled SamplePolicy::first(double time, Vector3 launch)
{
    return sampled(*this, time, launch, sampleFlights, Steps::coarse, Roughness::refined);
}

Sampled SamplePolicy::at(double time, Vector3 launch, Roughness roughness)
{
    const Vector3 barrel = launch - shooterVelocityInAir(e);
    const double speed = length(barrel);
    if (!(std::fabs(speed - e.muzzleSpeed) < shootingExcess * e.muzzleSpeed))
        return sampled(*this, time, launch, sampleFlights, Steps::coarse, roughness);
    const Vector3 direction = (1.0 / speed) * barrel;
    const Vector3 shot = shooterVelocityInAir(e) + e.muzzleSpeed * direction;
    const auto hits = [&] {
        found = {.found = true,
                 .direction = direction,
                 .flightTime = time,
                 .distance = length(targetOverGroundAt(e, time)),
                 .next = {time, direction, sensitivity}};
        return Sampled{.outcome = Outcome::hit, .sample = {}};
    };
    // Newton's steps square the miss: after a near shot the next is
    // expected to hit, which a flight without sensitivities shows. One
    // that misses is still a sample, through the last flight's
    // sensitivities (the chord method), while such shots close in: the
    // chord's steps can stall where those sensitivities are off, and a
    // flight with fresh ones then takes over.
    if (lastShotMiss < nearShot) {
        const Shot plain = shotAt(e, time, shot);
        const double miss = plain.flown ? length(plain.miss) : INFINITY;
        if (miss < acceptedMiss)
            return hits();
        if (miss < chordProgress * lastShotMiss) {
            const RequiredLaunch c = chordLaunch(e, time, shot, plain, sensitivity);
            if (c.known) {
                lastShotMiss = c.miss;
                return sampleOf(*this, time, c, Steps::fine, 0, roughness);
            }
        }
    }
    // Until a shot has passed near, one predicted over a long step from a
    // sample far from the muzzle speed may well pass far: it is flown
    // coarsely first, and where it does, solved on coarsely, as a sample
    // far from the muzzle speed is.
    if (!(lastShotMiss < farShot) && lastFar && std::fabs(time - lastTime) > longStep * time) {
        const RequiredLaunch c = requiredLaunch(e, time, shot, 1, Steps::coarse);
        if (c.known && c.miss > farShot) {
            lastShotMiss = c.miss;
            return c.settled ? sampleOf(*this, time, c, Steps::coarse, sampleFlights - 1, roughness)
                             : sampled(*this, time, c.launch, sampleFlights - 1, Steps::coarse, roughness);
        }
    }
    const Sampled s = sampled(*this, time, shot, 1, Steps::fine, roughness);
    lastShotMiss = s.outcome == Outcome::sampled ? s.sample.miss : INFINITY;
    if (lastShotMiss < acceptedMiss)
        return hits();
    // A shot far from the launch that the time asks for: solved on.
    return s.outcome == Outcome::sampled && !s.sample.settled
               ? sampled(*this, time, s.sample.launch, sampleFlights - 1, Steps::fine, roughness)
               : s;
}
