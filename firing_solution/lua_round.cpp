#include "lua_round.h"

#include <cmath>
#include <cstring>

namespace {

// Field `name` of the table at `index` as a number: a number or a numeric
// string, as Lua converts them; `fallback` where it is nil; NaN otherwise,
// which no check passes.
double numberField(lua_State* L, int index, const char* name, double fallback)
{
    lua_getfield(L, index, name);
    const double x = lua_isnil(L, -1) ? fallback : lua_isnumber(L, -1) ? lua_tonumber(L, -1) : NAN;
    lua_pop(L, 1);
    return x;
}

// Entry i of the table on top of the stack as a number, or NaN.
double numberAt(lua_State* L, int i)
{
    lua_rawgeti(L, -1, i);
    const double x = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : NAN;
    lua_pop(L, 1);
    return x;
}

// The rows of the list on top of the stack, each {mach, cd}.
bool readRows(lua_State* L, DragTable& t)
{
    const std::size_t rows = lua_objlen(L, -1);
    if (rows < fewestTableRows || rows > mostTableRows)
        return false;
    t.rows = static_cast<int>(rows);
    for (int i = 0; i < t.rows; ++i) {
        lua_rawgeti(L, -1, i + 1);
        const bool row = lua_istable(L, -1) && lua_objlen(L, -1) == 2;
        t.mach[i] = row ? numberAt(L, 1) : NAN;
        t.cd[i] = row ? numberAt(L, 2) : NAN;
        lua_pop(L, 1);
    }
    if (!describesTable(t))
        return false;
    withProducts(t);
    return true;
}

// The drag field: a standard table's name, or the round's own rows.
const char* readDrag(lua_State* L, int index, DragTable& t)
{
    lua_getfield(L, index, "drag");
    const char* reason = nullptr;
    if (lua_type(L, -1) == LUA_TSTRING) {
        const DragTable* standard = standardTable(lua_tostring(L, -1));
        if (standard)
            t = *standard;
        else
            reason = "unknown drag";
    } else if (!lua_istable(L, -1) || !readRows(L, t)) {
        reason = "bad drag table";
    }
    lua_pop(L, 1);
    return reason;
}

bool positive(double x)
{
    return std::isfinite(x) && x > 0;
}

} // namespace

const char* readRound(lua_State* L, int index, Round& round)
{
    if (!lua_istable(L, index))
        return "bad round";
    round.mass = numberField(L, index, "mass", NAN);
    round.calibre = numberField(L, index, "calibre", NAN);
    round.formFactor = numberField(L, index, "formFactor", 1.0);
    if (!positive(round.mass))
        return "bad mass";
    if (!positive(round.calibre))
        return "bad calibre";
    if (!positive(round.formFactor))
        return "bad form factor";
    if (const char* reason = readDrag(L, index, round.table))
        return reason;
    return describesRound(round) ? nullptr : "bad round";
}
