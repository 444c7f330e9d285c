// Fuzzes Torvane through a real Lua 5.1 state: any sequence of calls of its
// five functions, with arguments of every kind. Two copies of the module
// are loaded: one bound to the stand-in host, one loaded before the host
// and so inert. Every call to the bound copy is mirrored in an independent
// model of the exporter; after every finish the host must have received
// exactly the model's 401 updates, each through the handle the host issued
// for its parameter and with the model's value to the bit. The inert copy
// must never call the host.
#include "fuzz_input.h"
#include "fuzz_module.h"
#include "host_log.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

namespace {

StandinControl host;
// The handle the host issued for each parameter a frame writes.
std::vector<void*> handleOf;
lua_CFunction openBound = nullptr;
lua_CFunction openInert = nullptr;
lua_State* L = nullptr;
// The bound copy's state lives as long as the process, and so does its model.
exporter_model::Exporter model;

void check(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void checkFinish(bool bound)
{
    if (!bound) {
        check(host.updateCount() == 0, "the inert exporter called the host");
        return;
    }
    const std::string difference = frameDifference(host, 0, handleOf, model.finish());
    if (!difference.empty())
        std::fprintf(stderr, "%s\n", difference.c_str());
    check(difference.empty(), "the host's updates differ from the model's");
    host.clearUpdates();
}

// Mirrors a call of the bound copy in the model.
void mirror(const std::string& function, const Arguments& a)
{
    if (function == "start")
        model.start();
    else if (function == "sendData")
        model.sendData(a.integer(1), a.integer(2), a.number(3), a.number(4), a.number(5));
    else if (function == "setUpdateRate")
        model.setUpdateRate(a.number(1));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A copy at its own path is a second, independent instance of the module.
    const std::filesystem::path inertCopy =
        std::filesystem::temp_directory_path() / ("torvane-inert-" + std::to_string(getpid()) + ".so");
    std::filesystem::copy_file(TORVANE_MODULE, inertCopy, std::filesystem::copy_options::overwrite_existing);
    openInert = openFunctionOf(inertCopy.c_str(), TORVANE_OPEN);
    std::filesystem::remove(inertCopy);

    void* standin = openLibrary(STANDIN_HOST);
    std::string missing;
    host = bindStandinControl([standin](const char* name) { return dlsym(standin, name); }, missing);
    check(missing.empty(), "the stand-in's control interface is incomplete");
    host.reset(cockpitStandinDistinctHandles);
    openBound = openFunctionOf(TORVANE_MODULE, TORVANE_OPEN);
    check(host.requestCount() == requestsPerLoad, "the bound copy did not register");
    check(requestLogDifference(host).empty(), "the bound copy's requests differ from the model's");
    handleOf = parameterHandles(host);
    // One Lua state for every input, collected after each.
    L = luaL_newstate();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in{data, size};
    const bool bound = (in.byte() & 1) != 0;
    lua_pushcfunction(L, bound ? openBound : openInert);
    lua_call(L, 0, 1);
    const int module = lua_gettop(L);

    // Every input starts a frame, so that no count carries over between inputs.
    lua_getfield(L, module, "start");
    lua_call(L, 0, 0);
    if (bound)
        model.start();

    // An input byte picks one of the module's functions, or a burst; the
    // rest of the byte sizes the burst.
    const char* const functions[] = {"start", "sendData", "finish", "setUpdateRate", "ExportInit"};
    constexpr int burstOperation = static_cast<int>(std::size(functions));
    constexpr int operations = burstOperation + 1;
    while (!in.empty()) {
        const std::uint8_t op = in.byte();
        const int operation = op % operations;
        if (operation == burstOperation) {
            // A burst of contacts, to past the slots of a frame.
            const int burst = exporter_model::slots - 10 + op / operations % 30;
            for (int i = 0; i < burst; ++i) {
                lua_getfield(L, module, "sendData");
                lua_pushnumber(L, i);
                lua_pushnumber(L, op);
                lua_pushnumber(L, i * 0.5);
                lua_call(L, 3, 0);
                if (bound)
                    model.sendData(i, op, i * 0.5, 0, 0);
            }
            continue;
        }
        const std::string name = functions[operation];
        const int results = callWithArguments(L, module, name.c_str(), in, [&](const Arguments& a) {
            if (bound)
                mirror(name, a);
        });
        check(results == 0, "a Torvane function raised an error or returned values");
        if (name == "finish")
            checkFinish(bound);
    }
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
