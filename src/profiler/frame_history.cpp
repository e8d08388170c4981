/*
 * Keeps a ring of completed frame records, each closed when the next frame begins, and picks the
 * slowest recent frame and the heaviest zone.
 */
#include "profiler/frame_history.h"

PROFILE_CONSTINIT FrameHistory frameHistory;

void FrameHistory::beginFrame(double seconds) {
  if (framesBegun_ > 0) {
    // newest_ starts at the last slot, so the first completed frame lands in slot 0.
    newest_ = (newest_ + 1) % kFrameHistoryLength;
    frames_[newest_] = FrameRecord{runningStart_, seconds - runningStart_, runningZone_};
    if (count_ < kFrameHistoryLength) ++count_;
  }
  framesBegun_ += 1;
  runningStart_ = seconds;
  runningZone_ = nullptr;
}

const FrameRecord& FrameHistory::completed(size_t age) const {
  // Adding the length first keeps the unsigned index from wrapping below zero.
  return frames_[(newest_ + kFrameHistoryLength - age) % kFrameHistoryLength];
}

const FrameRecord* FrameHistory::worstFrame(double window) const {
  const FrameRecord* worst = nullptr;
  for (size_t age = 0; age < count_; ++age) {
    const FrameRecord& frame = completed(age);
    // Ages run back in time, so the first frame that is too old ends the search.
    if (age > 0 && frame.start < runningStart_ - window) break;
    if (worst == nullptr || frame.duration > worst->duration) worst = &frame;
  }
  return worst;
}

const char* heaviestZone(const ProfileManager& manager) {
  const ProfileZone* heaviest = nullptr;
  for (const ProfileZone* zone = manager.rootZone.next; zone != nullptr; zone = zone->next)
    if (zone->data.selfTime.current > 0 &&
        (heaviest == nullptr || zone->data.selfTime.current > heaviest->data.selfTime.current))
      heaviest = zone;
  return heaviest != nullptr ? heaviest->name : nullptr;
}
