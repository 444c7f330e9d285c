// Loading a module, or the stand-in host, into a fuzzer: a failure ends the
// run at once, with the loader's message.
#pragma once

#include "common/entry_point.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <lua.h>
}

inline void* openLibrary(const char* path)
{
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        std::abort();
    }
    return library;
}

// The address of `name` in `library`, as a function of type Function.
template <typename Function>
Function entryPoint(void* library, const char* name)
{
    void* address = dlsym(library, name);
    if (address == nullptr) {
        std::fprintf(stderr, "no %s\n", name);
        std::abort();
    }
    return entryAs<Function>(address);
}

// A module's open function, its library loaded from `path`.
inline lua_CFunction openFunctionOf(const char* path, const char* name)
{
    return entryPoint<lua_CFunction>(openLibrary(path), name);
}
