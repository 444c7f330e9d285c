// Fuzzes Quessar through a real Lua 5.1 state: any sequence of prepareR,
// calcAzAndEl and calcAzAndElDirect with arguments of every kind. Every
// solution is three numbers: a range that is never negative, and angles
// that are NaN or within their ranges.
#include "fuzz_input.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

lua_CFunction openQuessar = nullptr;

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool withinOrNaN(double value, double limit)
{
    return std::isnan(value) || (value >= -limit && value <= limit);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    void* library = dlopen(MELQUIST_MODULE, RTLD_NOW | RTLD_LOCAL);
    require(library != nullptr, "Melquist loads");
    openQuessar = reinterpret_cast<lua_CFunction>(dlsym(library, "luaopen_Quessar"));
    require(openQuessar != nullptr, "luaopen_Quessar is exported");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in{data, size};
    lua_State* L = luaL_newstate();
    lua_pushcfunction(L, openQuessar);
    lua_call(L, 0, 1);
    const int module = lua_gettop(L);
    const char* functions[] = {"prepareR", "calcAzAndEl", "calcAzAndElDirect"};
    while (!in.empty()) {
        const int op = in.byte() % 3;
        const int results = callWithArguments(L, module, functions[op], in);
        if (op == 0) {
            require(results == 0, "prepareR raised an error or returned values");
            continue;
        }
        require(results == 3, "an aiming function did not return three values");
        for (int i = -3; i < 0; ++i)
            require(lua_type(L, i) == LUA_TNUMBER, "an aiming result is not a number");
        require(withinOrNaN(lua_tonumber(L, -3), 180.0), "azimuth out of range");
        require(withinOrNaN(lua_tonumber(L, -2), 90.0), "elevation out of range");
        require(!(lua_tonumber(L, -1) < 0.0), "negative range");
        lua_pop(L, 3);
    }
    lua_close(L);
    return 0;
}
