// The search's samples: for a flight time T, the launch the round needs to
// meet the target then, and how far its speed from the shooter stands from
// the muzzle speed (the excess; see first_search.h). How each sample is
// flown is this policy's: coarsely where it is far from being a shot,
// finely near the muzzle speed, and as a real shot at the muzzle speed
// where the launch asks nearly that, which may hit.
#pragma once

#include "intercept.h"
#include "required_launch.h"

// A sample of the excess e(T) = |V(T) - w| - v0 and its rate, with the
// launch V(T) and its rate, for predicting the launch at a nearby time.
struct Sample {
    double time, excess, rate; // s, m/s, m/s^2
    Vector3 launch, launchRate;
    double miss;  // of the last flight kept, m
    bool flown;   // false for a bound's proof, which was not flown
    bool settled; // its launch's last correction was small
    // Flown coarsely only, though near the muzzle speed: its excess's sign
    // may be the coarse flight's, not the fine one's.
    bool rough;
};

// What asking for a sample gave: a sample; a shot that hit (the policy's
// `found`), after which there is nothing more to sample; or nothing, where
// no flight could be flown or solved for.
enum class Outcome { sampled, hit, failed };

struct Sampled {
    Outcome outcome;
    Sample sample; // meaningful where the outcome is `sampled`
};

// Whether a coarse sample near the muzzle speed may stay rough (inside a
// bracket, where the intercept is known to be), or is flown again finely.
enum class Roughness { refined, mayStayRough };

// Where the reach bound proves the excess above 0 up to `time`: a bracket's
// lower end that was not flown.
Sample provedAbove(double time);

// The launch predicted for `time` from a sample's.
Vector3 predicted(const Sample& s, double time);

// One search's samples and what it remembers between them: the shot that
// hit, once one does; how near the last shot passed; where and how far from
// the muzzle speed the last sample was; the last flight's sensitivities.
struct SamplePolicy {
    const Engagement& e;
    Intercept found = Intercept::none();
    double lastShotMiss = INFINITY; // m
    double lastTime = 0;            // of the last sample, s
    bool lastFar = false;           // the last sample was far from the muzzle speed
    LaunchSensitivity sensitivity{}; // of the last flight with them

    // A first sample at `time`, from a launch far from any shot (flat fire),
    // flown coarsely.
    Sampled first(double time, Vector3 launch);
    // A sample at `time` from a launch predicted for it. Where that launch
    // asks nearly the muzzle speed, the launch flown is a real shot at the
    // muzzle speed, and its miss tells whether it hits.
    Sampled at(double time, Vector3 launch, Roughness roughness = Roughness::refined);
};
