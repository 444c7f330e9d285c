// The tracker: a target's position, velocity and acceleration estimated
// from the positions a script sees, frame by frame.
//
// Each track is a Kalman filter whose model is the steady turn: position,
// velocity and acceleration on each axis, with da/dt = -w^2 v, w the turn
// rate |v x a| / |v|^2 of the estimate so far (0 flies straight at constant
// acceleration). A steady turn is that model's own motion, so exact
// positions of one are followed exactly, from a few samples; a change of
// manoeuvre is the model's noise, a white jerk. The three axes share one
// model and one measurement error, so they share one covariance. Under
// noise the filter averages over about a second or two; with exact
// positions it rests on the last few.
#pragma once

#include "aiming/vectors.h"
#include "rules.h"

#include <array>


struct TrackEstimate {
    Vector3 position, velocity, acceleration; // world axes, m, m/s, m/s^2
    double span;                              // s since the track's first sample, at most trackMemory
};

// The covariance shared by the three axes: position, velocity and
// acceleration of one axis, symmetric, by rows.
using Covariance = std::array<std::array<double, 3>, 3>;

// The last readings of the samples' error's variance, m^2 per axis, and
// the same in order.
struct Readings {
    std::array<double, 16> values; // newest at next - 1
    std::array<double, 16> sorted; // the first count, ascending
    int count, next;
};

// A track fed without sigma tells its samples' error from the samples. Its
// covariance is then kept in two shares: the model's own (the first
// sample's velocity and acceleration unknown, the white jerk since), in
// `covariance`, and the samples' error's per unit of its variance, in
// `unitNoise`, each carried through the gains the estimate was made with;
// so each innovation, less the model's share, over the error's share,
// reads the error's variance whatever the variance taken so far, and the
// estimate's covariance is the model's share plus that variance times the
// error's. But a manoeuvre the estimate lags behind (a turn whose plane
// rolls) reads as error too; the samples' fourth divided difference reads
// the error without it, from the fifth sample on, and the smaller of the
// two readings' medians is the variance (a median, so that the few large
// readings where a manoeuvre begins are not taken for noise): 0 for exact
// samples, q^2/12 for positions rounded to q, the noise's variance for
// noisy ones.
struct NoiseWatch {
    bool told; // the samples' error is told from them
    Covariance unitNoise;
    Readings innovations, differences;
    double variance; // m^2, per axis
};

// One position that entered a track's estimate.
struct Sample {
    double time; // s
    Vector3 position; // m
};
constexpr int fitSamples = 4;
constexpr int keptSamples = 5;

struct Track {
    unsigned long fed;  // when it was last fed, in feeds of the tracker
    double started;     // time of the track's first sample, s
    double time;        // time of the estimate, s: the last sample's that entered it
    Vector3 position, velocity, acceleration;
    Covariance covariance;
    NoiseWatch noise;
    std::array<Sample, keptSamples> recent; // the last samples that entered, newest first (the last at 0)
    int recentCount;
};

// The tracks, and beside them which slots are used and by which id, in
// arrays of their own: a look-up reads them and no track. It starts where
// the last one ended (a script that tracks and aims at each contact in
// turn asks for the same track, then the next).
struct Tracker {
    std::array<Track, trackCount> tracks;
    std::array<bool, trackCount> used;
    std::array<double, trackCount> ids;
    int lastFound;
    unsigned long feeds;
};

// The track of `id`, or null.
Track* findTrack(Tracker& tracker, double id);

// What a sample did: the estimate at its time, the slot of its track, and
// whether the track started afresh with it (a new id, a gap beyond the
// memory, a jump no target makes), so that whatever was kept beside the
// track before is another target's.
struct Fed {
    TrackEstimate estimate;
    int slot;
    bool started;
};

// A sample of `id` at `time`: position in world axes, m, and its standard
// error per axis, m, or unknownError where the samples' error is to be
// told from the samples themselves. The arguments must be finite and sigma
// 0 or more, or unknownError.
constexpr double unknownError = -1;
Fed feed(Tracker& tracker, double id, double time, Vector3 position, double sigma);

// The slot of one of the tracker's tracks, 0 to trackCount - 1.
int slotOf(const Tracker& tracker, const Track& track);

// Whether `time` is within the track's memory of its last sample.
bool remembers(const Track& track, double time);

// The track's estimate carried to `time` by its model.
TrackEstimate predicted(const Track& track, double time);

void forget(Tracker& tracker, double id);
