// Turns the frame store into host parameters: velocities by identifier
// against the previous frame, then the 50 slots, then the update flag.
#include "exporter_state.h"

namespace {

// The first previous slot with the same identifier wins; no match leaves
// the velocity at +0.
void estimateVelocity(ContactSlot& slot, const ContactFrame& previousFrame, double updateInterval)
{
    slot.vx = 0.0;
    slot.vy = 0.0;
    slot.vz = 0.0;
    for (const ContactSlot& previous : previousFrame) {
        if (previous.id == slot.id) {
            slot.vx = (slot.x - previous.x) / updateInterval;
            slot.vy = (slot.y - previous.y) / updateInterval;
            slot.vz = (slot.z - previous.z) / updateInterval;
            return;
        }
    }
}

void publishSlot(const ExporterState& state, std::size_t i)
{
    const ContactSlot& slot = state.currentFrame[i];
    const ContactParameterHandles& handles = state.contactParameterHandles;
    const auto update = state.cockpit.updateParameterWithNumber;
    update(handles[fieldId][i], static_cast<double>(slot.id));
    update(handles[fieldX][i], slot.x);
    update(handles[fieldY][i], slot.y);
    update(handles[fieldZ][i], slot.z);
    update(handles[fieldType][i], static_cast<double>(slot.type));
    update(handles[fieldVx][i], slot.vx);
    update(handles[fieldVy][i], slot.vy);
    update(handles[fieldVz][i], slot.vz);
}

void keepSlot(ContactSlot& previous, const ContactSlot& current)
{
    previous.id = current.id;
    previous.x = current.x;
    previous.y = current.y;
    previous.z = current.z;
    previous.type = current.type;
}

} // namespace

void publishFrame(ExporterState& state)
{
    // Every match is made against the previous frame as the last publish
    // left it, so all velocities come before any slot is kept.
    for (ContactSlot& slot : state.currentFrame)
        estimateVelocity(slot, state.previousFrame, state.updateInterval);

    const bool bound = isBound(state.cockpit);
    for (std::size_t i = 0; i < contactSlotCount; ++i) {
        if (bound)
            publishSlot(state, i);
        keepSlot(state.previousFrame[i], state.currentFrame[i]);
    }
    if (bound)
        state.cockpit.updateParameterWithNumber(state.updateFlagHandle, 1.0);
}
