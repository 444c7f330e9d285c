#include "tracked_search.h"

#include "reach_bound.h"
#include "restart.h"
#include "sample_policy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace {

// A followed answer is proved the earliest again at least this often, s:
// a dip that forms between two searches has this long to come down.
constexpr double recheckInterval = 0.25;
// The search is made again where the watched dip has come down to this
// fraction of its height when it was seen, or where the target's path has
// moved enough to take a sample seen above 0 down by this fraction.
constexpr double dipFall = 0.5;
// Samples within this fraction of the answer's flight time stand next to
// it, on its own way down to 0: the answer's own moves, not another's.
constexpr double nearAnswer = 0.9;
// The search is made again where the answer moved further from where the
// last ones led, s (from one answer, by followedRate a second more), or
// further from the newest answer than followedJump a second since: a
// flight time that runs on faster than that is an intercept merging with
// another and gone (at 0.5 a second the 50-contact frame took half as
// long again, its long flights searched every frame).
constexpr double followedDrift = 1e-3;
constexpr double followedRate = 0.5;
constexpr double followedJump = 5.0;
// Where the bound now opens before a kept none's first sample, that
// sample's margin, carried back at its rate, covers flights at most this
// fraction of its flight time before it.
constexpr double carriedBack = 0.1;
// Samples above 0 whose moves are watched from frame to frame, at most:
// of those a search saw before its answer (and not next to it), the
// lowest, which the least move of the target's path takes down to 0.
constexpr int watchedSamples = 4;
// A none the bounds prove with this much room, m, for flights up to
// recheckInterval beyond the longest, stands in the frames after while
// the target's path, the wind and the shooter move it by less (beyondStands).
constexpr double beyondMargin = 100.0;
// An intercept counts as earlier than the followed one this much before
// it, s (both are found within a millimetre of the target, a few
// microseconds of flight apart).
constexpr double earlierBy = 1e-3;

// How much the shooter's velocity through the air has changed since the
// last search was asked, m/s: it moves the launch one for one.
double shooterVelocityChange(const Engagement& e, const AimHistory& h)
{
    return length(shooterVelocityInAir(e) - h.checkedShooterVelocity);
}

// Whether the watched dip still stands above 0 high enough that no
// intercept has opened in it: one sample at its lowest point, which then
// moves by a Newton step on the excess's rate toward where the dip now is.
bool dipStands(const Engagement& e, AimHistory& h)
{
    Dip& dip = h.proof.dip;
    if (!dip.seen)
        return true;
    SamplePolicy policy{.e = e, .sensitivity = h.sensitivity};
    const Sampled s = policy.at(dip.time, dip.launch);
    if (s.outcome != Outcome::sampled || policy.found.found || !(s.sample.excess > dipFall * dip.excess))
        return false;
    const double moved = std::clamp(-s.sample.rate / dip.curvature, -0.1 * dip.time, 0.1 * dip.time);
    dip.time = dip.time + moved;
    dip.launch = predicted(s.sample, dip.time);
    return true;
}

// Whether the target's path, as now estimated, stands near enough the one
// the last proof was asked for that no sample it saw above 0 can have come
// down to 0: a move of the target at flight time t moves the launch by
// about launchPerMove (T/t)^2 a metre (the answer's sensitivities are at
// T; nearer flights move more, by 1/t in a vacuum and faster under drag),
// and the shooter's velocity moves it one for one.
bool pathStands(const Engagement& e, const AimHistory& h, Vector3 shooter, double time, double flightTime)
{
    const double perMove = launchPerMove(h.sensitivity);
    const double since = time - h.checkedAt;
    const Vector3 shooterMoved = shooter - h.checkedShooter;
    const double byShooter = shooterVelocityChange(e, h);
    for (int i = 0; i < h.proof.count; ++i) {
        const Seen& s = h.proof.seen[i];
        const double t = s.time - since; // the same moment of the target's
        if (!(t > 0 && t < nearAnswer * flightTime))
            continue;
        const double scale = flightTime / t;
        const Vector3 moved = targetOverGroundAt(e, t) + shooterMoved - s.target;
        if (!(length(moved) * perMove * scale * scale + byShooter < dipFall * s.excess))
            return false;
    }
    return true;
}

// Whether the last search's none still stands: it is recent; the bound
// still holds the target beyond reach before its first sample (or that
// sample's margin covers the flights between, the excess carried back at
// its rate), and after its last; and at each sample the target's move
// since, through the launch's change per metre there, and the shooter's
// change of velocity move the excess by less than half its margin.
bool noneStands(const Engagement& e, const AimHistory& h, double time)
{
    const NoneProof& none = h.proof.none;
    if (!none.kept || !(std::fabs(time - h.checkedAt) < recheckInterval))
        return false;
    const double byShooter = shooterVelocityChange(e, h);
    std::array<double, std::tuple_size_v<decltype(none.seen)>> moves{};
    for (int i = 0; i < none.count; ++i) {
        const Margin& m = none.seen[i];
        moves[i] = length(targetOverGroundAt(e, m.time) - m.target) * m.perMove + byShooter;
        if (!(moves[i] < dipFall * m.margin))
            return false;
    }
    const AcrossBound across = acrossBoundOf(e);
    const Margin& first = none.seen[0];
    const ReachWindow head = reachOpening(e, 0, (1 - carriedBack) * first.time, across);
    if (!head.possible)
        return true;
    const double before = first.time - head.opens;
    if (before > 0 && !(before <= carriedBack * first.time &&
                        first.margin - std::max(0.0, none.firstRate) * before - moves[0] > dipFall * first.margin))
        return false;
    const Margin& last = none.seen[none.count - 1];
    if (!(last.time < maxFlightTime))
        return true;
    const ReachWindow tail = reachWindow(e, last.time, across);
    return !tail.possible || !(tail.opens < maxFlightTime);
}

// Whether the none the bounds proved with room to spare still stands: it
// is recent, asked of the same gun, and the target's path as now estimated
// stays within the room of the one it was proved for, carried to now. At
// flight time t the target is then at most `apart` from where it was at
// t + since, beyond the bounds then by more than that, which grow with the
// time (the falling bound's point falls at vt: since vt more), by no more
// than t times the change of the shooter's velocity through the air.
bool beyondStands(const Engagement& e, const AimHistory& h, double time)
{
    const BeyondProof& b = h.beyond;
    const Engagement& p = b.engagement;
    const double since = time - b.at;
    if (!b.kept || !(since >= 0 && since < recheckInterval) || e.drag.table || !(e.drag.k == p.drag.k) ||
        !(e.muzzleSpeed == p.muzzleSpeed))
        return false;
    const double fall = p.drag.k > 0 ? std::sqrt(gravity / p.drag.k) * since : 0.0;
    const double apart = length(e.target - targetPointAt(p, since).position) +
                         driftBound(e.path, carriedOn(p.path, since), maxFlightTime) +
                         maxFlightTime * (length(e.wind - p.wind) + length(shooterVelocityInAir(e) - shooterVelocityInAir(p)));
    return apart + fall < beyondMargin;
}

// Whether an answer is where the last ones led: a curve through two or
// more carried to now lands within followedDrift of the next; from one,
// the lead is that answer. Either way the flight time moves on from the
// newest answer by up to followedJump a second since: one that runs
// faster (an intercept that merges with another and is gone, the curve's
// lead then landing on a later one) is searched before.
bool whereLed(const AimHistory& h, const Intercept& answer, const AimHint& lead, double time)
{
    const AimPoint& newest = h.points[h.count - 1];
    const double since = std::fabs(time - newest.at);
    const double drift = h.count < 2 ? followedDrift + followedRate * since : followedDrift;
    return std::fabs(answer.flightTime - lead.flightTime) < drift &&
           std::fabs(answer.flightTime - newest.flightTime) < followedDrift + followedJump * since;
}

// Of the samples a search saw before its answer at `flightTime`, keeps
// watchedSamples of the lowest, leaving out those next to the answer (on
// its own way down to 0).
void keepLowest(SearchProof& proof, double flightTime)
{
    const auto end = std::remove_if(proof.seen.begin(), proof.seen.begin() + proof.count,
                                    [&](const Seen& s) { return !(s.time < nearAnswer * flightTime); });
    const int count = static_cast<int>(end - proof.seen.begin());
    const int kept = std::min(count, watchedSamples);
    std::partial_sort(proof.seen.begin(), proof.seen.begin() + kept, end,
                      [](const Seen& a, const Seen& b) { return a.excess < b.excess; });
    proof.count = kept;
}

// Keeps what a search that proved an answer the earliest was asked.
void checked(AimHistory& h, const Engagement& e, Vector3 shooter, double time)
{
    h.checkedAt = time;
    h.checkedShooter = shooter;
    h.checkedShooterVelocity = shooterVelocityInAir(e);
}

} // namespace

Intercept trackedIntercept(const Engagement& e, AimHistory& history, Vector3 shooter, double time)
{
    if (history.count > 0) {
        const AimHint lead = leadAt(history, time);
        const Intercept followed = interceptNear(e, lead);
        if (followed.found) {
            // Where the last proof is recent, the answer is where the last
            // ones led, and neither the dip it saw nor the target's path
            // has moved far since, the answer stands; otherwise the search
            // before it proves it the earliest, or finds one earlier.
            if (std::fabs(time - history.checkedAt) < recheckInterval && whereLed(history, followed, lead, time) &&
                pathStands(e, history, shooter, time, followed.flightTime) && dipStands(e, history)) {
                remember(history, followed, true, time);
                return followed;
            }
            const Intercept earlier = findIntercept(e, followed.flightTime - earlierBy, &history.proof);
            checked(history, e, shooter, time);
            const Intercept& answer = earlier.found ? earlier : followed;
            keepLowest(history.proof, answer.flightTime);
            remember(history, answer, !earlier.found, time);
            return answer;
        }
    }
    // None last time, and nothing since that could open one.
    if (beyondStands(e, history, time) || noneStands(e, history, time))
        return Intercept::none();
    // A none that kept no margins last time: proved again by the bounds with
    // room to spare, it stands for the frames after. (The last search's
    // proof keeps no none, and a followed answer starts from a search
    // again, so that proof is not read before it is made anew.)
    if (history.beyond.boundsAlone && provedBeyondBy(e, beyondMargin, maxFlightTime + recheckInterval)) {
        remember(history, Intercept::none(), false, time);
        history.beyond = {.kept = true, .at = time, .engagement = e, .boundsAlone = true};
        return Intercept::none();
    }
    const Intercept found = findIntercept(e, maxFlightTime, &history.proof);
    checked(history, e, shooter, time);
    keepLowest(history.proof, found.flightTime);
    remember(history, found, false, time);
    history.beyond.kept = false;
    history.beyond.boundsAlone = !found.found && !history.proof.none.kept;
    return found;
}
