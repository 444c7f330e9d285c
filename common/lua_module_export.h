// Marks a module's open function as the library's one exported symbol.
#pragma once

#ifdef _WIN32
#define LUA_MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#define LUA_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif
