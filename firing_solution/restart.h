// The search that starts again from the last frame's answer at a target:
// first shots at the muzzle speed from where that answer leads, each
// corrected through its sensitivities, which change little from frame to
// frame (the chord method: a flight without sensitivities a shot); where
// those do not hit, Newton's steps in flight time with fresh
// sensitivities, while the target enters the reach there. None where
// neither hits: the search must then start afresh (first_search.h).
#pragma once

#include "intercept.h"

Intercept interceptNear(const Engagement& e, const AimHint& hint);
