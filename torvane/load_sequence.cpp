// Runs while the platform loads the library, before any Lua call: binds the
// host and registers every parameter the exporter will write.
#include "exporter_state.h"

#include <new>
#include <string>
#include <utility>

ExporterState exporterState{};

namespace {

ParameterHandle requestHandle(const CockpitApi& cockpit, const std::string& name)
{
    return cockpit.getParameterHandle(name.c_str());
}

void registerContactParameters(const CockpitApi& cockpit, ContactParameterHandles& handles)
{
    for (std::size_t slot = 0; slot < contactSlotCount; ++slot) {
        const std::string slotPrefix = contactParameterPrefix + std::to_string(slot);
        for (std::size_t field = 0; field < contactFieldCount; ++field)
            handles[field].push_back(requestHandle(cockpit, slotPrefix + contactFieldSuffixes[field]));
    }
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
    // The handles are gathered apart and handed to the state only once all
    // are in, so the state is either bound and complete or untouched. A
    // failed allocation must not escape the library's initialisation and
    // end the host process: by decision, the exporter stays inert instead,
    // and the lists gathered so far go with the stack. The host has then
    // seen some requests, and will see no update. Each list has one owner
    // at a time and is freed by its own destructor: here on failure, with
    // the state when the library is unloaded.
    try {
        ContactParameterHandles handles;
        for (auto& list : handles)
            list.reserve(contactSlotCount);
        const ParameterHandle crosstalkHandle = requestHandle(cockpit, crosstalkParameterName);
        registerContactParameters(cockpit, handles);
        const ParameterHandle updateFlagHandle = requestHandle(cockpit, updateFlagParameterName);
        state.cockpit = cockpit;
        state.crosstalkHandle = crosstalkHandle;
        state.contactParameterHandles = std::move(handles);
        state.updateFlagHandle = updateFlagHandle;
    } catch (const std::bad_alloc&) {
    }
}

// Constructed after `exporterState` (same file, later definition), so the
// state is there when the load sequence fills it in.
struct LoadSequence {
    LoadSequence() { runLoadSequence(exporterState); }
};

const LoadSequence loadSequence;

} // namespace
