// The Windows DLLs under Wine: Torvane binds the stand-in host through
// GetModuleHandleW and GetProcAddress, publishes frames and unloads cleanly;
// Melquist gives the results of the Linux suite's cases.
#include "lua_standin.h"
#include "quessar_cases.h"
#include "torvane_request_names.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every check adds to one of these two, and main turns failed into the exit status.
int passed = 0;
int failed = 0;

// Reports a failure and carries on, so callers must themselves guard steps that need the checked
// condition, as openModule does for a library that did not load.
void check(bool ok, const std::string& what)
{
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAIL %s\n", what.c_str());
    }
}

template <typename Function>
Function entry(HMODULE library, const char* name)
{
    FARPROC address = GetProcAddress(library, name);
    check(address != nullptr, std::string("entry point ") + name);
    // The address is copied byte by byte because Function may be any pointer type, for functions
    // or for data; the assertion keeps the sizes equal. A missing entry point counts as a failure
    // and comes back null.
    Function function;
    static_assert(sizeof function == sizeof address);
    std::memcpy(&function, &address, sizeof function);
    return function;
}

// The stand-in host, read through its control interface.
struct Host {
    // The function pointers below lead into this library and are valid only until it is freed.
    // Nothing frees it automatically: each test calls FreeLibrary itself, at the moment its checks
    // need.
    HMODULE library;
    void (*reset)(int);
    std::size_t (*requestCount)();
    const char* (*requestName)(std::size_t);
    void* (*requestHandle)(std::size_t);
    std::size_t (*updateCount)();
    void* (*updateHandle)(std::size_t);
    double (*updateValue)(std::size_t);
};

Host loadHost()
{
    Host host{};
    host.library = LoadLibraryW(L"CockpitBase.dll");
    check(host.library != nullptr, "CockpitBase.dll loads");
    host.reset = entry<void (*)(int)>(host.library, "cockpit_standin_reset");
    host.requestCount = entry<std::size_t (*)()>(host.library, "cockpit_standin_request_count");
    host.requestName = entry<const char* (*)(std::size_t)>(host.library, "cockpit_standin_request_name");
    host.requestHandle = entry<void* (*)(std::size_t)>(host.library, "cockpit_standin_request_handle");
    host.updateCount = entry<std::size_t (*)()>(host.library, "cockpit_standin_update_count");
    host.updateHandle = entry<void* (*)(std::size_t)>(host.library, "cockpit_standin_update_handle");
    host.updateValue = entry<double (*)(std::size_t)>(host.library, "cockpit_standin_update_value");
    return host;
}

// A module opened through its luaopen function, its functions called by name.
struct Module {
    HMODULE library;
    // Filled by the luaopen function and reused by each call. Its registered table lies inside the
    // DLL, so function and call work only until closeModule.
    lua_State state;

    lua_CFunction function(const char* name) const
    {
        // The list ends at the entry whose name is null.
        for (const luaL_Reg* r = state.registered; r != nullptr && r->name != nullptr; ++r)
            if (std::strcmp(r->name, name) == 0)
                return r->func;
        check(false, std::string("module function ") + name);
        return nullptr;
    }

    std::vector<double> call(const char* name, const std::vector<double>& arguments)
    {
        // The record has room for standinMaxArguments values, so a call must not pass more.
        state.argumentCount = static_cast<int>(arguments.size());
        for (std::size_t i = 0; i < arguments.size(); ++i)
            state.arguments[i] = arguments[i];
        state.resultCount = 0;
        lua_CFunction f = function(name);
        // -1 can never equal the count of 0 set above, so an unknown function fails the next check
        // too and the call gives an empty vector.
        const int results = f != nullptr ? f(&state) : -1;
        check(results == state.resultCount, std::string(name) + " returns what it pushed");
        return std::vector<double>(state.results, state.results + state.resultCount);
    }
};

Module openModule(const wchar_t* file, const char* openFunction, const char* tableName)
{
    // Zeroed, so registeredName stays null unless the luaopen function registers a table.
    Module module{};
    module.library = LoadLibraryW(file);
    check(module.library != nullptr, std::string("loads ") + tableName);
    // Without the library there is no function to call, so the module goes back with an empty
    // state.
    if (module.library == nullptr)
        return module;
    const int results = entry<lua_CFunction>(module.library, openFunction)(&module.state);
    check(results == 1, std::string(openFunction) + " returns the module table");
    // The null test comes first because strcmp needs a string.
    check(module.state.registeredName != nullptr && std::strcmp(module.state.registeredName, tableName) == 0,
          std::string("registers ") + tableName);
    return module;
}

void closeModule(Module& module, const wchar_t* file)
{
    // FreeLibrary drops one reference, so the second check also fails when something else still
    // holds the DLL. The Module keeps its old handle and must not be called afterwards.
    check(FreeLibrary(module.library) != 0, "FreeLibrary");
    check(GetModuleHandleW(file) == nullptr, "the module is gone after FreeLibrary");
}

// Sends 60 contacts a frame, ten more than the 50 slots, and moves their X from 0 to 1 between the
// frames, so a bound host would get plenty of updates.
void runFrames(Module& torvane)
{
    torvane.call("ExportInit", {});
    torvane.call("setUpdateRate", {0.2});
    for (int frame = 0; frame < 2; ++frame) {
        torvane.call("start", {});
        for (int i = 0; i < 60; ++i)
            torvane.call("sendData", {double(i), 1, double(frame), 2, 3});
        torvane.call("finish", {});
    }
}

void torvaneWithoutHost()
{
    // GetModuleHandleW only looks: it neither loads the DLL nor adds a reference. This test has to
    // run while no host is loaded, so main calls it first, and it frees its own host at the end.
    check(GetModuleHandleW(L"CockpitBase.dll") == nullptr, "no host library at start");
    Module torvane = openModule(L"Torvane.dll", "luaopen_Torvane", "Torvane");
    check(GetModuleHandleW(L"CockpitBase.dll") == nullptr, "loading Torvane does not load the host library");
    // Loaded after Torvane, the host is not bound, and sees no call.
    Host host = loadHost();
    runFrames(torvane);
    check(host.requestCount() == 0 && host.updateCount() == 0, "an absent host is never called");
    // Torvane goes before the host, whose counters must still be readable for the check that
    // follows.
    closeModule(torvane, L"Torvane.dll");
    check(host.updateCount() == 0, "unload without host makes no call");
    FreeLibrary(host.library);
}

void torvaneWithHost()
{
    Host host = loadHost();
    // Empties the log before Torvane loads, so that the requests counted below are those of this
    // load alone.
    host.reset(0);
    Module torvane = openModule(L"Torvane.dll", "luaopen_Torvane", "Torvane");

    const std::vector<std::string> expected = expectedRequestNames();
    check(host.requestCount() == expected.size(), "402 requests at load");
    // Bounded by both lengths, so a wrong count is reported once above and no name is read past
    // either end.
    for (std::size_t r = 0; r < expected.size() && r < host.requestCount(); ++r)
        check(expected[r] == host.requestName(r), "request " + std::to_string(r) + " is " + expected[r]);
    check(host.updateCount() == 0, "the load writes nothing");

    const char* order[] = {"ExportInit", "start", "finish", "sendData", "setUpdateRate"};
    int registered = 0;
    // The position is tested before order is indexed, so a sixth function fails the check without
    // reading beyond the array.
    for (const luaL_Reg* r = torvane.state.registered; r != nullptr && r->name != nullptr; ++r, ++registered)
        check(registered < 5 && std::strcmp(r->name, order[registered]) == 0, std::string("function ") + r->name);
    check(registered == 5, "five functions");

    // The moved contact of the worked example, and an identifier of 2^32 + 5.
    torvane.call("start", {});
    // Contact 17 comes fourth in the first frame and first in the second, so it changes slot. Its
    // velocity must follow the identifier and not the slot.
    torvane.call("sendData", {1, 0, 0, 0, 0});
    torvane.call("sendData", {2, 0, 0, 0, 0});
    torvane.call("sendData", {3, 0, 0, 0, 0});
    torvane.call("sendData", {17, 4, 100, 50, 10});
    check(torvane.call("finish", {}).empty(), "finish returns nothing");
    torvane.call("start", {});
    torvane.call("sendData", {17, 4, 102, 50, 9});
    // 4294967301 is 2^32 + 5 and keeps 5 in its low 32 bits; 4294967295 has all 32 set and reads
    // as -1 when signed.
    torvane.call("sendData", {4294967301.0, 4294967295.0, 1, 1, 1});
    torvane.call("finish", {});

    check(host.updateCount() == 2 * 401, "401 updates a frame");
    // Request 0, CROSSTALKTEST, gets no update. The others are updated in the order of their
    // requests, so update 0 and update 401 both use the handle of request 1.
    for (std::size_t u = 0; u < host.updateCount(); ++u)
        check(host.updateHandle(u) == host.requestHandle(1 + u % 401), "update " + std::to_string(u) + " handle");
    // Skips the first frame's 401 updates; what follows reads the second frame.
    const std::size_t frame = 401;
    // In the order ID, X, Y, Z, TYPE, VX, VY, VZ. X went from 100 to 102 and Z from 10 to 9; over
    // 0.2 s, with no setUpdateRate call, that makes 10 and -5.
    const double slot0[] = {17, 102, 50, 9, 4, 10, 0, -5};
    for (int f = 0; f < 8; ++f)
        check(host.updateValue(frame + f) == slot0[f], "worked example field " + std::to_string(f));
    // Slot 1 starts at field 8 with its ID, and its TYPE is four fields on, at 12.
    check(host.updateValue(frame + 8) == 5 && host.updateValue(frame + 12) == -1, "low 32 bits, signed");
    check(host.updateValue(frame + 400) == 1.0, "VISCONTACTUPDATE is 1");

    // Taken while Torvane is still loaded, to show that unloading adds nothing to either log.
    const std::size_t requests = host.requestCount(), updates = host.updateCount();
    closeModule(torvane, L"Torvane.dll");
    check(host.requestCount() == requests && host.updateCount() == updates, "unload makes no host call");

    // A reload runs the load sequence again, and holds no reference on the host.
    torvane = openModule(L"Torvane.dll", "luaopen_Torvane", "Torvane");
    // The log was not reset, so the new requests add to the old ones.
    check(host.requestCount() == requests + 402, "a reload registers again");
    // The host is freed while Torvane is still loaded: a reference held by Torvane would keep the
    // DLL in the process and fail the next check. Torvane then unloads with the host already gone.
    check(FreeLibrary(host.library) != 0, "FreeLibrary host");
    check(GetModuleHandleW(L"CockpitBase.dll") == nullptr, "Torvane does not lengthen the host library's life");
    closeModule(torvane, L"Torvane.dll");
}

bool close(quessar_cases::Expected expected, double actual)
{
    // NaN equals nothing, itself included, so it needs a test of its own.
    if (std::isnan(expected.value))
        return std::isnan(actual);
    // 0.0 == -0.0 is true, so the sign is compared separately. A zero with a tolerance goes on to
    // the test below, where its sign does not count.
    if (expected.value == 0.0 && expected.tolerance == 0.0)
        return actual == 0.0 && std::signbit(actual) == std::signbit(expected.value);
    // An expected 45 with no tolerance may be off by 4.5e-11. A NaN result fails, since the
    // comparison is then false.
    const double allowed = expected.tolerance + 1e-12 * std::fabs(expected.value);
    return std::fabs(actual - expected.value) <= allowed;
}

void quessarCases()
{
    using namespace quessar_cases;
    for (const AimCase& c : aimCases()) {
        // Each case loads the DLL anew, because a rotation set by prepareR would otherwise reach
        // the next case. The zeroMatrix cases depend on this: they call the function with no
        // prepareR since the load.
        Module quessar = openModule(L"Melquist.dll", "luaopen_Quessar", "Quessar");
        if (c.sight != Sight::zeroMatrix)
            check(quessar.call("prepareR", quaternionOf(c.sight)).empty(), "prepareR returns nothing");
        const std::vector<double> got = quessar.call(c.lead ? "calcAzAndEl" : "calcAzAndElDirect", c.arguments);
        const std::string name = describe(c);
        check(got.size() == 3, name + " gives three results");
        // The check above does not stop the test, so the results are read only when all three are
        // there.
        if (got.size() == 3) {
            check(close(c.azimuth, got[0]), name + " azimuth " + std::to_string(got[0]));
            check(close(c.elevation, got[1]), name + " elevation " + std::to_string(got[1]));
            check(close(c.range, got[2]), name + " range " + std::to_string(got[2]));
        }
        closeModule(quessar, L"Melquist.dll");
    }
}

} // namespace

int main()
{
    torvaneWithoutHost();
    torvaneWithHost();
    quessarCases();
    std::printf("windows: %d passed, %d failed\n", passed, failed);
    // The exit status is 0 only when no check has failed.
    return failed == 0 ? 0 : 1;
}
