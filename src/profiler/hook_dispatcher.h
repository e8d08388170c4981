#pragma once
// The runtime side of the shared hook (see shared_hook.h): the one lua_Hook
// that is installed on script threads, which hands calls and returns to the
// profiler's scriptHook while it runs and every event of the script's own
// mask to the script's hook, called as Lua's debug library calls it.
//
// The script's mask has to travel with the thread: Lua copies a thread's hook,
// mask and count into every coroutine made on it, and nothing else. So the
// dispatcher comes in one variant per script mask (and per kind of script
// hook: a function set by debug.sethook, or a C hook kept from before start),
// and the installed variant is the script's mask. The runtime's mask is the
// union with the profiler's, the runtime's count is the script's count.
extern "C" {
#include <lua.h>
}

// What debug.gethook reports for a thread, apart from the function itself.
struct ScriptHookSetting {
  bool external = false;  // a C hook that is not the script's: "external hook"
  int mask = 0;
  int count = 0;
};

// The profiler starts or stops on this thread; the script's hook stays.
void addProfilerToThread(lua_State* thread);
void removeProfilerFromThread(lua_State* thread);

// debug.sethook on `thread`: the script's function must already be stored
// with storeScriptHookFunction. A mask of 0 means no script hook. The
// profiler's events stay where they were.
void setScriptHook(lua_State* thread, int mask, int count);
ScriptHookSetting scriptHookOf(lua_State* thread);

// The table of the script's hook functions by thread, in the registry of
// L's state: stores the value at `index` (a function, or nil) for `thread`,
// and pushes the value stored for `thread` (nil when none).
void storeScriptHookFunction(lua_State* L, lua_State* thread, int index);
void pushScriptHookFunction(lua_State* L, lua_State* thread);

// Whether a hook is one of the dispatcher's variants.
bool isHookDispatcher(lua_Hook hook);

// The sampler's tick asks a thread for a count event at its next instruction
// through the thread's own dispatcher variant (the variant without a script
// hook where the thread has no hook): this is the hook to install, or null for
// a hook that is not the dispatcher's. Safe in a signal handler. The count
// event goes to the sampler, and where the script counts nothing the thread
// then gets its own mask back.
lua_Hook sampleCountHookFor(lua_Hook current);

// Takes back a count event the sampler asked for and has not had (stop).
void endSampleCount(lua_State* thread);
