// The exporter's one module state: the host binding, the parameter handles
// registered at load and the contact frame store. One instance per process,
// shared by every Lua state that opens the module.
#pragma once

#include "cockpit_binding/cockpit_api.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::size_t contactSlotCount = 50;
constexpr double defaultUpdateInterval = 0.2;
constexpr std::int32_t emptySlotId = -1;

constexpr char contactParameterPrefix[] = "VIS_CONTACT";
constexpr char crosstalkParameterName[] = "CROSSTALKTEST";
constexpr char updateFlagParameterName[] = "VISCONTACTUPDATE";

// The published fields of a slot, in the order they are registered and
// written; each indexes its handle list.
enum ContactField : std::size_t { fieldId, fieldX, fieldY, fieldZ, fieldType, fieldVx, fieldVy, fieldVz, contactFieldCount };
constexpr std::array<const char*, contactFieldCount> contactFieldSuffixes{
    "ID", "X", "Y", "Z", "TYPE", "VX", "VY", "VZ"};

struct ContactSlot {
    std::int32_t id;
    double x;
    double y;
    double z;
    std::int32_t type;
    double vx;
    double vy;
    double vz;
};

using ContactFrame = std::array<ContactSlot, contactSlotCount>;

// One handle list per field; index i of a list is slot i's parameter.
using ContactParameterHandles = std::array<std::vector<ParameterHandle>, contactFieldCount>;

// Either the host is bound, with every handle list holding one handle per
// slot, or `cockpit` is all null and the lists are empty: the exporter is
// then inert and publishes nothing.
struct ExporterState {
    CockpitApi cockpit;
    ParameterHandle crosstalkHandle;
    std::int32_t contactCount;
    ContactFrame currentFrame;
    ContactFrame previousFrame;
    double updateInterval;
    ContactParameterHandles contactParameterHandles;
    ParameterHandle updateFlagHandle;
};

// Zero when the library is loaded; the load sequence fills it in.
extern ExporterState exporterState;

// Estimates every slot's velocity against the previous frame, writes all
// 50 slots and the update flag to the host and keeps the frame for the next.
void publishFrame(ExporterState& state);
