// Shared by the Windows suite and the test build of Torvane.dll whose
// operator new and delete report to it: the suite exports one of these,
// the DLL finds it by name in the program that loaded it.
#pragma once

struct AllocationControl {
    long failAt;  // the allocation to fail, counted from 1 (0: none)
    long count;   // allocations so far
    long live;    // allocated and not yet deleted
    long failed;  // 1 once an allocation has been failed
};

constexpr char allocationControlSymbol[] = "torvaneAllocationControl";
