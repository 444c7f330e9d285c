// A stand-in for the host simulator's cockpit library, for tests and for
// running cockpit scripts outside the simulator. It exports the host's two
// parameter functions, records every call in order and keeps each
// parameter's last value; this control interface reads the record back.
#pragma once

#include <cstddef>

extern "C" {

// How ed_cockpit_get_parameter_handle answers. A name longer than 63
// characters is refused in every mode: a null handle, and no request.
enum CockpitStandinHandleMode {
    cockpitStandinDistinctHandles = 0, // one handle per name, never null
    cockpitStandinNullHandles = 1,     // always a null handle
    cockpitStandinSameHandle = 2,      // always the one handle cockpit_standin_shared_handle() gives
};

// Forgets every parameter and record, and answers from now on in `mode`.
void cockpit_standin_reset(int mode);
// Forgets the updates logged and received so far; parameters and requests
// stay.
void cockpit_standin_clear_updates();
// Keep (1, the default) or stop keeping (0) the log of updates; values by
// name are kept either way.
void cockpit_standin_set_update_log(int enabled);

std::size_t cockpit_standin_request_count();
// Name and answer of request i (0-based), in the order they came.
const char* cockpit_standin_request_name(std::size_t i);
void* cockpit_standin_request_handle(std::size_t i);

std::size_t cockpit_standin_update_count();
void* cockpit_standin_update_handle(std::size_t i);
double cockpit_standin_update_value(std::size_t i);

// Stores the last value written to the parameter of that name in *value
// and returns 1; returns 0 when it has never been written, or handles are
// not distinct.
int cockpit_standin_value(const char* name, double* value);

void* cockpit_standin_shared_handle();
}
