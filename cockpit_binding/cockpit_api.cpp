#include "cockpit_api.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// Function and data pointers are the same size on every platform we build
// for; copying the bits avoids a cast between unrelated function types.
template <typename Entry>
void bindEntry(Entry& field, const void* address)
{
    static_assert(sizeof field == sizeof address);
    std::memcpy(&field, &address, sizeof field);
}

} // namespace

#ifdef _WIN32

CockpitApi resolveCockpitApi()
{
    CockpitApi api{};
    HMODULE host = GetModuleHandleW(cockpitLibraryName);
    if (host == nullptr)
        return api;
    FARPROC get = GetProcAddress(host, getParameterHandleSymbol);
    FARPROC update = GetProcAddress(host, updateParameterWithNumberSymbol);
    bindEntry(api.getParameterHandle, reinterpret_cast<const void*>(get));
    bindEntry(api.updateParameterWithNumber, reinterpret_cast<const void*>(update));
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
    bindEntry(api.getParameterHandle, dlsym(host, getParameterHandleSymbol));
    bindEntry(api.updateParameterWithNumber, dlsym(host, updateParameterWithNumberSymbol));
    dlclose(host);
    return api;
}

#endif
