#include "profiler/wrap_profiler.h"

#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>

#include "host/host_state.h"
#include "host/script_allocator.h"
#include "host/script_args.h"
#include "profiler/hook_calibration.h"
#include "profiler/folded_stacks.h"
#include "profiler/hook_dispatcher.h"
#include "profiler/profile_report.h"
#include "profiler/script_profiler.h"
#include "profiler/script_sampler.h"
#include "profiler/shared_hook.h"
#include "profiler/trace_capture.h"

namespace {

void PushString(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }

// The hook is installed inside start's call, so it sees start's return but
// not its call; handing it the call gives start a zone like any other call.
void EnterOwnZone(lua_State* L) {
  lua_Debug ar;
  if (lua_getstack(L, 0, &ar) == 0) return;
  ar.event = LUA_HOOKCALL;
  scriptHook(L, &ar);
}

enum class ProfileMode { None, Exact, Sample };

// The mode the statistics were last gathered in (None before the first
// start): starting in the other one starts them over, so that counted and
// estimated calls never share a tree.
ProfileMode lastMode = ProfileMode::None;

struct ModeRequest {
  ProfileMode mode;
  int hz;
};

// STROBE_PROFILE=sample or sample,<hz> makes start() sample; anything else
// leaves it exact.
ModeRequest ModeFromEnvironment() {
  const char* text = std::getenv("STROBE_PROFILE");
  if (text == nullptr || std::strncmp(text, "sample", 6) != 0 || (text[6] != '\0' && text[6] != ',')) {
    return {ProfileMode::Exact, 0};
  }
  int hz = kDefaultSampleRate;
  if (text[6] == ',') {
    char* end = nullptr;
    const long asked = std::strtol(text + 7, &end, 10);
    if (end != text + 7 && *end == '\0' && asked >= 1 && asked <= kMaxSampleRate) hz = int(asked);
  }
  return {ProfileMode::Sample, hz};
}

// start([mode [, hz]]): "exact" or "sample"; without a mode, the one the
// environment names.
ModeRequest ModeFromArguments(lua_State* L) {
  static const char* const kModes[] = {"exact", "sample", nullptr};
  if (lua_isnoneornil(L, 1)) return ModeFromEnvironment();
  const ProfileMode mode = luaL_checkoption(L, 1, nullptr, kModes) == 0 ? ProfileMode::Exact : ProfileMode::Sample;
  const lua_Integer hz = luaL_optinteger(L, 2, kDefaultSampleRate);
  luaL_argcheck(L, mode == ProfileMode::Sample || lua_isnoneornil(L, 2), 2, "a rate is for sampling only");
  luaL_argcheck(L, hz >= 1 && hz <= kMaxSampleRate, 2, "rate out of range (1 to 100000)");
  return {mode, int(hz)};
}

bool Running() { return hookInstalled || samplingActive(); }

void ClearStatistics() {
  profileManager.clear();
  // The nodes of the hook's zones went with the tree.
  hookZones.forget();
}

void StartExact(lua_State* L) {
  hookInstalled = true;
  calibrateHookResidual(profileManager.clock);
  // A hook the script (or a C library) set on this thread stays and shares
  // the runtime's one hook with the profiler.
  addProfilerToThread(L);
  EnterOwnZone(L);
}

}  // namespace

int ProfilerLua_update(lua_State*) {
  profileManager.update();
  return 0;
}

int ProfilerLua_clear(lua_State*) {
  ClearStatistics();
  return 0;
}

namespace {

// Only a lone argument names a file; with none or several the reports go to
// standard output. A file that cannot be opened is passed over silently.
int OutputReports(lua_State* L, ReportColumns columns) {
  const char* path = lua_gettop(L) == 1 ? luaL_checklstring(L, 1, nullptr) : nullptr;
  outputReports(profileManager, path, columns);
  return 0;
}

}  // namespace

int ProfilerLua_output(lua_State* L) { return OutputReports(L, ReportColumns::Time); }

int ProfilerLua_damping(lua_State* L) {
  if (lua_gettop(L) == 1) {
    profileManager.damping = static_cast<float>(luaL_checknumber(L, 1));
    return 0;
  }
  lua_pushnumber(L, profileManager.damping);
  return 1;
}

void stopExactProfiling(lua_State* L) {
  if (!hookInstalled) return;
  hookInstalled = false;
  // Other threads that carry the profiler's events (coroutines made after
  // start, or the thread start ran on when stop runs on another) drop them
  // at their next event and keep the script's hook. The calls whose zones
  // the hook still holds, stop's own among them, will not be seen returning.
  removeProfilerFromThread(L);
  hookZones.leaveFrom(0);
}

void startExactProfiling(lua_State* L) {
  if (Running()) return;
  if (lastMode != ProfileMode::None && lastMode != ProfileMode::Exact) ClearStatistics();
  StartExact(L);
  lastMode = ProfileMode::Exact;
}

int ProfilerLua_start(lua_State* L) {
  const ModeRequest request = ModeFromArguments(L);
  // The exact hook a trace capture turned on for itself gives way to the
  // sampling the script asks for.
  if (request.mode == ProfileMode::Sample && traceCaptureOwnsHook()) stopExactProfiling(L);
  scriptTookHook();
  // Starting again in the mode that runs changes nothing; switching needs a
  // stop first.
  if (Running()) {
    const ProfileMode running = hookInstalled ? ProfileMode::Exact : ProfileMode::Sample;
    if (request.mode != running)
      return luaL_error(L, "profiler.start: %s profiling is running; stop it first",
                        running == ProfileMode::Exact ? "exact" : "sampling");
    return 0;
  }
  if (request.mode == ProfileMode::Exact) {
    startExactProfiling(L);
    return 0;
  }
  if (lastMode != ProfileMode::None && lastMode != ProfileMode::Sample) ClearStatistics();
  const std::string failure = startSampling(L, request.hz);
  if (!failure.empty()) return luaL_error(L, "profiler.start: %s", failure.c_str());
  lastMode = ProfileMode::Sample;
  return 0;
}

int ProfilerLua_stop(lua_State* L) {
  scriptTookHook();
  stopSampling(L);
  stopExactProfiling(L);
  return 0;
}

int ProfilerLua_is_running(lua_State* L) {
  lua_pushboolean(L, Running());
  return 1;
}

int ProfilerLua_tree_string(lua_State* L) {
  PushString(L, treeReportText(profileManager));
  return 1;
}

int ProfilerLua_flat_string(lua_State* L) {
  PushString(L, flatReportText(profileManager));
  return 1;
}

int ProfilerLua_memory(lua_State* L) {
  if (lua_gettop(L) == 1) SetMemoryCounting(L, lua_toboolean(L, 1) != 0);
  lua_pushboolean(L, CountsMemory(L));
  return 1;
}

int ProfilerLua_memory_tree_string(lua_State* L) {
  PushString(L, treeReportText(profileManager, ReportColumns::TimeAndMemory));
  return 1;
}

int ProfilerLua_memory_flat_string(lua_State* L) {
  PushString(L, flatReportText(profileManager, ReportColumns::TimeAndMemory));
  return 1;
}

int ProfilerLua_memory_output(lua_State* L) { return OutputReports(L, ReportColumns::TimeAndMemory); }

int ProfilerLua_capture(lua_State* L) {
  const lua_Number frames = luaL_checknumber(L, 1);
  const char* path = luaL_checkstring(L, 2);
  // Also keeps NaN, infinities and counts past what a double holds exactly out.
  if (!(frames >= 1 && frames <= 9007199254740992.0 && std::floor(frames) == frames))
    return luaL_argerror(L, 1, "frame count must be a whole number of at least 1");
  if (traceCaptureRunning()) return luaL_error(L, "a trace capture is already running");
  lua_pushboolean(L, requestTraceCapture(static_cast<uint64_t>(frames), path));
  return 1;
}

int ProfilerLua_output_folded(lua_State* L) {
  // Like output: only a lone argument names a file.
  const char* path = lua_gettop(L) == 1 ? luaL_checklstring(L, 1, nullptr) : nullptr;
  lua_pushboolean(L, outputFoldedStacks(profileManager, path));
  return 1;
}

const luaL_Reg kProfilerModuleFunctions[] = {
    {"update", ProfilerLua_update},
    {"clear", ProfilerLua_clear},
    {"output", ProfilerLua_output},
    {"damping", ProfilerLua_damping},
    {"start", ProfilerLua_start},
    {"stop", ProfilerLua_stop},
    {"is_running", ProfilerLua_is_running},
    {"tree_string", ProfilerLua_tree_string},
    {"flat_string", ProfilerLua_flat_string},
    {"capture", ProfilerLua_capture},
    {"output_folded", ProfilerLua_output_folded},
    {"memory", ProfilerLua_memory},
    {"memory_tree_string", ProfilerLua_memory_tree_string},
    {"memory_flat_string", ProfilerLua_memory_flat_string},
    {"memory_output", ProfilerLua_memory_output},
    {nullptr, nullptr},
};

int w_debug_sethook(lua_State* L) {
  const int arg = lua_isthread(L, 1) ? 1 : 0;
  lua_State* thread = arg == 1 ? lua_tothread(L, 1) : L;
  int mask = 0;
  int count = 0;
  if (lua_isnoneornil(L, arg + 1)) {
    lua_settop(L, arg + 1);
  } else {
    const char* maskText = luaL_checkstring(L, arg + 2);
    luaL_checktype(L, arg + 1, LUA_TFUNCTION);
    count = luaL_optint(L, arg + 3, 0);
    mask = scriptMaskFromText(maskText, count);
  }
  storeScriptHookFunction(L, thread, arg + 1);
  setScriptHook(thread, mask, count);
  return 0;
}

int w_debug_gethook(lua_State* L) {
  lua_State* thread = lua_isthread(L, 1) ? lua_tothread(L, 1) : L;
  const ScriptHookSetting setting = scriptHookOf(thread);
  if (setting.external) {
    lua_pushliteral(L, "external hook");
  } else {
    pushScriptHookFunction(L, thread);
  }
  PushString(L, textOfScriptMask(setting.mask));
  lua_pushinteger(L, setting.count);
  return 3;
}

namespace {

// Its address marks, in the registry, a state whose debug table has them.
const char debugHookFunctionsMark = 'd';

}  // namespace

void ReplaceDebugHookFunctions(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&debugHookFunctionsMark));
  lua_rawget(L, LUA_REGISTRYINDEX);
  const bool replaced = lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  if (replaced) return;
  lua_pushlightuserdata(L, const_cast<char*>(&debugHookFunctionsMark));
  lua_pushboolean(L, 1);
  lua_rawset(L, LUA_REGISTRYINDEX);

  lua_getfield(L, LUA_GLOBALSINDEX, "debug");
  if (lua_istable(L, -1)) {
    lua_pushcfunction(L, w_debug_sethook);
    lua_setfield(L, -2, "sethook");
    lua_pushcfunction(L, w_debug_gethook);
    lua_setfield(L, -2, "gethook");
  }
  lua_pop(L, 1);
}

int luaopen_ProfilerLua(lua_State* L) {
  // A state made without the host's script runtime gets the shared hook's
  // debug functions here, before anything can start the profiler.
  ReplaceDebugHookFunctions(L);
  // Also makes the global table `profiler`.
  luaL_openlib(L, "profiler", kProfilerModuleFunctions, 0);
  lua_pushstring(L, "Copyright (c) 2026 the strobe developers");
  lua_setfield(L, -2, "_COPYRIGHT");
  lua_pushstring(L, "A hierarchical zone profiler that shows where the time of a program goes.");
  lua_setfield(L, -2, "_DESCRIPTION");
  lua_pushstring(L, "Zone Profiler");
  lua_setfield(L, -2, "_NAME");
  lua_pushstring(L, "1.0");
  lua_setfield(L, -2, "_VERSION");
  return 1;
}

namespace {

// The last of require's searchers: it knows only the built-in module.
int FindBuiltInModule(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  if (std::strcmp(name, "profiler") == 0) {
    lua_pushcfunction(L, luaopen_ProfilerLua);
  } else {
    lua_pushfstring(L, "\n\tno built-in module '%s'", name);
  }
  return 1;
}

}  // namespace

void AddProfilerModuleLoader(lua_State* L) {
  // Appended after the search path's searchers, so that a script's own
  // res/profiler.lua is found first.
  lua_getfield(L, LUA_GLOBALSINDEX, "package");
  lua_getfield(L, -1, "loaders");
  lua_pushcfunction(L, FindBuiltInModule);
  lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
  lua_pop(L, 2);
}

int w_ShowProfiling(lua_State* L) {
  ScriptArgs args(L);
  showProfiling = args.boolean(1);
  return 0;
}
