#include "cockpit_standin.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#ifndef COCKPIT_STANDIN_WITHOUT_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#endif

namespace {

constexpr std::size_t maxNameLength = 63;
constexpr std::size_t reservedParameters = 4096;
constexpr std::size_t reservedUpdates = 1 << 16;
// Handles are small integers in disguise: any attempt to dereference one
// faults at once.
constexpr std::uintptr_t handleBase = 0x100;
constexpr std::uintptr_t handleStep = 0x10;
constexpr std::uintptr_t sharedHandle = 0x5a50;

struct Parameter {
    std::array<char, maxNameLength + 1> name;
    double value;
    bool written;
};

struct Request {
    std::size_t parameter;
    void* handle;
};

struct Update {
    void* handle;
    double value;
};

// Storage is reserved up front, so the host calls allocate nothing while
// the usual workload lasts.
struct Standin {
    int mode = cockpitStandinDistinctHandles;
    bool logUpdates = true;
    std::vector<Parameter> parameters;
    std::vector<Request> requests;
    std::vector<Update> updates;
    // Updates received since the last reset or clear, logged or not.
    std::size_t received = 0;
};

Standin standin;

void reserveStorage()
{
    standin.parameters.reserve(reservedParameters);
    standin.requests.reserve(reservedParameters);
    standin.updates.reserve(reservedUpdates);
}

std::size_t findOrAddParameter(const char* name)
{
    for (std::size_t i = 0; i < standin.parameters.size(); ++i)
        if (std::strcmp(standin.parameters[i].name.data(), name) == 0)
            return i;
    Parameter parameter{};
    std::strncpy(parameter.name.data(), name, maxNameLength);
    standin.parameters.push_back(parameter);
    return standin.parameters.size() - 1;
}

void* distinctHandle(std::size_t parameter)
{
    return reinterpret_cast<void*>(handleBase + handleStep * parameter);
}

// The parameter a handle designates, or parameters.size() when none does.
std::size_t parameterOf(void* handle)
{
    if (standin.mode != cockpitStandinDistinctHandles)
        return standin.parameters.size();
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value < handleBase || (value - handleBase) % handleStep != 0)
        return standin.parameters.size();
    const std::size_t index = (value - handleBase) / handleStep;
    return index < standin.parameters.size() ? index : standin.parameters.size();
}

// A name longer than maxNameLength is refused, whole: no request, and a
// null handle (the stand-in keeps names in fixed storage).
[[maybe_unused]] void* requestHandle(const char* name)
{
    if (std::strlen(name) > maxNameLength)
        return nullptr;
    if (standin.parameters.capacity() == 0)
        reserveStorage();
    const std::size_t parameter = findOrAddParameter(name);
    void* handle = nullptr;
    if (standin.mode == cockpitStandinDistinctHandles)
        handle = distinctHandle(parameter);
    else if (standin.mode == cockpitStandinSameHandle)
        handle = reinterpret_cast<void*>(sharedHandle);
    standin.requests.push_back({parameter, handle});
    return handle;
}

[[maybe_unused]] void updateParameter(void* handle, double value)
{
    ++standin.received;
    if (standin.logUpdates)
        standin.updates.push_back({handle, value});
    const std::size_t parameter = parameterOf(handle);
    if (parameter < standin.parameters.size()) {
        standin.parameters[parameter].value = value;
        standin.parameters[parameter].written = true;
    }
}

} // namespace

// The host's two entry points. Test builds can leave one out, as a host
// library of the wrong version would.
extern "C" {

#ifndef COCKPIT_STANDIN_WITHOUT_GET
void* ed_cockpit_get_parameter_handle(const char* name)
{
    return requestHandle(name);
}
#endif

#ifndef COCKPIT_STANDIN_WITHOUT_UPDATE
void ed_cockpit_update_parameter_with_number(void* handle, double value)
{
    updateParameter(handle, value);
}
#endif

void cockpit_standin_reset(int mode)
{
    standin.mode = mode;
    standin.logUpdates = true;
    standin.parameters.clear();
    standin.requests.clear();
    standin.updates.clear();
    standin.received = 0;
    reserveStorage();
}

void cockpit_standin_clear_updates()
{
    standin.updates.clear();
    standin.received = 0;
}

void cockpit_standin_set_update_log(int enabled)
{
    standin.logUpdates = enabled != 0;
}

std::size_t cockpit_standin_request_count()
{
    return standin.requests.size();
}

const char* cockpit_standin_request_name(std::size_t i)
{
    return standin.parameters[standin.requests.at(i).parameter].name.data();
}

void* cockpit_standin_request_handle(std::size_t i)
{
    return standin.requests.at(i).handle;
}

std::size_t cockpit_standin_update_count()
{
    return standin.updates.size();
}

void* cockpit_standin_update_handle(std::size_t i)
{
    return standin.updates.at(i).handle;
}

double cockpit_standin_update_value(std::size_t i)
{
    return standin.updates.at(i).value;
}

int cockpit_standin_value(const char* name, double* value)
{
    for (const Parameter& parameter : standin.parameters) {
        if (parameter.written && std::strcmp(parameter.name.data(), name) == 0) {
            *value = parameter.value;
            return 1;
        }
    }
    return 0;
}

void* cockpit_standin_shared_handle()
{
    return reinterpret_cast<void*>(sharedHandle);
}

} // extern "C"

#ifndef COCKPIT_STANDIN_WITHOUT_LUA

// The Lua side, for scripts run outside the simulator: module "CockpitBase".
namespace {

// In the order of CockpitStandinHandleMode; luaL_checkoption needs the end.
constexpr const char* modeNames[] = {"distinct", "null", "same", nullptr};

// reset([mode]): mode is "distinct" (default), "null" or "same"; any other
// raises a Lua error naming the choices.
int luaReset(lua_State* L)
{
    const int mode = luaL_checkoption(L, 1, "distinct", modeNames);
    cockpit_standin_reset(mode);
    return 0;
}

// requests(): the names requested so far, in order, as an array.
int luaRequests(lua_State* L)
{
    lua_createtable(L, static_cast<int>(standin.requests.size()), 0);
    for (std::size_t i = 0; i < standin.requests.size(); ++i) {
        lua_pushstring(L, cockpit_standin_request_name(i));
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// value(name): the parameter's last value, or nil if never written, or
// when handles are not distinct ("null" and "same" modes: an update's
// handle then names no parameter).
int luaValue(lua_State* L)
{
    double value = 0.0;
    if (cockpit_standin_value(luaL_checkstring(L, 1), &value) != 0)
        lua_pushnumber(L, value);
    else
        lua_pushnil(L);
    return 1;
}

// updateCount(): the updates received since the last reset, whether the
// log keeps them or not.
int luaUpdateCount(lua_State* L)
{
    lua_pushnumber(L, static_cast<lua_Number>(standin.received));
    return 1;
}

// setUpdateLog(enabled): keep or stop keeping the update log.
int luaSetUpdateLog(lua_State* L)
{
    cockpit_standin_set_update_log(lua_toboolean(L, 1));
    return 0;
}

// handle(name): requests a handle the way the host's own Lua API would;
// nil for a name longer than 63 characters, which the stand-in refuses.
int luaHandle(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    if (std::strlen(name) > maxNameLength)
        lua_pushnil(L);
    else
        lua_pushlightuserdata(L, requestHandle(name));
    return 1;
}

// update(handle, value): writes a parameter the way the host's own Lua API would.
int luaUpdate(lua_State* L)
{
    updateParameter(lua_touserdata(L, 1), lua_tonumber(L, 2));
    return 0;
}

const luaL_Reg cockpitBaseFunctions[] = {
    {"reset", luaReset},
    {"requests", luaRequests},
    {"value", luaValue},
    {"updateCount", luaUpdateCount},
    {"setUpdateLog", luaSetUpdateLog},
    {"handle", luaHandle},
    {"update", luaUpdate},
    {nullptr, nullptr},
};

} // namespace

extern "C" int luaopen_CockpitBase(lua_State* L)
{
    luaL_register(L, "CockpitBase", cockpitBaseFunctions);
    return 1;
}

#endif
