#include "cockpit_api.h"

#include "common/entry_point.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#ifdef _WIN32

CockpitApi resolveCockpitApi()
{
    CockpitApi api{};
    HMODULE host = GetModuleHandleW(cockpitLibraryName);
    if (host == nullptr)
        return api;
    api.getParameterHandle =
        entryAs<decltype(api.getParameterHandle)>(GetProcAddress(host, getParameterHandleSymbol));
    api.updateParameterWithNumber =
        entryAs<decltype(api.updateParameterWithNumber)>(GetProcAddress(host, updateParameterWithNumberSymbol));
    return api;
}

#else

CockpitApi resolveCockpitApi()
{
    CockpitApi api{};
    // RTLD_NOLOAD finds a library that is already loaded and loads nothing;
    // the reference it adds is dropped at once. The loader matches the name
    // against each loaded library's soname and the names it was loaded by,
    // not its file name: a host loaded by a path needs the soname.
    void* host = dlopen(cockpitLibraryName, RTLD_NOLOAD | RTLD_LAZY);
    if (host == nullptr)
        return api;
    api.getParameterHandle = entryAs<decltype(api.getParameterHandle)>(dlsym(host, getParameterHandleSymbol));
    api.updateParameterWithNumber =
        entryAs<decltype(api.updateParameterWithNumber)>(dlsym(host, updateParameterWithNumberSymbol));
    dlclose(host);
    return api;
}

#endif
