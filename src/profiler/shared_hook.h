#pragma once
// Lua 5.1 gives each script thread one hook. Two clients share it: the
// profiler, which needs every call and return, and the script's own hook (set
// with debug.sethook, or a C library's hook kept from before the profiler
// started) with a mask and count of its own. The runtime is asked for the
// union of the two masks, and every event goes to the clients that asked for
// it. This is the bookkeeping of that sharing, without the runtime.
#include <string>

// Mask bits and event numbers, as the Lua 5.1 runtime numbers them.
enum HookMaskBit : int { kHookCallBit = 1, kHookReturnBit = 2, kHookLineBit = 4, kHookCountBit = 8 };
enum HookEventNumber : int { kHookCallEvent, kHookReturnEvent, kHookLineEvent, kHookCountEvent, kHookTailReturnEvent };

// The events the profiler needs.
constexpr int kProfilerHookMask = kHookCallBit | kHookReturnBit;
// Every mask a client can ask for is below this.
constexpr int kHookMaskLimit = 16;

// The mask the runtime is given for a thread: the script's own, plus calls
// and returns where the profiler is on that thread.
constexpr int sharedHookMask(int scriptMask, bool withProfiler) {
  return scriptMask | (withProfiler ? kProfilerHookMask : 0);
}

// A thread takes part in profiling while its runtime mask brings both calls
// and returns: with only one of them the zones could not be kept balanced.
constexpr bool maskCarriesProfiler(int runtimeMask) {
  return (runtimeMask & kProfilerHookMask) == kProfilerHookMask;
}

// The mask bit that brings an event; a tail return comes with returns.
constexpr int maskBitOfEvent(int event) {
  switch (event) {
    case kHookCallEvent: return kHookCallBit;
    case kHookReturnEvent:
    case kHookTailReturnEvent: return kHookReturnBit;
    case kHookLineEvent: return kHookLineBit;
    case kHookCountEvent: return kHookCountBit;
    default: return 0;
  }
}

// Whether the profiler's hook gets this event on a thread whose runtime mask is
// `runtimeMask`.
constexpr bool eventGoesToProfiler(int event, int runtimeMask, bool profiling) {
  return profiling && (maskBitOfEvent(event) & kProfilerHookMask) != 0 && maskCarriesProfiler(runtimeMask);
}

// Whether the script's hook gets this event.
constexpr bool eventGoesToScript(int event, int scriptMask) { return (maskBitOfEvent(event) & scriptMask) != 0; }

// A thread that still carries the profiler's events after it was stopped
// elsewhere (a coroutine made meanwhile, or start's thread when stop ran on
// another one) must be given back the script's mask alone.
constexpr bool runtimeMaskIsStale(int scriptMask, int runtimeMask, bool profiling) {
  return !profiling && runtimeMask != scriptMask;
}

// debug.sethook's mask: 'c', 'r' and 'l' anywhere in the text, and counting
// when the count is positive.
int scriptMaskFromText(const char* text, int count);

// debug.gethook's text for a mask: "c", "r", "l" in that order; counting is
// not shown (the count is returned beside it).
std::string textOfScriptMask(int mask);

// The name a script hook function receives for an event ("call", "return",
// "line", "count", "tail return"); null for an unknown event.
const char* nameOfHookEvent(int event);
