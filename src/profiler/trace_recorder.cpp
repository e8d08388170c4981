/*
 * Stores TraceRecorder's events in fixed-size blocks that are added as they fill, and notes once
 * when the cap is hit. It numbers script threads into tracks and logs frames; each frame start
 * moves recording back to the main thread's track.
 */
#include "profiler/trace_recorder.h"

TraceRecorder::TraceRecorder(const void* mainThread, uint64_t startTick, uint32_t startDepth, size_t eventCap)
    : cap_(eventCap),
      tracks_{mainThread},
      currentThread_(mainThread),
      startTick_(startTick),
      endTick_(startTick),
      startDepth_(startDepth) {}

void TraceRecorder::addBlock() {
  // Left uninitialised: a block's pages are touched only as events fill them.
  blocks_.emplace_back(new TraceEvent[kBlockEvents]);
}

void TraceRecorder::reachCap(uint64_t tick) {
  if (truncated_) return;
  truncated_ = true;
  truncatedAt_ = tick;
  framesBeforeCap_ = frames_.size();
}

void TraceRecorder::selectTrack(const void* thread) {
  currentThread_ = thread;
  // The search is linear, and an unseen thread gets the next number, so tracks are numbered in the
  // order threads first run.
  for (size_t i = 0; i < tracks_.size(); ++i) {
    if (tracks_[i] == thread) {
      currentTrack_ = uint32_t(i);
      return;
    }
  }
  currentTrack_ = uint32_t(tracks_.size());
  tracks_.push_back(thread);
}

void TraceRecorder::frameStarted(uint64_t tick, int64_t heapBytes) {
  frames_.push_back({tick, heapBytes});
  switchThread(tracks_[0]);
}

void TraceRecorder::finish(uint64_t tick) { endTick_ = tick; }
