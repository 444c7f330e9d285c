// Replaces the global operator new and delete of the test process, which
// the modules loaded into it use too: counts what is live, and can make the
// N-th allocation after arming fail with std::bad_alloc.
#pragma once

namespace allocation_hook {

// Allocations made with operator new and not yet deleted, process-wide.
long live();
// From now on count allocations, and fail the `failAt`-th (0: never fail).
void arm(long failAt);
void disarm();
// Whether an allocation was failed since the last arm.
bool failed();

} // namespace allocation_hook
