// Fuzzes Torvane through a real Lua 5.1 state: any sequence of calls of its
// five functions, with arguments of every kind. Two copies of the module
// are loaded: one bound to the stand-in host, one loaded before the host
// and so inert. After every finish: exactly 401 updates from the bound copy,
// each through the handle the host issued for that slot and field, in slot
// order, and none at all from the inert one.
#include "fuzz_input.h"
#include "host_standin/cockpit_standin.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Host {
    std::size_t (*requestCount)();
    void* (*requestHandle)(std::size_t);
    std::size_t (*updateCount)();
    void* (*updateHandle)(std::size_t);
    void (*clearUpdates)();
};

Host host;
lua_CFunction openBound = nullptr;
lua_CFunction openInert = nullptr;

void* open(const std::string& path)
{
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        std::abort();
    }
    return library;
}

template <typename Function>
Function symbol(void* library, const char* name)
{
    void* address = dlsym(library, name);
    if (address == nullptr)
        std::abort();
    return reinterpret_cast<Function>(address);
}

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void checkFinish(bool bound)
{
    if (!bound) {
        require(host.updateCount() == 0, "the inert exporter called the host");
        return;
    }
    require(host.updateCount() == 401, "a frame is not 401 updates");
    for (std::size_t u = 0; u < 401; ++u)
        require(host.updateHandle(u) == host.requestHandle(1 + u), "an update went through the wrong handle");
    host.clearUpdates();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A copy at its own path is a second, independent instance of the module.
    const std::filesystem::path inertCopy =
        std::filesystem::temp_directory_path() / ("torvane-inert-" + std::to_string(getpid()) + ".so");
    std::filesystem::copy_file(TORVANE_MODULE, inertCopy, std::filesystem::copy_options::overwrite_existing);
    openInert = symbol<lua_CFunction>(open(inertCopy), "luaopen_Torvane");
    std::filesystem::remove(inertCopy);

    void* standin = open(STANDIN_HOST);
    symbol<void (*)(int)>(standin, "cockpit_standin_reset")(cockpitStandinDistinctHandles);
    host = {symbol<std::size_t (*)()>(standin, "cockpit_standin_request_count"),
            symbol<void* (*)(std::size_t)>(standin, "cockpit_standin_request_handle"),
            symbol<std::size_t (*)()>(standin, "cockpit_standin_update_count"),
            symbol<void* (*)(std::size_t)>(standin, "cockpit_standin_update_handle"),
            symbol<void (*)()>(standin, "cockpit_standin_clear_updates")};
    openBound = symbol<lua_CFunction>(open(TORVANE_MODULE), "luaopen_Torvane");
    require(host.requestCount() == 402, "the bound copy did not register");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in{data, size};
    const bool bound = (in.byte() & 1) != 0;
    lua_State* L = luaL_newstate();
    lua_pushcfunction(L, bound ? openBound : openInert);
    lua_call(L, 0, 1);
    const int module = lua_gettop(L);

    // Every input starts a frame, so that no count carries over between inputs.
    lua_getfield(L, module, "start");
    lua_call(L, 0, 0);

    const char* functions[] = {"start", "sendData", "finish", "setUpdateRate", "ExportInit"};
    while (!in.empty()) {
        const std::uint8_t op = in.byte();
        if (op % 6 == 5) {
            // A burst of contacts, past the 50 slots of a frame.
            const int burst = 40 + op / 6 % 30;
            for (int i = 0; i < burst; ++i) {
                lua_getfield(L, module, "sendData");
                lua_pushnumber(L, i);
                lua_pushnumber(L, op);
                lua_pushnumber(L, i * 0.5);
                lua_call(L, 3, 0);
            }
            continue;
        }
        const char* name = functions[op % 6];
        const int results = callWithArguments(L, module, name, in);
        require(results == 0, "a Torvane function raised an error or returned values");
        if (op % 6 == 2)
            checkFinish(bound);
    }
    lua_close(L);
    return 0;
}
