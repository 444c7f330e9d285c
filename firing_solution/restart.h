// The search that starts again from the last frame's answer at a target:
// shots at the muzzle speed from where that answer leads, each corrected
// through its sensitivities, which change little from frame to frame (the
// chord method: a flight without sensitivities a shot). None where they do
// not hit, or their corrections grow too large to trust: the search must
// then start afresh (first_search.h). (Newton's steps in flight time from
// there, with fresh sensitivities, took most of a track's first frames,
// whose estimates change by a whole velocity, then a whole acceleration,
// and seldom found what the search then did not have to find again.)
#pragma once

#include "intercept.h"

Intercept interceptNear(const Engagement& e, const AimHint& hint);
