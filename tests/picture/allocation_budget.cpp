/*
 * Replaces every global operator new and delete form so that all memory taken through them passes
 * one shared count of held bytes, measured with malloc_usable_size, and one shared limit.
 * AllocationBudget sets that limit a given amount above what is held when it is built and restarts
 * the peak there; its destructor lifts the limit again. A request that would pass the limit gives
 * null, which the throwing forms turn into std::bad_alloc.
 */
#include "allocation_budget.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};
std::atomic<std::size_t> limit{std::numeric_limits<std::size_t>::max()};

void* Take(std::size_t size) noexcept {
    // The limit is judged on the requested size, while the count below adds the usable size that
    // malloc handed back.
    if (held.load() + size > limit.load()) return nullptr;
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) return nullptr;
    const std::size_t now = held.fetch_add(malloc_usable_size(memory)) + malloc_usable_size(memory);
    std::size_t high = peak.load();
    // On failure compare_exchange_weak reloads high, so the loop ends once the peak is at least
    // now, and the peak never drops.
    while (now > high && !peak.compare_exchange_weak(high, now)) {
    }
    return memory;
}

void Give(void* memory) noexcept {
    if (memory == nullptr) return;
    held.fetch_sub(malloc_usable_size(memory));
    std::free(memory);
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* memory = Take(size)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* memory = Take(size)) return memory;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void operator delete(void* memory) noexcept { Give(memory); }
void operator delete[](void* memory) noexcept { Give(memory); }
void operator delete(void* memory, std::size_t) noexcept { Give(memory); }
void operator delete[](void* memory, std::size_t) noexcept { Give(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { Give(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { Give(memory); }

namespace morvane::picture::testing {

AllocationBudget::AllocationBudget(std::size_t bytes) : base_(held.load()) {
    // The peak restarts at the base, so Peak() reports only what is taken while this budget
    // stands.
    peak = base_;
    limit = base_ + bytes;
}

AllocationBudget::~AllocationBudget() { limit = std::numeric_limits<std::size_t>::max(); }

std::size_t AllocationBudget::Peak() const { return peak.load() - base_; }

}  // namespace morvane::picture::testing
