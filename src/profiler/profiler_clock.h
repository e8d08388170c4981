#pragma once
// The clock every zone reads: the tick source less the time the profiler spends
// on its own work, so that what the profiler costs is not charged to the zones
// it measures.
//
// The script hook pauses the clock for its whole run (and the zone bookkeeping
// it calls sees the moment of the pause). Part of each hook event's cost lies
// outside anything the hook can time: the runtime's work to call it and to come
// back. A fixed per-event figure for it (`setEventResidual`, measured once by
// a calibration) is taken out at every resume as well.
//
// The clock is exactly the counter less what was taken out, so an event whose
// residual came out larger than it really was steps the clock back by the
// difference. Clamping each step would keep every such error and lose none of
// the opposite ones, so that zones made of many short calls read high; instead
// a zone's times are summed with the steps back, and only a sum that ends below
// zero (in ProfileManager::update) counts as zero. With nothing taken out yet
// it is the tick source itself, which counts from 0 at the start of the process.
#include <cstdint>

#include "profiler/tick_source.h"

class ProfilerClock {
 public:
  constexpr ProfilerClock() = default;

  // The time now, in ticks: while paused, the moment of the pause.
  uint64_t now() const { return pauses_ == 0 ? readTicks() - excluded_ : pausedAt_ - excluded_; }

  // The profiler's own work begins: the clock stands still. Pauses nest; only
  // the outermost pair counts.
  void pause() {
    if (pauses_++ == 0) pausedAt_ = readTicks();
  }

  // The profiler's own work ends: the paused span and the per-event residual
  // are taken out of the clock.
  void resume() {
    if (--pauses_ == 0) excluded_ += readTicks() - pausedAt_ + eventResidual_;
  }

  void setEventResidual(uint64_t ticks) { eventResidual_ = ticks; }
  uint64_t eventResidual() const { return eventResidual_; }

  // Everything taken out so far: the paused spans and the residuals.
  uint64_t excludedTicks() const { return excluded_; }

 private:
  uint64_t excluded_ = 0;
  uint64_t pausedAt_ = 0;
  uint64_t eventResidual_ = 0;
  uint32_t pauses_ = 0;
};

// Pauses a clock for the rest of a scope.
class ProfilerClockPause {
 public:
  explicit ProfilerClockPause(ProfilerClock& clock) : clock_(clock) { clock_.pause(); }
  ~ProfilerClockPause() { clock_.resume(); }
  ProfilerClockPause(const ProfilerClockPause&) = delete;
  ProfilerClockPause& operator=(const ProfilerClockPause&) = delete;

 private:
  ProfilerClock& clock_;
};
