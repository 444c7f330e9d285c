#include "tracker.h"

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

double turnRate(const Track& t)
{
    const double speed2 = dot(t.velocity, t.velocity);
    return speed2 > 0 ? length(cross(t.velocity, t.acceleration)) / speed2 : 0.0;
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

// F P F' + Q, Q the white jerk's over dt.
Covariance predictedCovariance(const Transition& m, const Covariance& p, double dt)
{
    const auto& f = m.f;
    Covariance fp{}, next{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            fp[i][j] = f[i][0] * p[0][j] + f[i][1] * p[1][j] + f[i][2] * p[2][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            next[i][j] = fp[i][0] * f[j][0] + fp[i][1] * f[j][1] + fp[i][2] * f[j][2];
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

void start(Track& t, double id, double time, Vector3 position, double sigma)
{
    t.used = true;
    t.id = id;
    t.started = t.time = time;
    t.lastSample = t.position = position;
    t.velocity = t.acceleration = {0, 0, 0};
    t.covariance = {{{sigma * sigma, 0, 0},
                     {0, firstSpeed * firstSpeed, 0},
                     {0, 0, firstAcceleration * firstAcceleration}}};
}

Track& slotFor(Tracker& tracker, double id)
{
    if (Track* t = findTrack(tracker, id))
        return *t;
    Track* oldest = &tracker.tracks[0];
    for (Track& t : tracker.tracks) {
        if (!t.used)
            return t;
        if (t.fed < oldest->fed)
            oldest = &t;
    }
    oldest->used = false;
    return *oldest;
}

} // namespace

Track* findTrack(Tracker& tracker, double id)
{
    for (Track& t : tracker.tracks)
        if (t.used && t.id == id)
            return &t;
    return nullptr;
}

Fed feed(Tracker& tracker, double id, double time, Vector3 position, double sigma)
{
    Track& t = slotFor(tracker, id);
    const int slot = slotOf(tracker, t);
    t.fed = ++tracker.feeds;
    // A gap beyond the memory, either way (a clock set back), starts afresh.
    if (!t.used || !remembers(t, time)) {
        start(t, id, time, position, sigma);
        return {estimateOf(t), slot, true};
    }
    // A sample no later than the estimate, or the last one again (the host
    // had no new position), tells nothing new.
    if (!(time > t.time) || (position.v1 == t.lastSample.v1 && position.v2 == t.lastSample.v2 &&
                             position.v3 == t.lastSample.v3))
        return {predicted(t, time), slot, false};
    const double dt = time - t.time;
    const Transition m = transition(turnRate(t), dt);
    carry(m, t.position, t.velocity, t.acceleration);
    Covariance faded = t.covariance;
    if (sigma == 0 && dt > exactInterval) {
        const double fade = (dt / exactInterval) * (dt / exactInterval);
        for (auto& row : faded)
            for (double& x : row)
                x = fade * x;
    }
    Covariance p = predictedCovariance(m, faded, dt);
    // The position measured on each axis, with error sigma: the gain and
    // the covariance's update are the same for all three.
    const double innovationVariance = p[0][0] + sigma * sigma;
    const double gain[3] = {p[0][0] / innovationVariance, p[1][0] / innovationVariance, p[2][0] / innovationVariance};
    const Vector3 innovation = position - t.position;
    t.position = t.position + gain[0] * innovation;
    t.velocity = t.velocity + gain[1] * innovation;
    t.acceleration = t.acceleration + gain[2] * innovation;
    const double row[3] = {p[0][0], p[0][1], p[0][2]};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p[i][j] -= gain[i] * row[j];
    t.covariance = p;
    t.time = time;
    t.lastSample = position;
    // Samples that make a target faster or harder turning than any (a jump
    // in a sliver of time) describe none: the track starts afresh.
    const bool started = !(length(t.velocity) < fastestSpeed && length(t.acceleration) < fastestAcceleration);
    if (started)
        start(t, id, time, position, sigma);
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
    if (Track* t = findTrack(tracker, id))
        t->used = false;
}
