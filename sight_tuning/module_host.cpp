/*
 * Drives two Lua modules over the Lua C stack. The constructors load both into a fresh state and
 * can hand a round's figures to FiringSolution, and the two query methods push a target and gun,
 * run the function and read the angles back. pushCall returns the argument count that call passes
 * to lua_pcall, so the two are used as a pair. Each query pops what it put on the stack, leaving
 * the height as it was. Failed Lua calls are reported through runtimeFailure.
 */
#include "module_host.h"

#include "command_line.h"
#include "envelope.h"

#include <cmath>
#include <string>
#include <utility>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

constexpr char roundName[] = "round";

// Pushes the function and a target's arguments as both modules take them,
// then, where `acceleration` is given, a standing shooter's velocity and
// the target's acceleration; returns how many.
int pushCall(lua_State* L, const char* module, const char* function, const Target& t, const Gun& gun,
             const Vec3* acceleration = nullptr)
{
    // The module table stays below the function, and lua_pcall removes just the function and its
    // arguments, so callers pop their results plus one.
    lua_getglobal(L, module);
    lua_getfield(L, -1, function);
    const double args[] = {t.position.x1, t.position.x2, t.position.x3, t.velocity.x1, t.velocity.x2, t.velocity.x3,
                           0, 0, 0, gun.dragCoefficient, gun.muzzleSpeed};
    // FiringSolution flies a named round by its name; calcAzAndEl takes k.
    const bool named = gun.round && std::string(module) == "FiringSolution";
    for (int i = 0; i < 11; ++i) {
        if (named && i == 9)
            lua_pushstring(L, roundName);
        else
            lua_pushnumber(L, args[i]);
    }
    if (!acceleration)
        return 11;
    for (double a : {0.0, 0.0, 0.0, acceleration->x1, acceleration->x2, acceleration->x3})
        lua_pushnumber(L, a);
    return 17;
}

void call(lua_State* L, const char* function, int arguments, int results)
{
    // On failure lua_pcall leaves one message on top; on success exactly `results` values, padded
    // with nil, so fixed negative indices work.
    if (lua_pcall(L, arguments, results, 0) != 0)
        runtimeFailure(envelopeCommand, std::string(function) + " failed: " + lua_tostring(L, -1));
}

} // namespace

ModuleHost::ModuleHost(const std::string& melquist, const std::string& firingSolution, bool setSights)
    : L(luaL_newstate())
{
    luaL_openlibs(L);
    lua_pushstring(L, melquist.c_str());
    lua_setglobal(L, "modulePath");
    lua_pushstring(L, firingSolution.c_str());
    lua_setglobal(L, "firingSolutionPath");
    lua_pushboolean(L, setSights);
    lua_setglobal(L, "setSights");
    // The paths arrive as globals, not spliced into the chunk, so quotes or backslashes in them
    // need no escaping. loadlib returns nil and a message on failure, which assert turns into an
    // error.
    if (luaL_dostring(L, "Quessar = assert(package.loadlib(modulePath, 'luaopen_Quessar'))() "
                         "FiringSolution = assert(package.loadlib(firingSolutionPath, 'luaopen_FiringSolution'))() "
                         "if setSights then Quessar.prepareR(0, 0, 0, 1) FiringSolution.prepareR(0, 0, 0, 1) end") != 0)
        runtimeFailure(envelopeCommand, std::string("cannot load the modules: ") + lua_tostring(L, -1));
}

ModuleHost::ModuleHost(const std::string& melquist, const std::string& firingSolution, bool setSights,
                       const NamedRound* round)
    : ModuleHost(melquist, firingSolution, setSights)
{
    if (!round)
        return;
    lua_getglobal(L, "FiringSolution");
    lua_getfield(L, -1, "setRound");
    lua_pushstring(L, roundName);
    lua_newtable(L);
    for (const auto& [field, value] :
         {std::pair{"mass", round->mass}, {"calibre", round->calibre}, {"formFactor", round->formFactor}}) {
        lua_pushnumber(L, value);
        lua_setfield(L, -2, field);
    }
    lua_createtable(L, static_cast<int>(round->drag.size()), 0);
    for (std::size_t i = 0; i < round->drag.size(); ++i) {
        lua_createtable(L, 2, 0);
        lua_pushnumber(L, round->drag[i].mach);
        lua_rawseti(L, -2, 1);
        lua_pushnumber(L, round->drag[i].cd);
        lua_rawseti(L, -2, 2);
        // The finished {mach, cd} pair goes into the drag array; Lua arrays start at 1, so i = 0
        // is stored at index 1.
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    lua_setfield(L, -2, "drag");
    call(L, "setRound", 2, 2);
    if (!lua_toboolean(L, -2))
        runtimeFailure(envelopeCommand, std::string("FiringSolution.setRound refused the round: ") +
                                            (lua_tostring(L, -1) ? lua_tostring(L, -1) : "no reason"));
    // Dropping both results brings the FiringSolution table back to the top, where the next lookup
    // expects it.
    lua_pop(L, 2);
    lua_getfield(L, -1, "setAir");
    lua_pushnumber(L, round->altitude);
    lua_pushnumber(L, round->temperatureOffset);
    call(L, "setAir", 2, 2);
    if (!lua_toboolean(L, -2))
        runtimeFailure(envelopeCommand, "FiringSolution.setAir refused the air");
    lua_settop(L, 0);
}

ModuleHost::~ModuleHost()
{
    lua_close(L);
}

AimAngles ModuleHost::calcAzAndEl(const Target& t, const Gun& gun)
{
    call(L, "calcAzAndEl", pushCall(L, "Quessar", "calcAzAndEl", t, gun), 3);
    const AimAngles aim{lua_tonumber(L, -3), lua_tonumber(L, -2)};
    // Three results and the module table.
    lua_pop(L, 4);
    return aim;
}

AimAngles ModuleHost::solve(const Target& t, const Gun& gun, bool withAcceleration, double& flightTime)
{
    call(L, "solve", pushCall(L, "FiringSolution", "solve", t, gun, withAcceleration ? &t.acceleration : nullptr), 4);
    // The first result alone decides: when it is not a number, both angles and the flight time
    // become NaN, which callers can test on the time.
    const bool found = lua_isnumber(L, -4);
    const AimAngles aim{found ? lua_tonumber(L, -4) : NAN, found ? lua_tonumber(L, -3) : NAN};
    flightTime = found ? lua_tonumber(L, -1) : NAN;
    lua_pop(L, 5);
    return aim;
}
