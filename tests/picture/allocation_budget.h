#pragma once

// Watches the memory this test program takes through operator new (all of
// the decoders' and the loader's own buffers) and can refuse it beyond a
// budget, so that tests can check how much a decode holds and what happens
// when memory runs out, without depending on the machine.

#include <cstddef>

namespace morvane::picture::testing {

class AllocationBudget {
public:
    // Allows `bytes` more than is held now; further allocations throw
    // std::bad_alloc (or give null, for the nothrow forms).
    explicit AllocationBudget(std::size_t bytes);
    ~AllocationBudget();  // lifts the budget
    AllocationBudget(const AllocationBudget&) = delete;
    AllocationBudget& operator=(const AllocationBudget&) = delete;

    // The most held at one time since the budget was set, above what was
    // held then.
    std::size_t Peak() const;

private:
    std::size_t base_;
};

}  // namespace morvane::picture::testing
