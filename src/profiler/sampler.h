#pragma once
// The Lua-free core of the sampling profiler: handing a sample from the timer's
// signal handler to the script thread's hook, and charging a sample's call
// path to the call tree.
//
// A tick interrupts the script thread at any instruction, where the runtime
// cannot be asked anything. The handler only notes what was current (the
// profiler's current node, the script thread that runs, its call depth and the
// host function it is in, if any) in a SampleSlot, and the thread's count hook
// takes the note at the next instruction batch, where the call stack can be
// read. Both run on the one script thread, so the handler can interrupt the
// hook but never the other way round.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "profiler/profile_manager.h"

struct SampleNote {
  ProfileNode* hostNode;      // the profiler's current node at the tick
  const void* thread;         // the script thread that was running
  int depth;                  // its call depth (call-record index) at the tick
  void (*hostFunction)();     // the host function it was in; null in script code
  uint32_t ticks;             // timer ticks the note stands for

  bool samePlace(const SampleNote& other) const {
    return hostNode == other.hostNode && thread == other.thread && depth == other.depth &&
           hostFunction == other.hostFunction;
  }
};

class SampleSlot {
 public:
  // Signal side: stores the note unless the hook is reading the previous one.
  // A note not yet taken from the same place (a host function that runs for
  // several ticks before the hook can run) gains the new ticks; one from
  // elsewhere (a thread that stopped running script code before the hook
  // came) is replaced. False when dropped.
  bool offer(const SampleNote& note) {
    const int state = state_.load(std::memory_order_relaxed);
    if (state == kReading) return false;
    if (state == kPending && note_.samePlace(note)) {
      note_.ticks += note.ticks;
      return true;
    }
    note_ = note;
    state_.store(kPending, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    return true;
  }

  // Hook side: takes the pending note, if any.
  bool take(SampleNote& note) {
    int expected = kPending;
    if (!state_.compare_exchange_strong(expected, kReading, std::memory_order_relaxed)) return false;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    note = note_;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    state_.store(kIdle, std::memory_order_relaxed);
    return true;
  }

  bool pending() const { return state_.load(std::memory_order_relaxed) == kPending; }

  // Drops a pending note (the sampler stops).
  void discard() {
    int expected = kPending;
    state_.compare_exchange_strong(expected, kIdle, std::memory_order_relaxed);
  }

 private:
  static constexpr int kIdle = 0, kPending = 1, kReading = 2;
  std::atomic<int> state_{kIdle};
  static_assert(std::atomic<int>::is_always_lock_free);
  SampleNote note_{};
};

// Charges a sample of `ticks` to the call path `path` (outermost first, `length`
// sites) below `anchor`, the fixed zone's node the script ran under: the path's
// nodes are found or made without being entered, the innermost gets the ticks
// as self time and the anchor gives them up, so that the anchor's exactly
// measured total stays what it was and its self time is what the samples did
// not account for (an interval where they account for more reads as none).
// The nodes and their zones are marked estimated: they count no calls.
void chargeSample(ProfileManager& manager, ProfileNode* anchor, ZoneSite* const* path, size_t length,
                  uint64_t ticks);
