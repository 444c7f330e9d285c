#include "first_search.h"

#include "reach_bound.h"
#include "sample_policy.h"

#include <algorithm>
#include <cmath>

namespace {

// Samples of one search, at most.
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
// Looks into a suspected dip, at most.
constexpr int dipLooks = 4;
// Shots inside a bracket, at most; closing in stops where the bracket is
// this narrow, s, or this fraction of its flight time where that is under
// a second (a target a nanometre from the muzzle is met in a picosecond).
constexpr int bracketShots = 24;
constexpr double narrowestBracket = 1e-12;

// The lowest point of the cubic through two samples' excesses and rates,
// and its time.
struct Low {
    double excess, time;
    double curvature; // of the cubic there, m/s^3: 0 at an end
};

Low lowestBetween(const Sample& a, const Sample& b)
{
    const double h = b.time - a.time;
    // p(s) = c3 s^3 + c2 s^2 + c1 s + c0 on s in [0, 1].
    const double c0 = a.excess, c1 = h * a.rate;
    const double c2 = 3.0 * (b.excess - a.excess) - h * (2.0 * a.rate + b.rate);
    const double c3 = 2.0 * (a.excess - b.excess) + h * (a.rate + b.rate);
    Low low = a.excess < b.excess ? Low{a.excess, a.time, 0} : Low{b.excess, b.time, 0};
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
            low = {p, a.time + s * h, (6.0 * c3 * s + 2.0 * c2) / (h * h)};
    }
    return low;
}

// Closes in on the intercept in [below.time, above.time]: the excess is
// above 0 at `below` (or, where `below` was not flown, up to its time) and
// at most 0 at `above`. Inside the bracket the intercept is known to exist,
// so the first coarse sample near the muzzle speed is not flown again
// finely: its launch is near enough to predict the next shot's, a fine one,
// but its sign may be the coarse flight's, so the bracket keeps its ends.
void closeIn(SamplePolicy& policy, Sample below, Sample above)
{
    Sample from = below.flown && below.excess < -above.excess ? below : above;
    Roughness roughness = Roughness::mayStayRough;
    const double narrowest = narrowestBracket * std::min(1.0, above.time);
    for (int i = 0; i < bracketShots && !policy.found.found && above.time - below.time > narrowest; ++i) {
        double next = from.time - from.time * from.excess / (from.excess + from.time * from.rate);
        if (!(next > below.time && next < above.time))
            next = 0.5 * (below.time + above.time);
        const Sampled s = policy.at(next, predicted(from, next), roughness);
        if (s.outcome != Outcome::sampled)
            break;
        if (s.sample.rough)
            roughness = Roughness::refined;
        else
            (s.sample.excess > 0 ? below : above) = s.sample;
        from = s.sample;
    }
}

// A sample above 0 kept among the proof's last, with where the target is
// then.
void keep(SearchProof& proof, const Sample& s, Vector3 target)
{
    if (proof.count == static_cast<int>(proof.seen.size())) {
        std::copy(proof.seen.begin() + 1, proof.seen.end(), proof.seen.begin());
        --proof.count;
    }
    proof.seen[proof.count++] = {s.time, s.excess, target};
}

// A sample kept among a search's margins, after `previous` where that was
// flown: both margins at most the low between them.
void keepMargin(NoneProof& none, const Sample& s, Vector3 target, const Sample& previous, double perMove)
{
    if (!none.kept)
        return;
    if (none.count == static_cast<int>(none.seen.size())) {
        none.kept = false;
        return;
    }
    double margin = s.excess;
    if (none.count == 0) {
        none.firstRate = s.rate;
    } else if (previous.flown) {
        const double low = lowestBetween(previous, s).excess;
        margin = std::min(margin, low);
        none.seen[none.count - 1].margin = std::min(none.seen[none.count - 1].margin, low);
    }
    none.seen[none.count++] = {s.time, margin, perMove, target};
}

// A sample whose launch did not settle (a far guess: a long lob from flat
// fire, or a step the halvings could not shorten enough) has an excess of
// no known sign: it is solved on from its own launch, at its time, a few
// times.
constexpr int settlingSolves = 4;

Sampled settledAt(SamplePolicy& policy, Sampled s)
{
    for (int i = 0; i < settlingSolves && s.outcome == Outcome::sampled && !s.sample.settled && !policy.found.found; ++i)
        s = policy.at(s.sample.time, s.sample.launch);
    return s;
}

// The search's first sample, at `time`, from flat fire. A long lob's may
// not settle however long it is solved on: from flat fire, Newton's steps
// follow the launches of ever faster, flatter flights that no longer
// exist so late, the launch growing without end. It is then solved from
// the launch a vacuum asks, whose arc is the lob's.
Sampled firstSample(SamplePolicy& policy, double time)
{
    const Sampled s = settledAt(policy, policy.first(time, flatFireLaunch(policy.e, time)));
    if (s.outcome != Outcome::sampled || s.sample.settled || policy.found.found)
        return s;
    const Vector3 lob = (1.0 / time) * targetAt(policy.e, time) + Vector3{0, 0.5 * gravity * time, 0};
    const Sampled l = settledAt(policy, policy.first(time, lob));
    return l.outcome == Outcome::sampled && l.sample.settled ? l : s;
}

} // namespace

Intercept findIntercept(const Engagement& e, double before, SearchProof* proof)
{
    SearchProof ignored;
    SearchProof& seen = proof ? *proof : ignored;
    seen.dip.seen = false;
    seen.count = 0;
    // Kept only where a search to maxFlightTime samples the excess and ends
    // with none, by the rules below.
    seen.none.kept = false;
    seen.none.count = 0;
    SamplePolicy policy{.e = e};
    const AcrossBound across = acrossBoundOf(e);
    const ReachWindow window = reachWindow(e, 0, across);
    if (!window.possible || !(window.opens < before))
        return policy.found;
    seen.none.kept = before == maxFlightTime;
    // No round gets farther than (S + g T) T nor any target nearer than
    // |p| - |u| T: a time before which none can meet, and above 0.
    const double fastest = e.muzzleSpeed + length(shooterVelocityInAir(e)) + fastestTargetSpeed(e) +
                           gravity * maxFlightTime;
    const double opens = std::max(window.opens, length(e.target) / fastest);
    if (!(opens < before)) {
        seen.none.kept = false;
        return policy.found;
    }
    Sampled s = firstSample(policy, opens);
    // Below 0 already at the opening, where the bound is tight: the
    // intercept is between the last time the bound held the target beyond
    // it and the opening.
    Sample previous = provedAbove(window.provedUntil);
    int halvings = 0;
    // Whether the search ran to its end above 0: at `before`, or where the
    // bound proved the rest beyond reach.
    bool ended = false;
    for (int i = 0; i < searchSamples && s.outcome == Outcome::sampled && !policy.found.found; ++i) {
        if (!(s.sample.excess > 0)) {
            closeIn(policy, previous, s.sample);
            break;
        }
        // A dip between the samples that the step passed over: look at its
        // lowest point, and again into the lower side, a few times.
        const Vector3 target = targetOverGroundAt(e, s.sample.time);
        keep(seen, s.sample, target);
        if (proof)
            keepMargin(seen.none, s.sample, target, previous, launchPerMove(policy.sensitivity));
        if (previous.flown) {
            const Low low = lowestBetween(previous, s.sample);
            if (low.curvature > 0 && (!seen.dip.seen || low.excess < seen.dip.excess))
                seen.dip = {true, low.time, low.excess, low.curvature, predicted(previous, low.time)};
            Sample a = previous, b = s.sample;
            for (int look = 0; look < dipLooks; ++look) {
                const Low low = lowestBetween(a, b);
                if (!(low.excess < 0))
                    break;
                const Sampled m = policy.at(low.time, predicted(a, low.time));
                if (m.outcome != Outcome::sampled)
                    break;
                if (!(m.sample.excess > 0)) {
                    closeIn(policy, a, m.sample);
                    seen.none.kept = false;
                    return policy.found;
                }
                (lowestBetween(a, m.sample).excess < lowestBetween(m.sample, b).excess ? b : a) = m.sample;
            }
        }
        const Sample& now = s.sample;
        if (!(now.time < before)) {
            ended = true;
            break;
        }
        // While the excess rises, the bound may prove that the target stays
        // out of reach for a while, or for good.
        if (now.rate >= 0) {
            const ReachWindow later = reachWindow(e, now.time, across);
            if (!later.possible || !(later.opens < before)) {
                ended = true;
                break;
            }
            if (later.opens > now.time) {
                // Too far on for the launch now to predict the launch then.
                seen.none.kept = false;
                previous = provedAbove(later.provedUntil);
                s = policy.at(later.opens, flatFireLaunch(e, later.opens));
                continue;
            }
        }
        double next = now.time + std::max(growth * now.time, minimumStep);
        // Newton's step on T e(T), which is nearly linear in T where the
        // excess falls as 1/T (early in the flight, and in a vacuum).
        const double scaledRate = now.excess + now.time * now.rate;
        if (scaledRate < 0)
            next = std::min(now.time - now.time * now.excess / scaledRate, now.time + farthestStep * now.time);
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
            const double speed = std::max(speedAt(e.path, now.time), speedAt(e.path, next));
            const double swing = speed * launchPerMove(policy.sensitivity);
            const double fall = 2.0 * swing - now.rate;
            const double clear = fall > 0 ? now.excess / fall : INFINITY;
            next = std::min(next, now.time + std::max(turnFraction * 2 * pi / e.path.turnRate, clear));
        }
        // Where the target stops (its speed falls to 0 and its acceleration
        // ends), its path has a kink, and the cubic through two samples on
        // either side of it may pass over a dip: a step ends there.
        if (now.time < e.path.stops && e.path.stops < next)
            next = e.path.stops;
        next = std::min(next, before);
        previous = now;
        s = policy.at(next, predicted(previous, next));
        // A launch that its flights did not settle was predicted too far
        // (a target that turns, a heavy round): a shorter step predicts
        // it better.
        while (halvings < shorterSteps && s.outcome == Outcome::sampled && !s.sample.settled &&
               !policy.found.found) {
            ++halvings;
            next = previous.time + 0.5 * (next - previous.time);
            s = policy.at(next, predicted(previous, next));
        }
        s = settledAt(policy, s);
    }
    seen.none.kept = seen.none.kept && ended && !policy.found.found && seen.none.count > 0;
    return policy.found;
}
