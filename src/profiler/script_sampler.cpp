#include "profiler/script_sampler.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "profiler/hook_dispatcher.h"
#include "profiler/lua_call_record.h"
#include "profiler/sample_timer.h"
#include "profiler/script_profiler.h"
#include "profiler/tick_source.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace {

using namespace lua_layout;

// Read by the tick handler: set before the timer starts, cleared after it
// is gone.
std::atomic<bool> sampling{false};
std::atomic<const State*> rootThread{nullptr};
lua_CFunction resumeFunction = nullptr;  // coroutine.resume
lua_CFunction wrapFunction = nullptr;    // what coroutine.wrap returns
static_assert(std::atomic<const State*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

SampleSlot slot;
uint64_t ticksPerSample = 0;

// The thread a resume frame runs: coroutine.resume's first argument, or the
// thread a coroutine.wrap function keeps as its upvalue.
const State* ResumedThread(const CallInfo* call, const ClosureHeader* closure) {
  const lua_CFunction function = static_cast<const CClosure*>(closure)->f;
  const TValue* value = nullptr;
  if (function == resumeFunction && resumeFunction != nullptr) {
    value = call->base;
  } else if (function == wrapFunction && wrapFunction != nullptr && closure->nupvalues >= 1) {
    value = &static_cast<const CClosure*>(closure)->upvalue[0];
  }
  if (value == nullptr || value->tt != LUA_TTHREAD) return nullptr;
  return reinterpret_cast<const State*>(value->value.gc);
}

struct RunningCall {
  const State* thread;
  int depth;                  // call-record index; 0: no script runs
  lua_CFunction hostFunction; // the host function running there, if any
};

// Follows the resume frames from the main thread to the thread that runs,
// with plain loads only, so it may run in the signal handler. `chain`, if
// given, receives the threads on the way, the running one last.
RunningCall FindRunningCall(const State* thread, std::vector<const State*>* chain = nullptr) {
  RunningCall running{thread, 0, nullptr};
  for (int hops = 0; hops < 64 && thread != nullptr; ++hops) {
    if (chain != nullptr) chain->push_back(thread);
    const CallInfo* call = thread->ci;
    const int depth = static_cast<int>(call - thread->base_ci);
    // A resumed thread with nothing on it yet (or any more): the resume call
    // itself is what runs.
    if (depth == 0) {
      if (chain != nullptr && chain->size() > 1) chain->pop_back();
      return running;
    }
    const ClosureHeader* closure = closureOf(call->func);
    running = {thread, depth, nullptr};
    if (closure == nullptr || closure->isC == 0) return running;
    running.hostFunction = static_cast<const CClosure*>(closure)->f;
    thread = ResumedThread(call, closure);
  }
  return running;
}

void OnTick() {
  if (!sampling.load(std::memory_order_relaxed)) return;
  const RunningCall running = FindRunningCall(rootThread.load(std::memory_order_relaxed));
  if (running.depth == 0) return;  // no script runs: the host's zones have the time
  const SampleNote note{__atomic_load_n(&profileManager.currentNode, __ATOMIC_RELAXED), running.thread,
                        running.depth, reinterpret_cast<void (*)()>(running.hostFunction), 1};
  // A tick while the hook reads the previous note is dropped; so is a note
  // from elsewhere that the hook has not taken yet.
  if (!slot.offer(note)) return;
  // Lua's manual allows lua_sethook in a signal handler: it only stores.
  lua_State* thread = reinterpret_cast<lua_State*>(const_cast<State*>(running.thread));
  const lua_Hook hook = sampleCountHookFor(lua_gethook(thread));
  const int mask = lua_gethookmask(thread);
  // A script that counts instructions itself brings the sample at its next
  // count event; a thread with a hook that is not ours keeps it, and the
  // note waits for the next tick.
  if (hook == nullptr || (mask & LUA_MASKCOUNT) != 0) return;
  lua_sethook(thread, hook, mask | LUA_MASKCOUNT, 1);
}

// The mirror's reading of resume frames (a C closure's upvalue, a call's
// base) against the runtime, on a private state.
int CheckResumeFrame(lua_State* L) {
  const State* state = reinterpret_cast<const State*>(L);
  const ClosureHeader* closure = closureOf(state->ci->func);
  const bool matches = closure != nullptr && closure->isC != 0 && closure->nupvalues == 1 &&
                       ResumedThread(state->ci, closure) == reinterpret_cast<const State*>(lua_tothread(L, 1)) &&
                       state->ci->base->tt == LUA_TTHREAD;
  lua_pushboolean(L, matches);
  return 1;
}

bool ResumeFramesReadable() {
  lua_State* L = luaL_newstate();
  if (L == nullptr) return false;
  lua_State* thread = lua_newthread(L);
  const lua_CFunction savedResume = resumeFunction, savedWrap = wrapFunction;
  resumeFunction = wrapFunction = CheckResumeFrame;
  lua_pushvalue(L, -1);
  lua_pushcclosure(L, CheckResumeFrame, 1);
  lua_pushvalue(L, -2);
  const bool matches = lua_pcall(L, 1, 1, 0) == 0 && lua_toboolean(L, -1) != 0 && lua_tothread(L, -2) == thread;
  resumeFunction = savedResume;
  wrapFunction = savedWrap;
  lua_close(L);
  return matches;
}

// coroutine.resume and the C function of coroutine.wrap's closures, as the
// script state has them.
void FindResumeFunctions(lua_State* L) {
  resumeFunction = wrapFunction = nullptr;
  lua_getfield(L, LUA_GLOBALSINDEX, "coroutine");
  if (lua_istable(L, -1)) {
    lua_getfield(L, -1, "resume");
    resumeFunction = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    lua_getfield(L, -1, "wrap");
    if (lua_isfunction(L, -1) && luaL_loadstring(L, "") == 0 && lua_pcall(L, 1, 1, 0) == 0)
      wrapFunction = lua_tocfunction(L, -1);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

// Appends the named functions of the call records 1..depth of `thread`.
void AppendFrames(lua_State* thread, int depth, std::vector<ZoneSite*>& path) {
  for (int callIndex = 1; callIndex <= depth; ++callIndex)
    if (ScriptFunctionEntry* entry = sampledFrameEntry(thread, callIndex))
      path.push_back(&entry->site);
}

}  // namespace

std::string startSampling(lua_State* L, int hz) {
  static const bool layoutMatches = callRecordLayoutMatches() && ResumeFramesReadable();
  if (!layoutMatches) return "sampling needs the Lua 5.1.5 runtime's call records, which this runtime lays out otherwise";
  if (lua_pushthread(L) == 0) {
    lua_pop(L, 1);
    return "sampling starts on the main script thread, not in a coroutine";
  }
  lua_pop(L, 1);
  FindResumeFunctions(L);
  // The handler calls these in the runtime's library: calling them once here
  // binds them, so that no lazy symbol binding happens inside the handler.
  lua_sethook(L, lua_gethook(L), lua_gethookmask(L), lua_gethookcount(L));
  ticksPerSample = std::max<uint64_t>(1, tickRate() / uint64_t(hz));
  rootThread.store(reinterpret_cast<const State*>(L), std::memory_order_relaxed);
  sampling.store(true, std::memory_order_relaxed);
  if (!startSampleTimer(hz, OnTick)) {
    sampling.store(false, std::memory_order_relaxed);
    return "the sample timer could not be set up";
  }
  return {};
}

void stopSampling(lua_State* L) {
  if (!sampling.load(std::memory_order_relaxed)) return;
  stopSampleTimer();
  sampling.store(false, std::memory_order_relaxed);
  slot.discard();
  endSampleCount(L);
}

bool samplingActive() { return sampling.load(std::memory_order_relaxed); }

void takeScriptSample(lua_State* L) {
  SampleNote note;
  if (!slot.take(note)) return;
  ProfilerClockPause pause(profileManager.clock);  // the sample's work is no zone's
  // The tick landed in a host zone that has been left since: its time is
  // that zone's, measured exactly.
  if (note.hostNode != profileManager.currentNode) return;
  static std::vector<const State*> chain;
  static std::vector<ZoneSite*> path;
  chain.clear();
  path.clear();
  const State* running = reinterpret_cast<const State*>(L);
  FindRunningCall(rootThread.load(std::memory_order_relaxed), &chain);
  // A note for another thread (one that yielded or ended before it ran
  // script code again) is dropped.
  if (note.thread != running || chain.empty() || chain.back() != running) return;
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    const int depth = static_cast<int>(chain[i]->ci - chain[i]->base_ci);
    AppendFrames(reinterpret_cast<lua_State*>(const_cast<State*>(chain[i])), depth, path);
  }
  const int currentDepth = static_cast<int>(running->ci - running->base_ci);
  AppendFrames(L, std::min(note.depth, currentDepth), path);
  // The host function the tick landed in has returned: its frame is gone.
  if (note.hostFunction != nullptr && currentDepth < note.depth) {
    if (ScriptFunctionEntry* entry =
            sampledHostFunctionEntry(L, reinterpret_cast<lua_CFunction>(note.hostFunction)))
      path.push_back(&entry->site);
  }
  chargeSample(profileManager, note.hostNode, path.data(), path.size(), ticksPerSample * note.ticks);
}
