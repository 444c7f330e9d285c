// Runs while the platform loads the library, before any Lua call: binds the
// host and registers every parameter the exporter will write. The handle
// lists are released when the library is unloaded.
#include "exporter_state.h"

#include <new>
#include <string>

ExporterState exporterState{};

namespace {

ParameterHandle requestHandle(const ExporterState& state, const std::string& name)
{
    return state.cockpit.getParameterHandle(name.c_str());
}

void registerContactParameters(ExporterState& state)
{
    for (std::size_t slot = 0; slot < contactSlotCount; ++slot) {
        const std::string slotPrefix = contactParameterPrefix + std::to_string(slot);
        for (std::size_t field = 0; field < contactFieldCount; ++field)
            state.contactParameterHandles[field].push_back(
                requestHandle(state, slotPrefix + contactFieldSuffixes[field]));
    }
}

void releaseHandleLists(ExporterState& state)
{
    for (auto& list : state.contactParameterHandles)
        std::vector<ParameterHandle>().swap(list);
}

void runLoadSequence(ExporterState& state)
{
    const CockpitApi cockpit = resolveCockpitApi();
    state.updateInterval = defaultUpdateInterval;
    // Nothing has been published yet: the previous frame holds no contact.
    for (auto& slot : state.previousFrame)
        slot.id = emptySlotId;
    if (!isBound(cockpit))
        return;
    // A failed allocation must not escape the library's initialisation and
    // end the host process: undo the lists and stay inert instead. The host
    // has then seen some requests, and will see no update.
    try {
        for (auto& list : state.contactParameterHandles)
            list.reserve(contactSlotCount);
        state.cockpit = cockpit;
        state.crosstalkHandle = requestHandle(state, crosstalkParameterName);
        registerContactParameters(state);
        state.updateFlagHandle = requestHandle(state, updateFlagParameterName);
    } catch (const std::bad_alloc&) {
        state.cockpit = CockpitApi{};
        releaseHandleLists(state);
    }
}

// Constructed after `exporterState` (same file, later definition) and
// destroyed before it; its destructor is registered for the unload only once
// the load sequence has completed.
struct LoadSequence {
    LoadSequence() { runLoadSequence(exporterState); }
    ~LoadSequence() { releaseHandleLists(exporterState); }
};

const LoadSequence loadSequence;

} // namespace
