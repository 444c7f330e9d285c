// The search. For each flight time T one launch velocity V(T) puts the
// round on the target at T (required_launch.h); the shooter's gun gives it
// when |V(T) - w| = v0. So the earliest intercept is the first T at which
// the excess e(T) = |V(T) - w| - v0 falls to 0. Before the reach bound's
// window opens, e > 0 is proved in closed form (reach_bound.h); from there
// the search steps on in T, by Newton's steps on e while it falls and by
// growing steps while it rises, and looks between every two samples for a
// dip below 0 that the steps could have passed over. A sign change of e is
// then closed in on by Newton's steps inside the bracket, each flight a real
// shot at the muzzle speed, until one passes within acceptedMiss.
#include "intercept.h"

#include "reach_bound.h"
#include "plane_flight.h"
#include "required_launch.h"

#include <algorithm>
#include <cmath>

namespace {

// Flights for one sample of the search, at most, and the samples.
constexpr int sampleFlights = 4;
constexpr int searchSamples = 64;
// A step of the search while the excess rises: this fraction of the time
// flown, and no less than minimumStep, s.
constexpr double growth = 0.5;
constexpr double minimumStep = 0.05;
// Newton's steps go no further than this many times the time flown.
constexpr double farthestStep = 1.0;
// A step of the search spans at most this fraction of the target's turn.
constexpr double turnFraction = 0.125;
// Halvings of steps whose launch did not settle, at most, in one search.
constexpr int shorterSteps = 16;
// Shots corrected through a last answer's sensitivities, at most, and the
// largest correction trusted to them: a turn of the barrel (rad) and a
// fraction of the flight time.
constexpr int followingShots = 4;
constexpr double largestFollowingTurn = 0.03;
constexpr double largestFollowingTime = 0.03;
// Newton's steps from a last answer, at most.
constexpr int nearSteps = 3;
// Looks into a suspected dip, at most.
constexpr int dipLooks = 4;
// Shots inside a bracket, at most; closing in stops where the bracket is
// this narrow, s.
constexpr int bracketShots = 24;
constexpr double narrowestBracket = 1e-12;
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

struct Sample {
    double time, excess, rate;
    Vector3 launch, launchRate;
    double miss;
    bool known, settled;
    // Flown coarsely only, though near the muzzle speed: its excess's sign
    // may be the coarse flight's, not the fine one's.
    bool rough;
};

// Where the reach bound proves the excess above 0 up to `time`: a bracket's
// lower end that was not flown.
Sample provedAbove(double time)
{
    return {time, 0, 0, {0, 0, 0}, {0, 0, 0}, INFINITY, false, false, false};
}

// The launch predicted for `time` from a sample's.
Vector3 predicted(const Sample& s, double time)
{
    return s.launch + (time - s.time) * s.launchRate;
}

// The lowest point of the cubic through two samples' excesses and rates,
// and its time.
struct Low {
    double excess, time;
};

Low lowestBetween(const Sample& a, const Sample& b)
{
    const double h = b.time - a.time;
    // p(s) = c3 s^3 + c2 s^2 + c1 s + c0 on s in [0, 1].
    const double c0 = a.excess, c1 = h * a.rate;
    const double c2 = 3.0 * (b.excess - a.excess) - h * (2.0 * a.rate + b.rate);
    const double c3 = 2.0 * (a.excess - b.excess) + h * (a.rate + b.rate);
    Low low = a.excess < b.excess ? Low{a.excess, a.time} : Low{b.excess, b.time};
    // p'(s) = 3 c3 s^2 + 2 c2 s + c1.
    const double qa = 3.0 * c3, qb = 2.0 * c2, qc = c1;
    double roots[2] = {NAN, NAN};
    if (std::fabs(qa) > 1e-12 * (std::fabs(qb) + std::fabs(qc))) {
        const double discriminant = qb * qb - 4.0 * qa * qc;
        if (discriminant >= 0) {
            const double q = -0.5 * (qb + std::copysign(std::sqrt(discriminant), qb));
            roots[0] = q / qa;
            roots[1] = q != 0 ? qc / q : NAN;
        }
    } else if (qb != 0) {
        roots[0] = -qc / qb;
    }
    for (const double s : roots) {
        if (!(s > 0 && s < 1))
            continue;
        const double p = ((c3 * s + c2) * s + c1) * s + c0;
        if (p < low.excess)
            low = {p, a.time + s * h};
    }
    return low;
}

// The samples of one search, and the shot that hits once one does.
struct Search {
    const Engagement& e;
    Intercept found;
    double lastShotMiss;           // m
    double lastTime;               // of the last sample, s
    bool lastFar;                  // the last sample was far from the muzzle speed
    LaunchSensitivity sensitivity; // of the last flight with them
    // The next coarse sample near the muzzle speed may stay rough: flown
    // coarsely only.
    bool roughAllowed = false;

    bool hit() const { return found.found; }

    // The sample a required launch gives; where coarse flights found it and
    // it turned out near the muzzle speed, found again finely from it, by
    // `flights` at most, unless it may stay rough. Its flights'
    // sensitivities are kept for the answer's next search.
    Sample sampleOf(double time, RequiredLaunch r, bool coarse, int flights)
    {
        lastTime = time;
        lastFar = std::fabs(r.speed - e.muzzleSpeed) > coarseExcess * e.muzzleSpeed;
        const bool nearMuzzleSpeed = coarse && r.known && !lastFar;
        const bool rough = nearMuzzleSpeed && roughAllowed;
        if (rough) {
            roughAllowed = false;
        } else if (nearMuzzleSpeed) {
            // A fine flight so near the muzzle speed is nearly a shot: after
            // it, as after a shot, Newton's steps square its miss.
            r = requiredLaunch(e, time, r.launch, flights);
            lastShotMiss = r.known ? r.miss : INFINITY;
        }
        if (r.known)
            sensitivity = r.sensitivity;
        return {time, r.speed - e.muzzleSpeed, r.speedRate, r.launch, r.launchRate, r.miss, r.known, r.settled, rough};
    }

    // The sample of the launch that `time` asks for, from `launch`.
    Sample sampled(double time, Vector3 launch, int flights, bool coarse = false)
    {
        return sampleOf(time, requiredLaunch(e, time, launch, flights, coarse), coarse, flights);
    }

    // A sample at `time` from a launch predicted for it. Where that launch
    // asks nearly the muzzle speed, the launch flown is a real shot at the
    // muzzle speed, and its miss tells whether it hits. Once one hits there
    // is nothing more to sample: the sample is unknown.
    Sample at(double time, Vector3 launch)
    {
        const Vector3 barrel = launch - shooterVelocityInAir(e);
        const double speed = length(barrel);
        if (!(std::fabs(speed - e.muzzleSpeed) < shootingExcess * e.muzzleSpeed))
            return sampled(time, launch, sampleFlights, true);
        const Vector3 direction = (1.0 / speed) * barrel;
        const Vector3 shot = shooterVelocityInAir(e) + e.muzzleSpeed * direction;
        const auto hits = [&] {
            found = {true, direction, time, length(targetOverGroundAt(e, time)), {time, direction, sensitivity}};
            return Sample{};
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
                    return sampleOf(time, c, false, 0);
                }
            }
        }
        // Until a shot has passed near, one predicted over a long step from
        // a sample far from the muzzle speed may well pass far: it is flown
        // coarsely first, and where it does, solved on coarsely, as a
        // sample far from the muzzle speed is.
        if (!(lastShotMiss < farShot) && lastFar && std::fabs(time - lastTime) > longStep * time) {
            const RequiredLaunch c = requiredLaunch(e, time, shot, 1, true);
            if (c.known && c.miss > farShot) {
                lastShotMiss = c.miss;
                return c.settled ? sampleOf(time, c, true, sampleFlights - 1)
                                 : sampled(time, c.launch, sampleFlights - 1, true);
            }
        }
        const Sample s = sampled(time, shot, 1);
        lastShotMiss = s.known ? s.miss : INFINITY;
        if (lastShotMiss < acceptedMiss)
            return hits();
        // A shot far from the launch that the time asks for: solved on.
        return s.known && !s.settled ? sampled(time, s.launch, sampleFlights - 1) : s;
    }
};

// Closes in on the intercept in [below.time, above.time]: the excess is
// above 0 at `below` (or, where `below` is unknown, up to its time) and at
// most 0 at `above`. Inside the bracket the intercept is known to exist, so
// one coarse sample near the muzzle speed is not flown again finely: its
// launch is near enough to predict the next shot's, a fine one, but its
// sign may be the coarse flight's, so the bracket keeps its ends.
void closeIn(Search& search, Sample below, Sample above)
{
    Sample from = below.known && below.excess < -above.excess ? below : above;
    search.roughAllowed = true;
    for (int i = 0; i < bracketShots && !search.hit() && above.time - below.time > narrowestBracket; ++i) {
        double next = from.time - from.time * from.excess / (from.excess + from.time * from.rate);
        if (!(next > below.time && next < above.time))
            next = 0.5 * (below.time + above.time);
        const Sample s = search.at(next, predicted(from, next));
        if (!s.known)
            break;
        if (!s.rough)
            (s.excess > 0 ? below : above) = s;
        from = s;
    }
    search.roughAllowed = false;
}

Intercept earliestIntercept(Search& search)
{
    const Engagement& e = search.e;
    const ReachWindow window = reachWindow(e, 0);
    if (!window.possible)
        return search.found;
    // No round gets farther than (S + g T) T nor any target nearer than
    // |p| - |u| T: a time before which none can meet, and above 0.
    const double fastest = e.muzzleSpeed + length(shooterVelocityInAir(e)) + fastestTargetSpeed(e) +
                           gravity * maxFlightTime;
    const double opens = std::max(window.opens, length(e.target) / fastest);
    Sample s = search.sampled(opens, flatFireLaunch(e, opens), sampleFlights, true);
    Sample previous = provedAbove(opens);
    int halvings = 0;
    for (int i = 0; i < searchSamples && s.known && !search.hit(); ++i) {
        if (!(s.excess > 0)) {
            closeIn(search, previous, s);
            break;
        }
        // A dip between the samples that the step passed over: look at its
        // lowest point, and again into the lower side, a few times.
        if (previous.known) {
            Sample a = previous, b = s;
            for (int look = 0; look < dipLooks; ++look) {
                const Low low = lowestBetween(a, b);
                if (!(low.excess < 0))
                    break;
                const Sample m = search.at(low.time, predicted(a, low.time));
                if (!m.known)
                    break;
                if (!(m.excess > 0)) {
                    closeIn(search, a, m);
                    return search.found;
                }
                (lowestBetween(a, m).excess < lowestBetween(m, b).excess ? b : a) = m;
            }
        }
        if (!(s.time < maxFlightTime))
            break;
        // While the excess rises, the bound may prove that the target stays
        // out of reach for a while, or for good.
        if (s.rate >= 0) {
            const ReachWindow later = reachWindow(e, s.time);
            if (!later.possible)
                break;
            if (later.opens > s.time) {
                // Too far on for the launch now to predict the launch then.
                previous = provedAbove(later.opens);
                s = search.at(later.opens, flatFireLaunch(e, later.opens));
                continue;
            }
        }
        double next = s.time + std::max(growth * s.time, minimumStep);
        // Newton's step on T e(T), which is nearly linear in T where the
        // excess falls as 1/T (early in the flight, and in a vacuum).
        const double scaledRate = s.excess + s.time * s.rate;
        if (scaledRate < 0)
            next = std::min(s.time - s.time * s.excess / scaledRate, s.time + farthestStep * s.time);
        // A target that turns fast (a slow one with a large acceleration
        // across its velocity) makes the excess swing with its turn: a
        // step spans a fraction of a turn at most, so that the dip watch
        // sees each swing; or, where the excess stands too high for any
        // swing to take it below 0 on the way, further. The target's turn
        // moves it at its speed at most (largest at an end of the step: it
        // changes linearly), which moves the launch, and the excess, at
        // `swing` at most: by the sample's rate and the swing there and
        // back, the excess falls at `fall` at most.
        if (e.path.turnRate > 0) {
            const double speed = std::max(speedAt(e.path, s.time), speedAt(e.path, next));
            const double swing = speed * launchPerMove(search.sensitivity);
            const double fall = 2.0 * swing - s.rate;
            const double clear = fall > 0 ? s.excess / fall : INFINITY;
            next = std::min(next, s.time + std::max(turnFraction * 2 * pi / e.path.turnRate, clear));
        }
        next = std::min(next, maxFlightTime);
        previous = s;
        s = search.at(next, predicted(previous, next));
        // A launch that its flights did not settle was predicted too far
        // (a target that turns, a heavy round): a shorter step predicts
        // it better.
        while (halvings < shorterSteps && s.known && !s.settled && !search.hit()) {
            ++halvings;
            next = previous.time + 0.5 * (next - previous.time);
            s = search.at(next, predicted(previous, next));
        }
    }
    return search.found;
}

// The step in flight time to the root of the excess: Newton's, or where
// the excess curves (two intercepts near merging, where each of Newton's
// steps falls about half short), the nearer root of its parabola with
// curvature `curving`.
double timeStep(double excess, double rate, double curving)
{
    const double discriminant = rate * rate - 2.0 * curving * excess;
    if (!(curving != 0) || !(discriminant >= 0))
        return -excess / rate;
    return -2.0 * excess / (rate + std::copysign(std::sqrt(discriminant), rate));
}

// Shots at the muzzle speed from (time, direction), each corrected from the
// last one's miss through `sensitivity` while the correction is small: the
// barrel turned across itself so that, to first order, the round meets
// the target at the shot's time with the speed the excess asks, and the
// flight time moved to the excess's root, the turn with it. A shot that
// hits is the answer, and its correction the start for the next search
// (kept as the answer, the shots' misses would add up from frame to
// frame); without a hit, the start is where the shots got to.
Intercept chordShots(const Engagement& e, double time, Vector3 direction, const LaunchSensitivity& sensitivity)
{
    const Vector3 air = shooterVelocityInAir(e);
    // The last shot's time, and the barrel direction, excess and rates
    // that its miss asked for.
    double lastTime = 0, lastExcess = 0, lastRate = 0;
    Vector3 lastAim{0, 0, 0}, lastTurnRate{0, 0, 0};
    for (int i = 0; i < followingShots; ++i) {
        const Vector3 launch = air + e.muzzleSpeed * direction;
        const Shot s = shotAt(e, time, launch);
        const double miss = length(s.miss);
        if (!s.flown || !std::isfinite(miss))
            break;
        // Two directions across the barrel, and what each, and the speed,
        // move the round by.
        const Vector3 level = cross(direction, {0, 1, 0});
        const Vector3 across = length(level) > 0 ? (1.0 / length(level)) * level : Vector3{1, 0, 0};
        const Vector3 over = cross(across, direction);
        const LaunchSensitivity here = carried(sensitivity, launch, time);
        const Vector3 byAcross = e.muzzleSpeed * moved(here, across);
        const Vector3 byOver = e.muzzleSpeed * moved(here, over);
        const Vector3 bySpeed = moved(here, direction);
        const double det = dot(byAcross, cross(byOver, bySpeed));
        const auto solved = [&](Vector3 goal) {
            return Vector3{dot(goal, cross(byOver, bySpeed)) / det, dot(byAcross, cross(goal, bySpeed)) / det,
                           dot(byAcross, cross(byOver, goal)) / det};
        };
        // The turns (rad) and the excess of speed that put the round on the
        // target at the shot's time, and their rates as the time grows.
        const Vector3 fix = solved(-1.0 * s.miss);
        const Vector3 rate = solved(s.targetVelocity - s.velocity);
        const Vector3 aim = direction + fix.v1 * across + fix.v2 * over;
        const Vector3 turnRate = rate.v1 * across + rate.v2 * over;
        // The rates through sensitivities from another flight are off by
        // nearly the same from shot to shot, which matters where the
        // excess's rate is small (two intercepts near merging): after the
        // first shot, the rates are the last two shots' differences, with
        // the curvatures the rates' differences give.
        double excessRate = rate.v3, curving = 0;
        Vector3 aimRate = turnRate, aimCurving{0, 0, 0};
        if (i > 0 && time != lastTime) {
            const double step = time - lastTime;
            curving = (rate.v3 - lastRate) / step;
            excessRate = (fix.v3 - lastExcess) / step + 0.5 * curving * step;
            aimCurving = (1.0 / step) * (turnRate - lastTurnRate);
            aimRate = (1.0 / step) * (aim - lastAim) + (0.5 * step) * aimCurving;
        }
        const double later = timeStep(fix.v3, excessRate, curving);
        const Vector3 turned = aim + later * (aimRate + (0.5 * later) * aimCurving);
        const bool trusted = length(turned - direction) < largestFollowingTurn &&
                             std::fabs(later) < largestFollowingTime * time && time + later <= maxFlightTime;
        const AimHint corrected =
            trusted ? AimHint{time + later, (1.0 / length(turned)) * turned, sensitivity} : AimHint{time, direction, sensitivity};
        if (miss < acceptedMiss)
            return {true, direction, time, length(targetOverGroundAt(e, time)), corrected};
        if (!trusted)
            break;
        lastTime = time;
        lastExcess = fix.v3;
        lastRate = rate.v3;
        lastAim = aim;
        lastTurnRate = turnRate;
        time = corrected.flightTime;
        direction = corrected.direction;
    }
    // No hit: where the shots got to.
    return {false, {0, 0, 0}, 0, 0, {time, direction, sensitivity}};
}

} // namespace

Intercept findIntercept(const Engagement& e)
{
    Search s{e, {false, {0, 0, 0}, 0, 0, {}}, INFINITY, 0, false, {}};
    return earliestIntercept(s);
}

Intercept interceptNear(const Engagement& e, const AimHint& hint)
{
    const Intercept following = chordShots(e, hint.flightTime, hint.direction, hint.sensitivity);
    if (following.found)
        return following;
    const AimHint& from = following.next;
    Search search{e, {false, {0, 0, 0}, 0, 0, {}}, INFINITY, 0, false, hint.sensitivity};
    Sample s = search.at(from.flightTime, shooterVelocityInAir(e) + e.muzzleSpeed * from.direction);
    for (int i = 0; i < nearSteps && s.known && !search.hit() && s.rate < 0; ++i) {
        const double next = s.time - s.excess / s.rate;
        if (!(next > 0 && next <= maxFlightTime))
            break;
        s = search.at(next, predicted(s, next));
    }
    return search.found;
}
