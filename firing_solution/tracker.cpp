#include "tracker.h"

#include <algorithm>
#include <cmath>

namespace {

// The white jerk that a change of manoeuvre is taken as, m^2/s^5: with
// positions of 0.5 m standard error at 60 Hz the filter then averages over
// about a second and a half.
constexpr double jerkNoise = 1.0;
// Exact positions (sigma 0) are the model's own motion wherever it holds,
// so their estimate should rest on the last few samples, a fraction of a
// second, whatever the rate; but the filter's memory in samples grows as
// they come further apart (at 5 Hz a turn begun was followed within 0.5 m
// only after 1.5 s). Before an exact sample that comes more than this
// after the last, s, what the estimate carries is made the less certain by
// (dt / exactInterval)^2: then a turn begun is followed from about 0.5 s
// on at any rate, and at 60 Hz and faster nothing changes.
constexpr double exactInterval = 1.0 / 60.0;
// What is known of a new track's velocity and acceleration, per axis: any
// aircraft's, m/s and m/s^2.
constexpr double firstSpeed = 1e3;
constexpr double firstAcceleration = 1e2;
// Below this turn angle in one step, rad, the turn's terms come from their
// series.
constexpr double smallStepTurn = 1e-2;

// The model's motion over dt at turn rate w, for one axis:
//   x(dt) = x + v sin(w dt)/w + a (1 - cos(w dt))/w^2,
//   v(dt) = v cos(w dt) + a sin(w dt)/w,
//   a(dt) = -v w sin(w dt) + a cos(w dt).
struct Transition {
    std::array<std::array<double, 3>, 3> f;
};

Transition transition(double w, double dt)
{
    const double x = w * dt;
    double s, oneLessCos, cosine;
    if (std::fabs(x) < smallStepTurn) {
        const double x2 = x * x;
        s = dt * (1.0 - x2 / 6.0 * (1.0 - x2 / 20.0));                       // sin(x)/w
        oneLessCos = 0.5 * dt * dt * (1.0 - x2 / 12.0 * (1.0 - x2 / 30.0)); // (1 - cos x)/w^2
        cosine = 1.0 - 0.5 * x2 * (1.0 - x2 / 12.0);
    } else {
        s = std::sin(x) / w;
        oneLessCos = 2.0 * std::sin(0.5 * x) * std::sin(0.5 * x) / (w * w);
        cosine = std::cos(x);
    }
    return {{{{1.0, s, oneLessCos}, {0.0, cosine, s}, {0.0, -w * w * s, cosine}}}};
}

double turnRate(Vector3 v, Vector3 a)
{
    const double speed2 = dot(v, v);
    return speed2 > 0 ? length(cross(v, a)) / speed2 : 0.0;
}

double turnRate(const Track& t)
{
    return turnRate(t.velocity, t.acceleration);
}

// Position, velocity and acceleration carried over dt on every axis.
void carry(const Transition& m, Vector3& x, Vector3& v, Vector3& a)
{
    const auto& f = m.f;
    const Vector3 x1 = x + f[0][1] * v + f[0][2] * a;
    const Vector3 v1 = f[1][1] * v + f[1][2] * a;
    const Vector3 a1 = f[2][1] * v + f[2][2] * a;
    x = x1, v = v1, a = a1;
}

// A covariance made `factor` times less certain.
Covariance scaled(Covariance p, double factor)
{
    for (auto& row : p)
        for (double& e : row)
            e = factor * e;
    return p;
}

// F P F', without the white jerk.
Covariance carriedCovariance(const Transition& m, const Covariance& p)
{
    const auto& f = m.f;
    Covariance fp{}, next{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            fp[i][j] = f[i][0] * p[0][j] + f[i][1] * p[1][j] + f[i][2] * p[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            next[i][j] = fp[i][0] * f[j][0] + fp[i][1] * f[j][1] + fp[i][2] * f[j][2];
    return next;
}

// F P F' + Q, Q the white jerk's over dt.
Covariance predictedCovariance(const Transition& m, const Covariance& p, double dt)
{
    Covariance next = carriedCovariance(m, p);
    const double h = std::fabs(dt), h2 = h * h, h3 = h2 * h;
    const double q[3][3] = {{h2 * h3 / 20.0, h2 * h2 / 8.0, h3 / 6.0},
                            {h2 * h2 / 8.0, h3 / 3.0, h2 / 2.0},
                            {h3 / 6.0, h2 / 2.0, h}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            next[i][j] += jerkNoise * q[i][j];
    return next;
}

double spanOf(const Track& t)
{
    return std::fmin(t.time - t.started, trackMemory);
}

TrackEstimate estimateOf(const Track& t)
{
    return {t.position, t.velocity, t.acceleration, spanOf(t)};
}

// An innovation whose square, per axis, is this many times what the
// estimate foresaw is a manoeuvre begun, not the samples' error: for a
// Gaussian error the chance is about 1e-15 a sample. Where the error is
// small the filter averages long and, without this, follows a turn begun
// only seconds later (up to 7 m of miss half a second after a 5 g turn
// begins, positions rounded to 1 mm at 60 Hz).
constexpr double manoeuvreSurprise = 25;

// The median of the readings of the error's variance, scaled to their
// mean: for a Gaussian error a reading is chi-square with 3 degrees over 3,
// whose median is 0.789 of its mean.
constexpr double medianOfMean = 0.789;

// G P G' for G = I - K H: a share of the covariance through a gain.
Covariance throughGain(const Covariance& p, const std::array<double, 3>& k)
{
    Covariance next{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            next[i][j] = p[i][j] - k[i] * p[0][j] - k[j] * p[i][0] + k[i] * k[j] * p[0][0];
    return next;
}

// The samples' error's variance as the last keptSamples read it: their
// fourth divided difference, in which an aircraft's motion at these rates
// is all but 0 (a 9 g turn rolling at 90 deg/s reads 2e-6 m at 60 Hz)
// while each sample's error passes through by its coefficient.
double differenceReading(const std::array<Sample, keptSamples>& recent)
{
    Vector3 difference{0, 0, 0};
    double weights = 0;
    for (int i = 0; i < keptSamples; ++i) {
        double product = 1;
        for (int j = 0; j < keptSamples; ++j)
            if (j != i)
                product *= recent[i].time - recent[j].time;
        const double c = 1.0 / product;
        difference = difference + c * recent[i].position;
        weights += c * c;
    }
    return dot(difference, difference) / 3.0 / weights;
}

// The median of the readings with `reading` the newest: the oldest leaves
// the ordered ones where they are full, and the newest takes its place in
// order.
double medianAfter(Readings& r, double reading)
{
    // A reading that is no number (samples a hair apart in time) reads
    // nothing.
    if (std::isnan(reading))
        return r.count > 0 ? r.sorted[r.count / 2] : 0.0;
    const int size = static_cast<int>(r.values.size());
    auto end = r.sorted.begin() + r.count;
    if (r.count == size) {
        const auto oldest = std::find(r.sorted.begin(), end, r.values[r.next]);
        std::copy(oldest + 1, end, oldest);
        --end;
    } else {
        ++r.count;
    }
    const auto at = std::upper_bound(r.sorted.begin(), end, reading);
    std::copy_backward(at, end, end + 1);
    *at = reading;
    r.values[r.next] = reading;
    r.next = (r.next + 1) % size;
    return r.sorted[r.count / 2];
}

// One sample into a track fed without sigma, carried by `m` over dt: the
// innovation's reading of the error's variance, the variance, and the
// estimate through the gain that both shares give.
void updateTold(Track& t, const Transition& m, double dt, Vector3 sample)
{
    NoiseWatch& w = t.noise;
    carry(m, t.position, t.velocity, t.acceleration);
    Covariance model = predictedCovariance(m, t.covariance, dt);
    const Covariance noise = carriedCovariance(m, w.unitNoise);
    const Vector3 innovation = sample - t.position;
    double variance = medianAfter(w.innovations, (dot(innovation, innovation) / 3.0 - model[0][0]) / (noise[0][0] + 1.0));
    if (t.recentCount == keptSamples)
        variance = std::min(variance, medianAfter(w.differences, differenceReading(t.recent)));
    w.variance = std::max(0.0, variance / medianOfMean);
    // Exact samples more than exactInterval apart: the model's share
    // carried the less certain, as for a sigma of 0.
    if (w.variance == 0 && dt > exactInterval)
        model = predictedCovariance(m, scaled(t.covariance, (dt / exactInterval) * (dt / exactInterval)), dt);
    const double r = w.variance;
    // An innovation far beyond what the model's share and the error
    // explain: a manoeuvre has begun, and what the model carried is
    // taken as that much less certain.
    const double surprise = dot(innovation, innovation) / 3.0 / (model[0][0] + r * (noise[0][0] + 1.0));
    if (r > 0 && surprise > manoeuvreSurprise)
        model = scaled(model, surprise);
    const double innovationVariance = model[0][0] + r * (noise[0][0] + 1.0);
    std::array<double, 3> gain;
    for (int i = 0; i < 3; ++i)
        gain[i] = (model[i][0] + r * noise[i][0]) / innovationVariance;
    t.position = t.position + gain[0] * innovation;
    t.velocity = t.velocity + gain[1] * innovation;
    t.acceleration = t.acceleration + gain[2] * innovation;
    t.covariance = throughGain(model, gain);
    w.unitNoise = throughGain(noise, gain);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            w.unitNoise[i][j] += gain[i] * gain[j];
}

// Exact samples that come seldom (under 30 a second) are too few in the
// first second for the filter to settle on a turn: at 5 Hz, with a repeat
// every third frame, four positions, and aims off by metres. Where the
// last fitSamples exact samples lie on one steady turn, that turn is the
// estimate: for a turn rate the model's motion is linear in position,
// velocity and acceleration now, the same on each axis, so the least
// squares through the samples is one 3x3 system; its velocity and
// acceleration give the next turn rate, until the rate settles.
constexpr int fitIterations = 30;
constexpr double fitTolerance = 1e-7; // m, and 1e-12 of the position

void fitSteadyTurn(Track& t)
{
    if (t.recentCount < fitSamples)
        return;
    Vector3 p = t.position, v = t.velocity, a = t.acceleration;
    double w = turnRate(v, a);
    for (int iteration = 0; iteration < fitIterations; ++iteration) {
        // The normal equations N [p v a] = b, N = sum h h', h = (1, f01, f02).
        double n[3][3] = {}, b[3][3] = {}; // b[row][axis]
        for (int i = 0; i < fitSamples; ++i) {
            const Transition m = transition(w, t.recent[i].time - t.time);
            const double h[3] = {1.0, m.f[0][1], m.f[0][2]};
            const Vector3& x = t.recent[i].position;
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c)
                    n[r][c] += h[r] * h[c];
                b[r][0] += h[r] * x.v1, b[r][1] += h[r] * x.v2, b[r][2] += h[r] * x.v3;
            }
        }
        // Cramer's rule: the system is 3x3 and well apart where the
        // samples span a fifth of a second or more.
        const auto det = [](const double q[3][3]) {
            return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) -
                   q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) + q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
        };
        const double d = det(n);
        if (!(std::fabs(d) > 0))
            return;
        double solved[3][3]; // [unknown][axis]
        for (int k = 0; k < 3; ++k)
            for (int axis = 0; axis < 3; ++axis) {
                double q[3][3];
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c)
                        q[r][c] = c == k ? b[r][axis] : n[r][c];
                solved[k][axis] = det(q) / d;
            }
        p = {solved[0][0], solved[0][1], solved[0][2]};
        v = {solved[1][0], solved[1][1], solved[1][2]};
        a = {solved[2][0], solved[2][1], solved[2][2]};
        const double next = turnRate(v, a);
        const bool settled = std::fabs(next - w) <= 1e-13 * (1.0 + w);
        w = next;
        if (settled)
            break;
    }
    for (int i = 0; i < fitSamples; ++i) {
        const Transition f = transition(w, t.recent[i].time - t.time);
        const Vector3& x = t.recent[i].position;
        const Vector3 miss = p + f.f[0][1] * v + f.f[0][2] * a - x;
        if (!(length(miss) <= fitTolerance + 1e-12 * length(x)))
            return;
    }
    t.position = p, t.velocity = v, t.acceleration = a;
}

void start(Track& t, double time, Vector3 position, double sigma)
{
    const bool told = sigma == unknownError;
    sigma = std::max(sigma, 0.0);
    t.started = t.time = time;
    t.position = position;
    t.velocity = t.acceleration = {0, 0, 0};
    t.recent[0] = {time, position};
    t.recentCount = 1;
    t.covariance = {{{sigma * sigma, 0, 0},
                     {0, firstSpeed * firstSpeed, 0},
                     {0, 0, firstAcceleration * firstAcceleration}}};
    // A first sample without sigma: its error is all of its share.
    t.noise = {.told = told,
               .unitNoise = {{{1, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
               .innovations = {},
               .differences = {},
               .variance = 0};
}

// The slot of `id`'s track, and whether it is new: where `id` has none, a
// slot unused or else the one fed longest ago, now `id`'s.
struct Slot {
    int slot;
    bool fresh;
};

Slot slotFor(Tracker& tracker, double id)
{
    if (const Track* t = findTrack(tracker, id))
        return {slotOf(tracker, *t), false};
    int slot = 0;
    for (int i = 0; i < trackCount; ++i) {
        if (!tracker.used[i]) {
            slot = i;
            break;
        }
        if (tracker.tracks[i].fed < tracker.tracks[slot].fed)
            slot = i;
    }
    tracker.used[slot] = true;
    tracker.ids[slot] = id;
    tracker.lastFound = slot;
    return {slot, true};
}

} // namespace

Track* findTrack(Tracker& tracker, double id)
{
    for (int n = 0, i = tracker.lastFound; n < trackCount; ++n, i = i + 1 == trackCount ? 0 : i + 1) {
        if (tracker.ids[i] == id && tracker.used[i]) {
            tracker.lastFound = i;
            return &tracker.tracks[i];
        }
    }
    return nullptr;
}

Fed feed(Tracker& tracker, double id, double time, Vector3 position, double sigma)
{
    const auto [slot, fresh] = slotFor(tracker, id);
    Track& t = tracker.tracks[slot];
    t.fed = ++tracker.feeds;
    // A gap beyond the memory, either way (a clock set back), starts afresh.
    if (fresh || !remembers(t, time)) {
        start(t, time, position, sigma);
        return {estimateOf(t), slot, true};
    }
    // A sample no later than the estimate, or the last one again (the host
    // had no new position), tells nothing new.
    const Vector3 last = t.recent[0].position;
    if (!(time > t.time) || (position.v1 == last.v1 && position.v2 == last.v2 && position.v3 == last.v3))
        return {predicted(t, time), slot, false};
    const double dt = time - t.time;
    const Transition m = transition(turnRate(t), dt);
    // A sample farther from the last than any target flies describes none:
    // the track starts afresh (a filter told its error from the samples
    // would otherwise read the jump as noise).
    const bool jumped = !(length(position - last) < fastestSpeed * dt);
    for (int i = keptSamples - 1; i > 0; --i)
        t.recent[i] = t.recent[i - 1];
    t.recent[0] = {time, position};
    t.recentCount = std::min(t.recentCount + 1, keptSamples);
    if (sigma == unknownError) {
        // Without a sigma, the error is what the samples show.
        if (!t.noise.told)
            t.noise = {.told = true, .unitNoise = {}, .innovations = {}, .differences = {}, .variance = 0};
        updateTold(t, m, dt, position);
    } else {
        t.noise.told = false;
        carry(m, t.position, t.velocity, t.acceleration);
        const Covariance faded = sigma == 0 && dt > exactInterval
                                     ? scaled(t.covariance, (dt / exactInterval) * (dt / exactInterval))
                                     : t.covariance;
        Covariance p = predictedCovariance(m, faded, dt);
        // The position measured on each axis, with error sigma: the gain
        // and the covariance's update are the same for all three.
        const double innovationVariance = p[0][0] + sigma * sigma;
        const double gain[3] = {p[0][0] / innovationVariance, p[1][0] / innovationVariance,
                                p[2][0] / innovationVariance};
        const Vector3 innovation = position - t.position;
        t.position = t.position + gain[0] * innovation;
        t.velocity = t.velocity + gain[1] * innovation;
        t.acceleration = t.acceleration + gain[2] * innovation;
        const double row[3] = {p[0][0], p[0][1], p[0][2]};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                p[i][j] -= gain[i] * row[j];
        t.covariance = p;
    }
    t.time = time;
    const bool exact = sigma == 0 || (sigma == unknownError && t.noise.variance == 0);
    if (exact && dt > 2 * exactInterval)
        fitSteadyTurn(t);
    // Samples that make a target faster or harder turning than any (a jump
    // in a sliver of time) describe none: the track starts afresh.
    const bool started =
        jumped || !(length(t.velocity) < fastestSpeed && length(t.acceleration) < fastestAcceleration);
    if (started)
        start(t, time, position, sigma);
    return {estimateOf(t), slot, started};
}

int slotOf(const Tracker& tracker, const Track& track)
{
    return static_cast<int>(&track - tracker.tracks.data());
}

bool remembers(const Track& track, double time)
{
    return std::fabs(time - track.time) <= trackMemory;
}

TrackEstimate predicted(const Track& track, double time)
{
    TrackEstimate e = estimateOf(track);
    carry(transition(turnRate(track), time - track.time), e.position, e.velocity, e.acceleration);
    return e;
}

void forget(Tracker& tracker, double id)
{
    if (const Track* t = findTrack(tracker, id))
        tracker.used[slotOf(tracker, *t)] = false;
}
