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

namespace {

// Results past standinMaxResults are counted but not stored.
void push(lua_State* L, StandinValue kind, double number, const char* string)
{
    if (L->resultCount < standinMaxResults) {
        L->kinds[L->resultCount] = kind;
        L->results[L->resultCount] = number;
        L->strings[L->resultCount] = string;
    }
    ++L->resultCount;
}

} // namespace

LUA_API void lua_pushnumber(lua_State* L, lua_Number value)
{
    push(L, StandinValue::number, value, nullptr);
}

LUA_API void lua_pushnil(lua_State* L)
{
    push(L, StandinValue::nil, 0.0, nullptr);
}

// The modules push string literals only: the pointer is kept.
LUA_API void lua_pushstring(lua_State* L, const char* value)
{
    push(L, StandinValue::string, 0.0, value);
}

// Every argument is a number.
LUA_API int lua_isnumber(lua_State* L, int index)
{
    return index >= 1 && index <= L->argumentCount;
}

// A field set from the string just pushed: recorded, and the string popped.
LUA_API void lua_setfield(lua_State* L, int, const char* name)
{
    L->fieldName = name;
    L->fieldValue = L->resultCount > 0 ? L->strings[L->resultCount - 1] : nullptr;
    if (L->resultCount > 0)
        --L->resultCount;
}

LUALIB_API void luaL_register(lua_State* L, const char* name, const luaL_Reg* functions)
{
    // Both pointers are kept, not copied, so they hold only while the module stays loaded.
    L->registeredName = name;
    L->registered = functions;
}

// Every argument is a number (or, beyond them, none); the stand-in has no
// tables or strings to read, so the functions that read them (setRound's)
// find none: a table's field or entry reads nil, a length 0.
LUA_API int lua_type(lua_State* L, int index)
{
    return index >= 1 && index <= L->argumentCount ? LUA_TNUMBER : LUA_TNONE;
}

LUA_API const char* lua_tolstring(lua_State*, int, size_t* length)
{
    if (length)
        *length = 0;
    return nullptr;
}

LUA_API size_t lua_objlen(lua_State*, int)
{
    return 0;
}

LUA_API void lua_getfield(lua_State* L, int, const char*)
{
    lua_pushnil(L);
}

LUA_API void lua_rawgeti(lua_State* L, int, int)
{
    lua_pushnil(L);
}

// Pops results only (lua_pop): the arguments stay.
LUA_API void lua_settop(lua_State* L, int index)
{
    if (index < 0)
        L->resultCount = L->resultCount + index + 1 > 0 ? L->resultCount + index + 1 : 0;
}

LUA_API void lua_pushboolean(lua_State* L, int value)
{
    push(L, StandinValue::boolean, value ? 1.0 : 0.0, nullptr);
}
