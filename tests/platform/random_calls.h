// The calls whose Linux results platform_results.h holds, drawn as
// make_platform_results.lua draws them (keep the two alike): a Park-Miller
// generator, each input an affine map of its next draw, in this order.
#pragma once

#include <cmath>
#include <vector>

struct RandomCalls {
    double state = 12345;

    double draw()
    {
        state = std::fmod(16807.0 * state, 2147483647.0);
        return state / 2147483647.0;
    }
    double signedDraw(double scale) { return scale * (2.0 * draw() - 1.0); }

    // calcAzAndEl's eleven arguments: position, velocity, offset, k, v0.
    std::vector<double> aiming()
    {
        std::vector<double> a;
        for (double scale : {4000.0, 1000.0, 4000.0, 300.0, 300.0, 300.0, 5.0, 5.0, 5.0})
            a.push_back(signedDraw(scale));
        a.push_back(0.002 * draw());
        a.push_back(300 + 900 * draw());
        return a;
    }
    // solve's seventeen: calcAzAndEl's, the shooter's velocity and the
    // target's acceleration.
    std::vector<double> solving()
    {
        std::vector<double> a = aiming();
        for (double scale : {200.0, 200.0, 200.0, 50.0, 50.0, 50.0})
            a.push_back(signedDraw(scale));
        return a;
    }
};
