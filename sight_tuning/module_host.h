// The modules judged, in a real Lua 5.1 state of their own: Melquist
// (module "Quessar") and FiringSolution, their sights set to the world frame.
#pragma once

#include "true_solution.h"

#include <string>

struct lua_State;

struct ModuleHost {
    // Loads both modules into a new Lua state; a runtime failure (exit
    // status 1) when one cannot be loaded. The sights are set once, by the
    // first host: the modules' sights are shared by every state.
    ModuleHost(const std::string& melquist, const std::string& firingSolution, bool setSights);
    // The same, FiringSolution given a named round (setRound, setAir) for
    // solve to fly where a gun has it.
    ModuleHost(const std::string& melquist, const std::string& firingSolution, bool setSights,
               const NamedRound* round);
    ~ModuleHost();
    ModuleHost(const ModuleHost&) = delete;
    ModuleHost& operator=(const ModuleHost&) = delete;

    // calcAzAndEl's aim at the target: zero offset, the gun's k and v0.
    AimAngles calcAzAndEl(const Target& t, const Gun& gun);
    // FiringSolution.solve's aim and flight time, NaN where it gives none:
    // with the target's acceleration, or without it.
    AimAngles solve(const Target& t, const Gun& gun, bool withAcceleration, double& flightTime);

    lua_State* L;
};
