// What the Windows suite's files share: a DLL's entry point by name, the
// stand-in host loaded by path, and a module opened through its luaopen
// function with its functions called by name, over the Lua stand-in.
#pragma once

#include "lua_standin.h"
#include "standin_control.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

template <typename Function>
inline Function entry(HMODULE library, const char* name)
{
    FARPROC address = GetProcAddress(library, name);
    EXPECT_NE(address, nullptr) << "entry point " << name;
    return entryAs<Function>(address);
}

// The stand-in host, loaded by path and read through its control interface.
struct Host : StandinControl {
    explicit Host(const wchar_t* path = L"CockpitBase.dll") : StandinControl{}, library(LoadLibraryW(path))
    {
        EXPECT_NE(library, nullptr) << "the stand-in host loads";
        if (library == nullptr)
            return;
        std::string missing;
        static_cast<StandinControl&>(*this) =
            bindStandinControl([this](const char* name) { return entry<void*>(library, name); }, missing);
        EXPECT_EQ(missing, "") << "the stand-in's control interface";
        reset(cockpitStandinDistinctHandles);
    }
    ~Host() { close(); }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    void close()
    {
        if (library != nullptr) {
            EXPECT_NE(FreeLibrary(library), 0);
        }
        library = nullptr;
    }

    HMODULE library;
};

// A module opened through its luaopen function, its functions called by name.
struct Module {
    Module(const wchar_t* path, const char* openFunction, const char* tableName) : library(LoadLibraryW(path))
    {
        EXPECT_NE(library, nullptr) << "loads " << tableName;
        if (library == nullptr)
            return;
        EXPECT_EQ(entry<lua_CFunction>(library, openFunction)(&state), 1) << openFunction << " returns the table";
        EXPECT_STREQ(state.registeredName, tableName);
        // Its table carries the version the DLL's resource gives.
        EXPECT_STREQ(state.fieldName, "_VERSION") << tableName;
        EXPECT_STREQ(state.fieldValue, GUNNER_VERSION) << tableName;
    }
    ~Module() { close(); }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    void close()
    {
        if (library != nullptr) {
            EXPECT_NE(FreeLibrary(library), 0);
        }
        library = nullptr;
    }

    std::vector<double> call(const char* name, const std::vector<double>& arguments)
    {
        lua_CFunction function = nullptr;
        for (const luaL_Reg* r = state.registered; r != nullptr && r->name != nullptr; ++r)
            if (std::strcmp(r->name, name) == 0)
                function = r->func;
        EXPECT_NE(function, nullptr) << "module function " << name;
        if (function == nullptr)
            return {};
        state.argumentCount = static_cast<int>(arguments.size());
        for (std::size_t i = 0; i < arguments.size(); ++i)
            state.arguments[i] = arguments[i];
        state.resultCount = 0;
        EXPECT_EQ(function(&state), state.resultCount) << name << " returns what it pushed";
        return std::vector<double>(state.results, state.results + state.resultCount);
    }

    HMODULE library;
    lua_State state{};
};

inline bool loaded(const wchar_t* name)
{
    return GetModuleHandleW(name) != nullptr;
}
