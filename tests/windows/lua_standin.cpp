#include "lua_standin.h"

LUA_API lua_Number lua_tonumber(lua_State* L, int index)
{
    return index >= 1 && index <= L->argumentCount ? L->arguments[index - 1] : 0.0;
}

// Lua 5.1 converts with a C cast on x64.
LUA_API lua_Integer lua_tointeger(lua_State* L, int index)
{
    return static_cast<lua_Integer>(lua_tonumber(L, index));
}

LUA_API void lua_pushnumber(lua_State* L, lua_Number value)
{
    if (L->resultCount < standinMaxResults)
        L->results[L->resultCount] = value;
    ++L->resultCount;
}

LUALIB_API void luaL_register(lua_State* L, const char* name, const luaL_Reg* functions)
{
    L->registeredName = name;
    L->registered = functions;
}
