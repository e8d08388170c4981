#pragma once
// The last frames' durations, for the overlay's frame-time graph.
//
// A frame's duration is the time from its start to the next frame's start:
// what the user sees between two pictures, the script's work, the overlay and
// the swap's wait included. The frame loop notes each start with the clock
// reading it already takes for the script's time and dt (wall time, so the
// script hook's time counts as well: a profiled frame is as long as it felt),
// which makes the record free of extra clock reads and each duration equal
// to the dt the script gets in the following frame. Recording goes on while
// the overlay is hidden, so the graph is full when it is shown.
//
// Each frame may also carry the name of the zone that took the most self
// time in it, noted by whoever folds that frame's ticks (the overlay's update).
#include <cstddef>
#include <cstdint>

#include "profiler/profile_manager.h"

constexpr size_t kFrameHistoryLength = 120;
// The worst frame is looked for among the frames that started this long
// before the running frame did.
constexpr double kWorstFrameWindowSeconds = 1.0;

struct FrameRecord {
  double start = 0.0;     // seconds, on the frame loop's clock
  double duration = 0.0;  // seconds, to the next frame's start
  // The zone with the most self time in the frame, or null when no update
  // folded exactly this frame. Zone names live as long as their zones, which
  // are never released while the process runs.
  const char* heaviestZone = nullptr;
};

class FrameHistory {
 public:
  constexpr FrameHistory() = default;

  // A frame starts at `seconds`; the frame before it, if any, ends there and
  // becomes the newest completed frame, the oldest of kFrameHistoryLength
  // falling out.
  void beginFrame(double seconds);

  // Names the heaviest zone of the running frame (the last name noted wins).
  void noteHeaviestZone(const char* name) { runningZone_ = name; }

  // Frames begun so far; the running frame's number.
  uint64_t framesBegun() const { return framesBegun_; }

  // Completed frames held, at most kFrameHistoryLength.
  size_t size() const { return count_; }
  // Completed frame `age` frames before the newest (0 is the newest).
  const FrameRecord& completed(size_t age) const;

  // The longest completed frame held that started at most `window` seconds
  // before the running frame did, the newest completed frame always among
  // them (a long frame is not passed over for its own length); the later one
  // among equals; null when no frame has completed.
  const FrameRecord* worstFrame(double window = kWorstFrameWindowSeconds) const;

 private:
  FrameRecord frames_[kFrameHistoryLength] = {};
  size_t newest_ = kFrameHistoryLength - 1;  // slot of the newest completed frame
  size_t count_ = 0;
  uint64_t framesBegun_ = 0;
  double runningStart_ = 0.0;
  const char* runningZone_ = nullptr;
};

// The zone (the root's time outside all zones aside) with the most self time
// in the interval the last update folded, by the name the reports give it;
// null when no zone took any.
const char* heaviestZone(const ProfileManager& manager);

// The frame loop's history.
extern FrameHistory frameHistory;
