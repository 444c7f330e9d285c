// Real Lua states and really loaded modules, for tests.
#pragma once

#include "bits.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

// dlopen by path (the library's static initialisation runs here).
void* loadLibrary(const std::string& path);
void unloadLibrary(void* library);
// True while a library of that path or soname is in the process.
bool isLoaded(const std::string& pathOrSoname);

// A fresh Lua state with the standard libraries, closed on destruction.
struct LuaState {
    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;
    lua_State* L;
};

// Sets a global string, for a chunk to read.
void setGlobalString(lua_State* L, const char* name, const std::string& value);
// Runs a chunk; a Lua error fails the test with its message.
::testing::AssertionResult runLua(lua_State* L, const std::string& code);
// Opens a module through package.loadlib, as a script would.
void openModule(lua_State* L, const std::string& path, const std::string& openFunction);
// Evaluates an expression and returns its results as numbers.
std::vector<double> evalNumbers(lua_State* L, const std::string& expression);

// A module loaded afresh for each test by path and opened in a fresh Lua
// state; after the test it must be gone from the process.
class ModuleTest : public ::testing::Test {
protected:
    ModuleTest(std::string path, std::string openFunction)
        : modulePath(std::move(path)), openFunction(std::move(openFunction))
    {
    }
    void SetUp() override { loadModule(); }
    void TearDown() override { unloadModule(); }

    void loadModule();
    void unloadModule();
    ::testing::AssertionResult lua(const std::string& code) { return runLua(state->L, code); }
    std::vector<double> eval(const std::string& expression) { return evalNumbers(state->L, expression); }

    std::string modulePath;
    std::string openFunction;
    void* module = nullptr;
    std::unique_ptr<LuaState> state;
};

// sameBits, with the bits of both in the message when they differ.
::testing::AssertionResult sameDouble(double expected, double actual);
