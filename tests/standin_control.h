// The stand-in host's control interface as one record of entry points, for
// every driver: bound to the linked functions (the Linux suite), or looked
// up by name in a stand-in loaded by path (dlsym, GetProcAddress).
#pragma once

#include "common/entry_point.h"
#include "host_standin/cockpit_standin.h"

#include <string>

struct StandinControl {
    decltype(&cockpit_standin_reset) reset;
    decltype(&cockpit_standin_clear_updates) clearUpdates;
    decltype(&cockpit_standin_request_count) requestCount;
    decltype(&cockpit_standin_request_name) requestName;
    decltype(&cockpit_standin_request_handle) requestHandle;
    decltype(&cockpit_standin_update_count) updateCount;
    decltype(&cockpit_standin_update_handle) updateHandle;
    decltype(&cockpit_standin_update_value) updateValue;
};

template <typename Function, typename Lookup>
void bindStandinEntry(Function& entry, const char* name, Lookup& lookup, std::string& missing)
{
    void* address = lookup(name);
    entry = entryAs<Function>(address);
    if (address == nullptr)
        missing += std::string(missing.empty() ? "" : ", ") + name;
}

// Looks each entry point up by its name; `lookup(name)` gives its address
// or null. `missing` lists the names not found (their entries are null).
template <typename Lookup>
StandinControl bindStandinControl(Lookup lookup, std::string& missing)
{
    StandinControl control{};
    bindStandinEntry(control.reset, "cockpit_standin_reset", lookup, missing);
    bindStandinEntry(control.clearUpdates, "cockpit_standin_clear_updates", lookup, missing);
    bindStandinEntry(control.requestCount, "cockpit_standin_request_count", lookup, missing);
    bindStandinEntry(control.requestName, "cockpit_standin_request_name", lookup, missing);
    bindStandinEntry(control.requestHandle, "cockpit_standin_request_handle", lookup, missing);
    bindStandinEntry(control.updateCount, "cockpit_standin_update_count", lookup, missing);
    bindStandinEntry(control.updateHandle, "cockpit_standin_update_handle", lookup, missing);
    bindStandinEntry(control.updateValue, "cockpit_standin_update_value", lookup, missing);
    return control;
}

// The entry points of a stand-in linked into the program.
inline StandinControl linkedStandinControl()
{
    return {cockpit_standin_reset,         cockpit_standin_clear_updates, cockpit_standin_request_count,
            cockpit_standin_request_name,  cockpit_standin_request_handle, cockpit_standin_update_count,
            cockpit_standin_update_handle, cockpit_standin_update_value};
}
