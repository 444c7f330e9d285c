/*
 * Drives a loaded module through a Lua state and reports failures through GoogleTest. The fixture
 * holds one reference to the library and package.loadlib takes another, so unloading works only
 * once both are given back. Chunks run in protected mode, and the helpers that run them leave the
 * Lua stack as they found it.
 */
#include "lua_harness.h"

#include <dlfcn.h>

#include <cmath>

void* loadLibrary(const std::string& path)
{
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(library, nullptr) << dlerror();
    return library;
}

void unloadLibrary(void* library)
{
    if (library != nullptr) {
        EXPECT_EQ(dlclose(library), 0) << dlerror();
    }
}

bool isLoaded(const std::string& pathOrSoname)
{
    void* library = dlopen(pathOrSoname.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr)
        return false;
    // A successful RTLD_NOLOAD open still adds a reference; without this close the query itself
    // would keep the library loaded.
    dlclose(library);
    return true;
}

LuaState::LuaState() : L(luaL_newstate())
{
    luaL_openlibs(L);
}

LuaState::~LuaState()
{
    lua_close(L);
}

::testing::AssertionResult runLua(lua_State* L, const std::string& code)
{
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        // Copied before the pop, after which Lua may collect the string.
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return ::testing::AssertionFailure() << message << "\nin: " << code;
    }
    return ::testing::AssertionSuccess();
}

void setGlobalString(lua_State* L, const char* name, const std::string& value)
{
    lua_pushstring(L, value.c_str());
    lua_setglobal(L, name);
}

void openModule(lua_State* L, const std::string& path, const std::string& openFunction)
{
    // Passed as globals, so a path with quotes or backslashes needs no escaping in the chunk.
    setGlobalString(L, "modulePath", path);
    setGlobalString(L, "moduleOpen", openFunction);
    ASSERT_TRUE(runLua(L, "assert(package.loadlib(modulePath, moduleOpen))()"));
}

std::vector<double> evalNumbers(lua_State* L, const std::string& expression)
{
    std::vector<double> results;
    const int top = lua_gettop(L);
    if (luaL_loadstring(L, ("return " + expression).c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        ADD_FAILURE() << lua_tostring(L, -1) << "\nin: " << expression;
        lua_settop(L, top);
        return results;
    }
    // Results lie above the old top: from an empty stack, "4, 5" fills slots 1 and 2. A value not
    // convertible to a number reads as 0.
    for (int i = top + 1; i <= lua_gettop(L); ++i)
        results.push_back(lua_tonumber(L, i));
    lua_settop(L, top);
    return results;
}

::testing::AssertionResult sameDouble(double expected, double actual)
{
    if (sameBits(expected, actual))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << expected << " (bits " << std::hex << bitsOf(expected)
                                         << "), got " << actual << " (bits " << bitsOf(actual) << ")";
}

void ModuleTest::loadModule()
{
    module = loadLibrary(modulePath);
    state = std::make_unique<LuaState>();
    openModule(state->L, modulePath, openFunction);
}

void ModuleTest::unloadModule()
{
    // Closing the state first releases the reference package.loadlib took, and lets any finalizers
    // run while the module's code is still mapped.
    state.reset();
    unloadLibrary(module);
    module = nullptr;
    EXPECT_FALSE(isLoaded(modulePath)) << modulePath << " stayed in the process after its last dlclose";
}
