// A bound on how far the gun can reach, in closed form. The round's speed
// changes at -k|v|^2 - g (v/|v|).e2, never faster than g - k|v|^2 allows;
// so from a launch speed S it is at most the s(t) of ds/dt = g - k s^2,
// s(0) = S, and its distance from the muzzle at most the integral of s:
//   R(t) = ln(cosh(tau) + (S/vt) sinh(tau)) / k,  tau = sqrt(g k) t,
//   vt = sqrt(g/k);  R(t) = S t + g t^2 / 2 for k = 0.
// A target farther than R(t) at every t cannot be met.
//
// Over long flights under drag gravity has turned the round down, and a
// second bound holds it closer. Its velocity relative to the terminal
// fall, w = v + vt e2 (vt = sqrt(g/k)), changes at -k|v|v - k vt^2 e2, so
// that |w| = U never grows: dU/dt <= -k((U - vt)^2 + vt^2) while
// U >= 2 vt, and <= -k U^2 / 2 below. So the round stays within
//   F(t) = the integral of that bound on U
// of the point that falls from the muzzle at vt: with s = sqrt(g k) t and
// x = (U0 - vt)/vt, U0 the largest |w| at launch,
//   F(t) = vt t + ln(cos s + x sin s) / k        while U >= 2 vt,
//   F(t) = F(t1) + 2 ln(1 + k U1 (t - t1) / 2) / k  after (U1 = 2 vt, or
//   U0 from the start where U0 < 2 vt).
// A target that is farther than R(t) from the muzzle, or farther than F(t)
// from that falling point, cannot be met at t.
//
// The falling bound holds for one k only: under a drag that varies above a
// least, U can grow. For a named round a third bound takes its place:
// across the vertical drag alone slows the round, and at no less than the
// least drag its speed, heights and Mach numbers allow by then, so that
// its distance across the vertical from the muzzle is at most X(t), the
// integral of that speed's bound (reach_bound.cpp). A target farther than
// X(t) across the vertical cannot be met at t.
#pragma once

#include "engagement.h"

#include <array>

// The first flight time from `from` on at which the target may be within
// reach: from `from` to it no intercept exists. `possible` is false where
// the bound proves that none exists up to maxFlightTime. Where the bound is
// tight (a round fired straight down meets it: nothing but gravity and drag
// along the path), the target comes within its tolerance a hair after it
// is in reach; `provedUntil` is the last time at which it was beyond it,
// the lower end of a bracket that holds such an intercept.
struct ReachWindow {
    bool possible;
    double opens;       // s
    double provedUntil; // s, at most opens
};

// A named round's bound across the vertical, worked out once for an
// engagement: cells of the flight's time, each with the bound's distance
// and speed across where it starts and the rate it slows at. None (count
// 0) for a number.
struct AcrossCell {
    double from, distance, speed; // s, m, m/s
    double rate;                  // 1/s; in the last band (below the others), 1/m
};
constexpr int acrossCells = 55;
struct AcrossBound {
    int count;
    int lastBand; // the first cell of the last band
    std::array<AcrossCell, acrossCells> cells;
};
AcrossBound acrossBoundOf(const Engagement& e);

ReachWindow reachWindow(const Engagement& e, double from, const AcrossBound& across);
// Where the window from `from` opens, as reachWindow has it but without
// the falling bound's proof that the target stays beyond reach for good;
// or `until`, where the target is beyond the bound up to then: the window
// opens no earlier.
ReachWindow reachOpening(const Engagement& e, double from, double until, const AcrossBound& across);

// Whether the bounds prove a numeric k's target beyond reach by `margin`
// (m) at every flight time up to `end` (s, which may pass maxFlightTime):
// beyond the bound from the muzzle, and from where that no longer holds,
// beyond the falling bound, by the margin throughout. False for a named
// round (its bound across the vertical is not kept so).
bool provedBeyondBy(const Engagement& e, double margin, double end);
