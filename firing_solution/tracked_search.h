// aim's search at a track: from the last frame's answer where there is
// one (restart.h), held to be the earliest intercept as solve's search
// (first_search.h) would find it on the same estimate.
//
// Frame by frame the followed answer moves smoothly, but an earlier
// intercept can open before it: the excess e(T) dips below 0 somewhere
// earlier (a target that decelerates, or turns back). Such a dip is seen,
// above 0, by the search that proved the answer the earliest: its lowest
// point is watched every frame, one sample there, and so are the lowest
// of its samples, against the target's move there; the search before the
// answer is made again where the dip has come down, where a sample's
// margin no longer stands, where the answer moved more than the last ones
// led (or ran on from the newest faster than followedJump allows), and at
// least every recheckInterval.
#pragma once

#include "aim_history.h"
#include "intercept.h"

// The earliest intercept for a track at `time`, from a shooter at `shooter`
// (world axes, m), starting from its history and keeping the next start
// there.
Intercept trackedIntercept(const Engagement& e, AimHistory& history, Vector3 shooter, double time);
