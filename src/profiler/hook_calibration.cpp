#include "profiler/hook_calibration.h"

#include <algorithm>

#include "profiler/hook_zone_stack.h"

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

// The script hook's work on a private manager: the same runtime query, the
// same zone bookkeeping, so that the hook leaves the caches and the branch
// history to the code after it as the script hook does.
ProfileManager shellManager;
HookZoneStack shellZones{shellManager};
ZoneSite shellSite{"calibration"};
uint64_t shellEvents = 0;

void timingShellHook(lua_State* L, lua_Debug* ar) {
  ProfilerClockPause pause(shellManager.clock);
  ++shellEvents;
  if (ar->event == LUA_HOOKCALL) {
    lua_getinfo(L, "nf", ar);
    lua_topointer(L, -1);
    lua_pop(L, 1);
    shellZones.entered(L, ar->i_ci, shellSite);
  } else {
    shellZones.returned(L, ar->i_ci);
  }
}

lua_State* calibrationState = nullptr;
ResidualEstimate estimate;

// The private state, with the loop function at stack index 1.
lua_State* privateState() {
  if (calibrationState == nullptr) {
    calibrationState = luaL_newstate();
    luaL_loadstring(calibrationState,
                    "local calls = ... local function one(x) return x + 1 end "
                    "local s = 0 for _ = 1, calls do s = one(s) end");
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
  CalibrationRun run{};
  run.withoutHook = timeLoop(L, calls);
  const uint64_t insideBefore = shellManager.clock.excludedTicks();
  shellEvents = 0;
  lua_sethook(L, timingShellHook, LUA_MASKCALL | LUA_MASKRET, 0);
  run.withHook = timeLoop(L, calls);
  lua_sethook(L, nullptr, 0, 0);
  run.inside = shellManager.clock.excludedTicks() - insideBefore;
  run.events = shellEvents;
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
  estimate.add(measureRun(kLaterCalls));
  clock_.setEventResidual(estimate.perEvent());
}
