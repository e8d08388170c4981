#pragma once
// How much of a hook event's cost the script hook cannot time itself: the
// runtime's work to call the hook and to come back from it, and the slower
// script code right after it (caches and branch history the hook displaced).
//
// Measured in a private script state, as the cost of a loop of calls of a
// one-line function with the profiler on (the shared hook's dispatcher and the
// script hook, feeding a private call tree), less the same loop without a hook
// and less the time the hook measured inside itself. The figure drifts by some tenths while a process runs
// (the machine's other load, its clock speed), so it is measured at start and
// then again, briefly, every so many events, and the clock takes the median of
// the last few measurements.
#include <cstddef>
#include <cstdint>

#include "profiler/profiler_clock.h"

// One measurement: the same loop without and with the hook.
struct CalibrationRun {
  uint64_t withoutHook;  // ticks of the loop without a hook
  uint64_t withHook;     // ticks of the loop with the hook
  uint64_t inside;       // of those, the ticks the shell measured inside itself
  uint64_t events;       // hook events in the run with the hook
};

// The per-event residual over the last `kWindow` runs: the median of each
// run's own figure, so that a run an interruption lengthened does not count.
// Lua-free.
class ResidualEstimate {
 public:
  static constexpr size_t kWindow = 15;

  void add(const CalibrationRun& run);
  // Ticks per event, never negative; 0 before the first run.
  uint64_t perEvent() const;
  size_t size() const { return count_; }

 private:
  int64_t perEvent_[kWindow] = {};
  size_t count_ = 0;
  size_t next_ = 0;
};

// The residual of one run in ticks per event; negative when the run with the
// hook was, outside the hook, faster than the one without.
int64_t runResidual(const CalibrationRun& run);

// Installs the script hook's event residual on `clock` at start: measures it
// fully the first time, with the clock paused (the measuring belongs to no
// zone).
void calibrateHookResidual(ProfilerClock& clock);

// The script hook's timing shell, for one event: pauses `clock` for the rest of
// the hook, and every so many events measures the residual again before it
// resumes, still paused.
class HookOwnTime {
 public:
  explicit HookOwnTime(ProfilerClock& clock) : clock_(clock) { clock_.pause(); }
  ~HookOwnTime() {
    if (++eventsSinceCalibration_ == kEventsPerCalibration) recalibrate();
    clock_.resume();
  }
  HookOwnTime(const HookOwnTime&) = delete;
  HookOwnTime& operator=(const HookOwnTime&) = delete;

  // About every few milliseconds of a busy hook; a measurement costs some
  // tens of microseconds.
  static constexpr uint32_t kEventsPerCalibration = 32768;

 private:
  void recalibrate();

  ProfilerClock& clock_;
  static inline uint32_t eventsSinceCalibration_ = 0;
};
