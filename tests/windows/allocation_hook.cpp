// Linked into a test build of Torvane.dll only: the DLL's operator new and
// delete (its C++ runtime is linked in, so nothing outside can replace them)
// count what is live and fail the allocation the loading program asks for.
#include "allocation_control.h"
#include "common/entry_point.h"

#include <windows.h>

#include <cstdlib>
#include <new>

namespace {

AllocationControl* control()
{
    static AllocationControl* const found =
        entryAs<AllocationControl*>(GetProcAddress(GetModuleHandleW(nullptr), allocationControlSymbol));
    return found;
}

void* allocate(std::size_t size)
{
    AllocationControl* c = control();
    if (c != nullptr && ++c->count == c->failAt) {
        c->failed = 1;
        throw std::bad_alloc();
    }
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    if (c != nullptr)
        ++c->live;
    return block;
}

void release(void* block)
{
    if (block == nullptr)
        return;
    if (AllocationControl* c = control())
        --c->live;
    std::free(block);
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
