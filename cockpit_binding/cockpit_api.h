// The host's cockpit library, as the exporter sees it: the two parameter
// functions it exports and the record they are bound into.
#pragma once

using ParameterHandle = void*;

// Opaque to us: stored and handed back unchanged, never dereferenced,
// compared or tested (a null handle included).
struct CockpitApi {
    ParameterHandle (*getParameterHandle)(const char* name);
    void (*updateParameterWithNumber)(ParameterHandle handle, double value);
};

#ifdef _WIN32
constexpr wchar_t cockpitLibraryName[] = L"CockpitBase.dll";
#else
constexpr char cockpitLibraryName[] = "libCockpitBase.so";
#endif
constexpr char getParameterHandleSymbol[] = "ed_cockpit_get_parameter_handle";
constexpr char updateParameterWithNumberSymbol[] = "ed_cockpit_update_parameter_with_number";

// Finds the host library among those already loaded, without loading it or
// keeping a reference to it, and looks up both entry points by name. A field
// is null when the library or that entry point is not there.
CockpitApi resolveCockpitApi();

// True when both entry points were found.
inline bool isBound(const CockpitApi& api)
{
    return api.getParameterHandle != nullptr && api.updateParameterWithNumber != nullptr;
}
