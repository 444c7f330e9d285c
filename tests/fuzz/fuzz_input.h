// Turns fuzzer bytes into Lua values of every kind, pushed onto a real
// Lua 5.1 stack.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

struct FuzzInput {
    const std::uint8_t* data;
    std::size_t size;

    bool empty() const { return size == 0; }
    std::uint8_t byte()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    double rawDouble()
    {
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = bits << 8 | byte();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    double smallOffset() { return static_cast<double>(static_cast<std::int8_t>(byte())); }
};

inline int noResults(lua_State*)
{
    return 0;
}

inline void pushNumberString(lua_State* L, double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    lua_pushstring(L, text);
}

// One argument, of a kind the input chooses.
inline void pushArgument(lua_State* L, FuzzInput& in)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::uint8_t kind = in.byte();
    const bool negative = (kind & 0x80) != 0;
    const double sign = negative ? -1.0 : 1.0;
    switch (kind % 20) {
    case 0: lua_pushnil(L); break;
    case 1: lua_pushboolean(L, negative); break;
    case 2: lua_newtable(L); break;
    case 3: pushNumberString(L, in.rawDouble()); break;
    case 4: lua_pushstring(L, negative ? "" : "not a number"); break;
    case 5: lua_pushstring(L, negative ? " 0x7fffffff " : "1e400"); break;
    case 6: lua_pushnumber(L, sign * 2147483648.0 + in.smallOffset()); break;
    case 7: lua_pushnumber(L, sign * 4294967296.0 + in.smallOffset()); break;
    case 8: lua_pushnumber(L, sign * 9007199254740992.0 + in.smallOffset()); break;
    case 9: lua_pushnumber(L, sign * 0.0); break;
    case 10: lua_pushnumber(L, sign * inf); break;
    case 11: lua_pushnumber(L, std::nan("")); break;
    case 12: lua_pushnumber(L, sign * std::numeric_limits<double>::max() / (1 + in.byte())); break;
    case 13: lua_pushnumber(L, sign * std::numeric_limits<double>::denorm_min() * (1 + in.byte())); break;
    case 14: lua_pushnumber(L, in.smallOffset()); break;
    case 15: lua_pushnumber(L, in.rawDouble()); break;
    case 16: {
        const int high = in.byte();
        const int low = in.byte();
        lua_pushnumber(L, static_cast<std::int16_t>(high << 8 | low) / 16.0);
        break;
    }
    case 17: lua_pushcfunction(L, noResults); break;
    case 18: lua_pushnumber(L, sign * 9223372036854775808.0); break;
    default: lua_pushlightuserdata(L, nullptr); break;
    }
}

// The arguments of a call as the Lua core reads them: argument i (from 1)
// as a number and as an integer, 0 where it is missing.
struct Arguments {
    lua_State* L;
    int base;  // the stack index before the first argument
    int count;
    double number(int i) const { return i <= count ? lua_tonumber(L, base + i) : 0.0; }
    long long integer(int i) const { return i <= count ? lua_tointeger(L, base + i) : 0; }
};

inline void noOracle(const Arguments&) {}

// Calls field `name` of the module table at `module` with up to
// `mostArguments` arguments from the input, showing them to `before` first;
// returns the number of results it left, or -1 when it raised an error
// (which no module function may do).
template <typename Before = void (*)(const Arguments&)>
int callWithArguments(lua_State* L, int module, const char* name, FuzzInput& in, Before before = noOracle,
                      int mostArguments = 12)
{
    const int top = lua_gettop(L);
    lua_getfield(L, module, name);
    const int count = in.byte() % (mostArguments + 1);
    for (int i = 0; i < count; ++i)
        pushArgument(L, in);
    before(Arguments{L, top + 1, count});
    if (lua_pcall(L, count, LUA_MULTRET, 0) != 0)
        return -1;
    return lua_gettop(L) - top;
}
