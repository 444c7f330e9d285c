/*
 * Funnels the replaced forms of operator new and delete into one malloc and free pair, which keeps
 * the live count and, while armed, numbers the attempts. The state is plain and unlocked, so the
 * numbers hold only while one thread allocates.
 */
#include "allocation_hook.h"

#include <cstdlib>
#include <new>

namespace {

long liveAllocations = 0;
bool armed = false;
long failAt = 0;
long attemptCount = 0;
bool failedOne = false;

void* allocate(std::size_t size)
{
    if (armed) {
        ++attemptCount;
        // Equality fails a single attempt: after arm(2) the first succeeds, the second throws and
        // the third succeeds. The count is already 1 here, so 0 never matches.
        if (attemptCount == failAt) {
            failedOne = true;
            throw std::bad_alloc();
        }
    }
    // malloc(0) may return null, which would pass for exhausted memory.
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr)
        throw std::bad_alloc();
    ++liveAllocations;
    return memory;
}

void release(void* memory)
{
    if (memory == nullptr)
        return;
    --liveAllocations;
    std::free(memory);
}

} // namespace

namespace allocation_hook {

long live() { return liveAllocations; }
void arm(long n)
{
    armed = true;
    failAt = n;
    attemptCount = 0;
    failedOne = false;
}
// Leaves failedOne set, so failed() still answers after disarming.
void disarm() { armed = false; }
bool failed() { return failedOne; }

} // namespace allocation_hook

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // An injected failure reaches nothrow callers as null.
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { release(memory); }
