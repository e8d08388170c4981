#include "host/script_runtime.h"

#include <cstdio>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "host/script_allocator.h"
#include "profiler/hook_zone_stack.h"
#include "profiler/wrap_profiler.h"

const char kMainScriptPath[] = "res/main.lua";

lua_State* CreateScriptState() {
  lua_State* L = NewScriptState();
  // Counting from here, the libraries and the main chunk count as well.
  if (MemoryCountingRequested()) SetMemoryCounting(L, true);
  luaL_openlibs(L);
  // The profiler shares the script's one hook, so the script's debug.sethook
  // and debug.gethook must know about it from the start.
  ReplaceDebugHookFunctions(L);

  lua_getfield(L, LUA_GLOBALSINDEX, "package");
  lua_pushstring(L, "./res/?.lua");
  lua_setfield(L, -2, "path");
  lua_pop(L, 1);
  AddProfilerModuleLoader(L);

  if (luaL_loadfile(L, kMainScriptPath) != 0) std::printf("Could not open main script\n");
  return L;
}

bool CallProtected(lua_State* L, int argumentCount, int resultCount) {
  // The profiler hook's zones for calls that an error unwound or that a
  // coroutine left suspended end with the call, above the host's own zone.
  const size_t hookZonesBefore = hookZones.size();
  const int status = lua_pcall(L, argumentCount, resultCount, 0);
  hookZones.leaveFrom(hookZonesBefore);
  if (status == 0) return true;
  ReportScriptError(L);
  return false;
}

void ReportScriptError(lua_State* L) {
  if (const char* message = lua_tostring(L, -1)) {
    std::printf("Error: %s\n", message);
  } else {
    std::printf("Error: (error object is a %s value)\n", luaL_typename(L, -1));
  }
  lua_pop(L, 1);
}

void CallGlobal(lua_State* L, const char* name) {
  lua_getfield(L, LUA_GLOBALSINDEX, name);
  CallProtected(L, 0, 0);
}

void RunMainChunkAndInitialize(lua_State* L, int argc, char** argv) {
  // A failed load left its message here, so this call fails and is reported.
  CallProtected(L, 0, LUA_MULTRET);
  lua_settop(L, 0);

  lua_getfield(L, LUA_GLOBALSINDEX, "initialize");
  const int argumentCount = argc > 1 ? argc - 1 : 0;
  lua_createtable(L, argumentCount, 0);
  for (int i = 1; i <= argumentCount; ++i) {
    lua_pushstring(L, argv[i]);
    lua_rawseti(L, -2, i);
  }
  CallProtected(L, 1, 0);
}
