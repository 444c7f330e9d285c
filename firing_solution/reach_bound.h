// A bound on how far the gun can reach, in closed form. The round's speed
// changes at -k|v|^2 - g (v/|v|).e2, never faster than g - k|v|^2 allows;
// so from a launch speed S it is at most the s(t) of ds/dt = g - k s^2,
// s(0) = S, and its distance from the muzzle at most the integral of s:
//   R(t) = ln(cosh(tau) + (S/vt) sinh(tau)) / k,  tau = sqrt(g k) t,
//   vt = sqrt(g/k);  R(t) = S t + g t^2 / 2 for k = 0.
// A target farther than R(t) at every t cannot be met.
#pragma once

#include "engagement.h"

// The first flight time from `from` on at which the target may be within
// reach: from `from` to it no intercept exists. `possible` is false where
// the bound proves that none exists up to maxFlightTime.
struct ReachWindow {
    bool possible;
    double opens; // s
};

ReachWindow reachWindow(const Engagement& e, double from);
