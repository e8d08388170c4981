#pragma once
// The script side of the profiler: the global ShowProfiling and the module
// "profiler". The host never opens the module itself: a script asks for it
// with require "profiler" (found by a searcher at the end of package.loaders,
// after the script's own modules), or reaches
// luaopen_ProfilerLua in the executable through package.loadlib.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#define PROFILER_EXPORT extern "C" __attribute__((visibility("default")))

PROFILER_EXPORT int luaopen_ProfilerLua(lua_State* L);
PROFILER_EXPORT int ProfilerLua_update(lua_State* L);
PROFILER_EXPORT int ProfilerLua_clear(lua_State* L);
PROFILER_EXPORT int ProfilerLua_output(lua_State* L);
PROFILER_EXPORT int ProfilerLua_damping(lua_State* L);
PROFILER_EXPORT int ProfilerLua_start(lua_State* L);
PROFILER_EXPORT int ProfilerLua_stop(lua_State* L);
PROFILER_EXPORT int ProfilerLua_is_running(lua_State* L);
PROFILER_EXPORT int ProfilerLua_tree_string(lua_State* L);
PROFILER_EXPORT int ProfilerLua_flat_string(lua_State* L);
// capture(frames, file): a trace of the next frames (see trace_capture.h);
// true when it was set up.
PROFILER_EXPORT int ProfilerLua_capture(lua_State* L);
// output_folded([file]): the call tree as folded stacks (folded_stacks.h);
// true when written.
PROFILER_EXPORT int ProfilerLua_output_folded(lua_State* L);

// Memory counting: memory([on]) switches it for the calling state (with exactly
// one argument, by its truth) and returns whether the state counts; the other
// three are tree_string, flat_string and output with the memory columns.
PROFILER_EXPORT int ProfilerLua_memory(lua_State* L);
PROFILER_EXPORT int ProfilerLua_memory_tree_string(lua_State* L);
PROFILER_EXPORT int ProfilerLua_memory_flat_string(lua_State* L);
PROFILER_EXPORT int ProfilerLua_memory_output(lua_State* L);

// Turns exact profiling on unless some profiling runs, whatever STROBE_PROFILE
// asks of profiler.start(): a trace capture needs every call.
void startExactProfiling(lua_State* L);
// Turns exact profiling off, leaving sampling and the script's own hook as
// they are.
void stopExactProfiling(lua_State* L);

// The module's functions in registration order, ending with {nullptr, nullptr}.
extern const luaL_Reg kProfilerModuleFunctions[];

// Makes require "profiler" open the module when no module of that name is
// found on the search paths.
void AddProfilerModuleLoader(lua_State* L);

int w_ShowProfiling(lua_State* L);

// debug.sethook([thread,] hook, mask [, count]) and debug.gethook([thread]),
// with the debug library's arguments, errors and results, on the hook the
// profiler shares with the script: while the profiler runs, a script sees and
// sets its own hook as it would without it.
int w_debug_sethook(lua_State* L);
int w_debug_gethook(lua_State* L);

// Puts them into the state's debug table, once per state; a debug table the
// script changed afterwards is left as it is.
void ReplaceDebugHookFunctions(lua_State* L);
