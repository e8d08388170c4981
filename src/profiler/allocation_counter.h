#pragma once
// Counts the bytes a script state allocates, for the profiler's memory columns
// and for anything that wants a running total (a timeline's counters).
//
// What counts is memory newly requested: a new block counts its size, a block
// that grows counts the growth (new size less old size), and shrinking or
// freeing counts nothing, so the figures are bytes allocated, not bytes held.
//
// Each count goes straight to the node of the innermost zone, at the moment of
// the allocation, which is what reading the total at every zone entry and exit
// would give, without costing the zones anything.
#include <cstddef>
#include <cstdint>

#include "profiler/constant_init.h"
#include "profiler/profile_manager.h"

class AllocationCounter {
 public:
  constexpr explicit AllocationCounter(ProfileManager& manager) : manager_(manager) {}
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  // A block went from `oldSize` bytes to `newSize` (a new block from 0).
  void resized(size_t oldSize, size_t newSize) {
    if (newSize <= oldSize) return;
    const uint64_t bytes = newSize - oldSize;
    total_ += bytes;
    manager_.chargeBytes(bytes);
  }

  // Every byte counted since the start of the process (only while counting
  // is on); it never goes back.
  uint64_t total() const { return total_; }

 private:
  ProfileManager& manager_;
  uint64_t total_ = 0;
};

// Fed by the host's script state while memory counting is on, charging the
// process's profiler.
extern AllocationCounter scriptAllocations;
