#pragma once
// The sampling mode of the script profiler: a timer ticks on the script
// thread (sample_timer.h); each tick notes where the script is (sampler.h)
// and asks the running script thread for a count event, at which the hook
// reads the call stack and charges one sample interval to the path of named
// functions below the host zone the script runs under. Functions get the
// zones, names and identities of the exact mode (script_profiler.h); their
// times are estimates and their calls are not counted.
//
// A tick that lands in a host function (a C function called from the
// script) is charged to that function's zone under its caller, although the
// count event comes after it returned: the tick notes the call depth and the
// host function from the runtime's call records (lua_call_record.h), read
// with plain loads on the interrupted thread itself. A tick that lands in a
// host zone (the buffer swap, FillPipe ...) is that zone's, which measures
// its own time exactly: the sample is not charged.
#include <string>

#include "profiler/sampler.h"

extern "C" {
#include <lua.h>
}

constexpr int kDefaultSampleRate = 1000;
constexpr int kMaxSampleRate = 100000;

// Starts sampling at `hz` ticks a second, with L (the host's main script
// thread) as the thread whose stack holds every other running thread. Returns
// the reason when it cannot start (empty on success).
std::string startSampling(lua_State* L, int hz);

// Removes the timer and the pending count event on L; other threads drop
// theirs at their next event. The script's own hooks stay.
void stopSampling(lua_State* L);

bool samplingActive();

// For the shared hook's dispatcher: a count event on a script thread.
void takeScriptSample(lua_State* L);
