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
    // By decision, not by accident: nothing has been published or sent yet,
    // so both frames start as 50 empty slots (id -1) at position 0. A frame
    // finished before any start then publishes only the contacts sent, and
    // no contact finds a match in the frame before.
    for (auto& slot : state.previousFrame)
        slot.id = emptySlotId;
    for (auto& slot : state.currentFrame)
        slot.id = emptySlotId;
    if (!isBound(cockpit))
        return;
    // A failed allocation must not escape the library's initialisation and
    // end the host process: by decision, the lists are undone and the
    // exporter stays inert instead. The host has then seen some requests,
    // and will see no update.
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
