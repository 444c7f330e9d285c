// Every module's table carries the version its binary was built as, the
// version the DLLs' resource and the tools' --version give: _VERSION, as
// LuaFileSystem and lua-cjson name theirs.
#pragma once

extern "C" {
#include <lua.h>
}

constexpr char moduleVersion[] = GUNNER_VERSION;

// Sets _VERSION in the table on top of the stack.
inline void setModuleVersion(lua_State* L)
{
    lua_pushstring(L, moduleVersion);
    lua_setfield(L, -2, "_VERSION");
}
