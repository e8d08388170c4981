#pragma once
// The record of a trace capture: every zone entered and left while it runs,
// the start of every frame and the script heap at that moment, kept in memory
// until the capture is written out (trace_json.h). Lua-free: threads are opaque
// pointers, the heap a byte count handed in.
//
// Memory grows with what is recorded, in blocks, up to a cap on the number of
// zone events. At the cap zone events stop being recorded; frames still are,
// and the writer closes the zones left open at that moment.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "profiler/allocation_counter.h"

struct ProfileZone;

// One zone entered (zone set) or left (zone null).
struct TraceEvent {
  uint64_t tick;             // the profiler clock when the zone's times were taken
  const ProfileZone* zone;   // entered zone; null for a leave
  uint32_t depth;            // entered: the zone's node depth; left: depth of the node now current
  uint32_t track;            // the script thread it ran on, 0 for the main thread
  uint64_t bytes;            // the script's allocation total then (0 without a counter)
};

struct TraceFrame {
  uint64_t tick;      // the frame's start
  int64_t heapBytes;  // the script heap in use then; negative when unknown
};

class TraceRecorder {
 public:
  // 2^21 events of 32 bytes: 64 MiB at most.
  static constexpr size_t kDefaultEventCap = size_t(1) << 21;
  static constexpr size_t kBlockEvents = size_t(1) << 15;

  // `mainThread` is track 0; `startTick` the capture's time origin and
  // `startDepth` the depth of the zones already entered when it began.
  TraceRecorder(const void* mainThread, uint64_t startTick, uint32_t startDepth,
                size_t eventCap = kDefaultEventCap);

  void entered(uint64_t tick, const ProfileZone& zone, uint32_t depth) {
    if (count_ < cap_) append({tick, &zone, depth, currentTrack_, allocatedNow()});
    else reachCap(tick);
  }
  void left(uint64_t tick, uint32_t depth) {
    if (count_ < cap_) append({tick, nullptr, depth, currentTrack_, allocatedNow()});
    else reachCap(tick);
  }

  // The thread that runs from now on; zones entered later go on its track.
  void switchThread(const void* thread) {
    if (thread != currentThread_) selectTrack(thread);
  }

  // Every event from now on notes `counter`'s total, so that the file can
  // give each zone's allocations and their running sum. The total only grows
  // while the script's memory is counted.
  void countAllocations(const AllocationCounter* counter) {
    allocations_ = counter;
    allocationOrigin_ = allocatedNow();
  }
  // The total when counting began; every event's `bytes` is at least this.
  uint64_t allocationOrigin() const { return allocationOrigin_; }

  // A frame begins (on the main thread).
  void frameStarted(uint64_t tick, int64_t heapBytes);

  // The capture is over: nothing more is recorded after `tick`.
  void finish(uint64_t tick);

  size_t eventCount() const { return count_; }
  const TraceEvent& event(size_t index) const { return blocks_[index / kBlockEvents][index % kBlockEvents]; }
  const std::vector<TraceFrame>& frames() const { return frames_; }
  size_t trackCount() const { return tracks_.size(); }
  size_t eventCap() const { return cap_; }

  uint64_t startTick() const { return startTick_; }
  uint32_t startDepth() const { return startDepth_; }
  uint64_t endTick() const { return endTick_; }
  // Until when the recorded zones are known: the cap's moment for a truncated
  // capture, the end otherwise. Zones still open then end there.
  uint64_t zonesEndTick() const { return truncated_ ? truncatedAt_ : endTick_; }

  bool truncated() const { return truncated_; }
  // Frames started before the cap was reached (the frame it came in is the last).
  size_t framesBeforeCap() const { return framesBeforeCap_; }

 private:
  void append(const TraceEvent& event) {
    if (count_ % kBlockEvents == 0) addBlock();
    blocks_[count_ / kBlockEvents][count_ % kBlockEvents] = event;
    ++count_;
  }
  uint64_t allocatedNow() const { return allocations_ != nullptr ? allocations_->total() : 0; }
  void addBlock();
  void reachCap(uint64_t tick);
  void selectTrack(const void* thread);

  std::vector<std::unique_ptr<TraceEvent[]>> blocks_;
  size_t count_ = 0;
  size_t cap_;
  std::vector<TraceFrame> frames_;
  std::vector<const void*> tracks_;
  const void* currentThread_;
  uint32_t currentTrack_ = 0;
  uint64_t startTick_;
  uint64_t endTick_;
  uint32_t startDepth_;
  bool truncated_ = false;
  uint64_t truncatedAt_ = 0;
  size_t framesBeforeCap_ = 0;
  const AllocationCounter* allocations_ = nullptr;
  uint64_t allocationOrigin_ = 0;
};
