#include "profiler/hook_calibration.h"

#include <algorithm>

#include "host/script_allocator.h"
#include "profiler/hook_dispatcher.h"
#include "profiler/hook_zone_stack.h"
#include "profiler/script_profiler.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// Full measurement at start: a few milliseconds. The later ones are single
// short runs.
constexpr int kStartCalls = 2000;
constexpr int kStartRuns = 9;
constexpr int kLaterCalls = 200;

// The hook runs as it does for the script, through the shared hook's
// dispatcher and the script hook, but feeds a private manager, so that the
// measurement leaves no zone in the process's call tree.
ProfileManager shellManager;
HookZoneStack shellZones{shellManager};
bool calibrating = false;

lua_State* calibrationState = nullptr;
ResidualEstimate estimate;

// The private state, made like the script's (so calls are decided by call
// site as they are there), with the loop function at stack index 1.
lua_State* privateState() {
  if (calibrationState == nullptr) {
    calibrationState = NewScriptState();
    const char loop[] =
        "local calls = ... local function one(x) return x + 1 end "
        "local s = 0 for _ = 1, calls do s = one(s) end";
    luaL_loadbuffer(calibrationState, loop, sizeof(loop) - 1, "=profiler calibration");
  }
  return calibrationState;
}

uint64_t timeLoop(lua_State* L, int calls) {
  lua_pushvalue(L, 1);
  lua_pushinteger(L, calls);
  const uint64_t start = readTicks();
  lua_pcall(L, 1, 0, 0);
  return readTicks() - start;
}

CalibrationRun measureRun(int calls) {
  lua_State* L = privateState();
  calibrating = true;
  HookZoneStack* const scriptZones = activeHookZones;
  activeHookZones = &shellZones;
  // The dispatcher passes events on only while the profiler runs.
  const bool wasInstalled = hookInstalled;
  hookInstalled = true;
  CalibrationRun run{};
  // The state's memory has gone cold since the last run: warmed first, so
  // that the plain loop is not timed slower than it runs.
  timeLoop(L, calls);
  run.withoutHook = timeLoop(L, calls);
  const uint64_t insideBefore = shellManager.clock.excludedTicks();
  addProfilerToThread(L);
  run.withHook = timeLoop(L, calls);
  lua_sethook(L, nullptr, 0, 0);
  run.inside = shellManager.clock.excludedTicks() - insideBefore;
  // A call and a return for each call of the loop, and for the loop itself.
  run.events = 2 * uint64_t(calls) + 2;
  shellZones.forget();
  hookInstalled = wasInstalled;
  activeHookZones = scriptZones;
  calibrating = false;
  return run;
}

}  // namespace

int64_t runResidual(const CalibrationRun& run) {
  if (run.events == 0) return 0;
  const int64_t outside = int64_t(run.withHook) - int64_t(run.inside) - int64_t(run.withoutHook);
  return outside / int64_t(run.events);
}

void ResidualEstimate::add(const CalibrationRun& run) {
  perEvent_[next_] = runResidual(run);
  next_ = (next_ + 1) % kWindow;
  count_ = std::min(count_ + 1, kWindow);
}

uint64_t ResidualEstimate::perEvent() const {
  if (count_ == 0) return 0;
  int64_t sorted[kWindow];
  std::copy(perEvent_, perEvent_ + count_, sorted);
  std::nth_element(sorted, sorted + count_ / 2, sorted + count_);
  return uint64_t(std::max<int64_t>(sorted[count_ / 2], 0));
}

void calibrateHookResidual(ProfilerClock& clock) {
  if (estimate.size() == 0) {
    ProfilerClockPause pause(clock);
    measureRun(kStartCalls);  // warms things up; does not count
    for (int i = 0; i < kStartRuns; ++i) estimate.add(measureRun(kStartCalls));
  }
  clock.setEventResidual(estimate.perEvent());
}

void HookOwnTime::recalibrate() {
  eventsSinceCalibration_ = 0;
  // The measuring's own events do not ask for another measurement.
  if (calibrating) return;
  estimate.add(measureRun(kLaterCalls));
  clock_.setEventResidual(estimate.perEvent());
}
