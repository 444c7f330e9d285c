// The Lua module "Torvane": one frame is start, a sendData per contact,
// then finish.
#include "exporter_state.h"
#include "common/lua_module_export.h"
#include "common/module_version.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// Identifiers and type codes keep the low 32 bits of the Lua integer, read
// as a signed value: 2^32 + 5 reads as 5, 2^32 - 1 as -1.
std::int32_t toInt32(lua_State* L, int index)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(lua_tointeger(L, index)));
}

// ExportInit(name, value): accepted for the host's export protocol; keeps nothing.
int ExportInit(lua_State*)
{
    return 0;
}

// start(): begins a frame. Marks every slot empty; positions and types stay.
int start(lua_State*)
{
    for (ContactSlot& slot : exporterState.currentFrame)
        slot.id = emptySlotId;
    exporterState.contactCount = 0;
    return 0;
}

// finish(): publishes the frame to the host.
int finish(lua_State*)
{
    publishFrame(exporterState);
    return 0;
}

// sendData(id, type, x, y, z): fills the next slot. A contact beyond the
// 50th of a frame has no slot and is dropped.
int sendData(lua_State* L)
{
    if (exporterState.contactCount >= static_cast<std::int32_t>(contactSlotCount))
        return 0;
    ContactSlot& slot = exporterState.currentFrame[static_cast<std::size_t>(exporterState.contactCount)];
    slot.id = toInt32(L, 1);
    slot.type = toInt32(L, 2);
    slot.x = lua_tonumber(L, 3);
    slot.y = lua_tonumber(L, 4);
    slot.z = lua_tonumber(L, 5);
    ++exporterState.contactCount;
    return 0;
}

// setUpdateRate(seconds): the time between two frames, the divisor of every
// velocity from the next finish on. Stored unchecked.
int setUpdateRate(lua_State* L)
{
    exporterState.updateInterval = lua_tonumber(L, 1);
    return 0;
}

const luaL_Reg torvaneFunctions[] = {
    {"ExportInit", ExportInit},
    {"start", start},
    {"finish", finish},
    {"sendData", sendData},
    {"setUpdateRate", setUpdateRate},
    {nullptr, nullptr},
};

} // namespace

LUA_MODULE_EXPORT int luaopen_Torvane(lua_State* L)
{
    luaL_register(L, "Torvane", torvaneFunctions);
    setModuleVersion(L);
    return 1;
}
