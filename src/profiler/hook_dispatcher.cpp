#include "profiler/hook_dispatcher.h"

#include <array>
#include <optional>
#include <utility>

#include "profiler/script_profiler.h"
#include "profiler/script_sampler.h"
#include "profiler/shared_hook.h"

static_assert(kHookCallBit == LUA_MASKCALL && kHookReturnBit == LUA_MASKRET && kHookLineBit == LUA_MASKLINE &&
              kHookCountBit == LUA_MASKCOUNT);
static_assert(kHookCallEvent == LUA_HOOKCALL && kHookReturnEvent == LUA_HOOKRET && kHookLineEvent == LUA_HOOKLINE &&
              kHookCountEvent == LUA_HOOKCOUNT && kHookTailReturnEvent == LUA_HOOKTAILRET);

namespace {

// A C hook found on start's thread (a C library's, not the script's): it keeps
// getting the events of its own mask, and coroutines made on that thread
// inherit it as they would without the profiler. One per process.
lua_Hook keptExternalHook = nullptr;

// Its address is the registry key of the table of script hook functions.
const char scriptHookTableKey = 'h';

void pushScriptHookTable(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&scriptHookTableKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_createtable(L, 0, 1);
  lua_pushlightuserdata(L, const_cast<char*>(&scriptHookTableKey));
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// As Lua's debug library calls a hook function: the event's name, and the
// line for a line event, nil otherwise. Its errors go to the running code.
void callScriptHookFunction(lua_State* L, int event, int line) {
  pushScriptHookFunction(L, L);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushstring(L, nameOfHookEvent(event));
  if (line >= 0) {
    lua_pushinteger(L, line);
  } else {
    lua_pushnil(L);
  }
  lua_call(L, 2, 0);
}

template <int ScriptMask, bool External>
void callScriptSide(lua_State* L, lua_Debug* ar, int event, int line) {
  if constexpr (External) {
    if (keptExternalHook != nullptr) keptExternalHook(L, ar);
  } else {
    callScriptHookFunction(L, event, line);
  }
}

void installOnThread(lua_State* thread, int scriptMask, bool external, bool withProfiler, int count);

// A count event on a thread whose script counts nothing was asked for by the
// sampler's tick: it takes the sample and gives the thread back the script's
// own mask (and the exact profiler's, where that runs on the thread).
template <int ScriptMask, bool External>
bool handledAsSampleCount(lua_State* L, int event) {
  if (event != LUA_HOOKCOUNT) return false;
  if (samplingActive()) takeScriptSample(L);
  if constexpr ((ScriptMask & kHookCountBit) != 0) {
    return false;
  } else {
    installOnThread(L, ScriptMask, External, hookInstalled && maskCarriesProfiler(lua_gethookmask(L)), 0);
    return true;
  }
}

// The installed hook. A call goes to the profiler before the script's hook and
// a return after it, so that the script hook's work on a function's events
// counts inside that function's zone.
template <int ScriptMask, bool External>
void dispatchHookEvent(lua_State* L, lua_Debug* ar) {
  // The profiler's queries fill the record; the script's hook needs these.
  const int event = ar->event;
  const int line = ar->currentline;
  if (handledAsSampleCount<ScriptMask, External>(L, event)) return;
  if (!hookInstalled) {
    // A count event the sampler asked for and has not had yet stays asked.
    const int runtimeMask = lua_gethookmask(L);
    const int ownMask = ScriptMask | ((ScriptMask & kHookCountBit) == 0 ? runtimeMask & kHookCountBit : 0);
    if (runtimeMaskIsStale(ownMask, runtimeMask, false)) {
      lua_sethook(L, ownMask != 0 ? dispatchHookEvent<ScriptMask, External> : nullptr, ownMask, lua_gethookcount(L));
    }
    if (eventGoesToScript(event, ScriptMask)) callScriptSide<ScriptMask, External>(L, ar, event, line);
    return;
  }
  if (event == LUA_HOOKCALL && eventGoesToProfiler(event, lua_gethookmask(L), hookInstalled)) scriptHook(L, ar);
  if (eventGoesToScript(event, ScriptMask)) callScriptSide<ScriptMask, External>(L, ar, event, line);
  // The script's hook may have stopped the profiler meanwhile.
  if (event != LUA_HOOKCALL && eventGoesToProfiler(event, lua_gethookmask(L), hookInstalled)) scriptHook(L, ar);
}

using DispatcherRow = std::array<lua_Hook, kHookMaskLimit>;

template <bool External, int... ScriptMasks>
constexpr DispatcherRow dispatcherRow(std::integer_sequence<int, ScriptMasks...>) {
  return {dispatchHookEvent<ScriptMasks, External>...};
}

// By kind of script hook, then by script mask.
constexpr DispatcherRow kDispatchers[2] = {
    dispatcherRow<false>(std::make_integer_sequence<int, kHookMaskLimit>()),
    dispatcherRow<true>(std::make_integer_sequence<int, kHookMaskLimit>()),
};

struct DispatcherVariant {
  int scriptMask;
  bool external;
};

std::optional<DispatcherVariant> variantOf(lua_Hook hook) {
  if (hook == nullptr) return std::nullopt;
  for (int external = 0; external < 2; ++external) {
    for (int mask = 0; mask < kHookMaskLimit; ++mask) {
      if (kDispatchers[external][mask] == hook) return DispatcherVariant{mask, external != 0};
    }
  }
  return std::nullopt;
}

// Without any client the thread gets no hook at all, as Lua would leave it;
// the count stays what the script set, as Lua keeps it.
void installOnThread(lua_State* thread, int scriptMask, bool external, bool withProfiler, int count) {
  const int mask = sharedHookMask(scriptMask, withProfiler);
  lua_sethook(thread, mask != 0 ? kDispatchers[external][scriptMask] : nullptr, mask, count);
}

void installOnThread(lua_State* thread, DispatcherVariant variant, bool withProfiler, int count) {
  installOnThread(thread, variant.scriptMask, variant.external, withProfiler, count);
}

}  // namespace

bool isHookDispatcher(lua_Hook hook) { return variantOf(hook).has_value(); }

lua_Hook sampleCountHookFor(lua_Hook current) {
  if (current == nullptr) return kDispatchers[0][0];
  return variantOf(current).has_value() ? current : nullptr;
}

void endSampleCount(lua_State* thread) {
  const std::optional<DispatcherVariant> installed = variantOf(lua_gethook(thread));
  if (!installed || (installed->scriptMask & kHookCountBit) != 0 || (lua_gethookmask(thread) & kHookCountBit) == 0)
    return;
  installOnThread(thread, *installed, hookInstalled && maskCarriesProfiler(lua_gethookmask(thread)), 0);
}

void addProfilerToThread(lua_State* thread) {
  const lua_Hook hook = lua_gethook(thread);
  DispatcherVariant variant{0, false};
  if (const std::optional<DispatcherVariant> installed = variantOf(hook)) {
    variant = *installed;
  } else if (hook != nullptr) {
    keptExternalHook = hook;
    variant = {lua_gethookmask(thread) & (kHookMaskLimit - 1), true};
  }
  installOnThread(thread, variant, true, lua_gethookcount(thread));
}

void removeProfilerFromThread(lua_State* thread) {
  // A thread that never had the profiler keeps whatever hook it has.
  if (const std::optional<DispatcherVariant> installed = variantOf(lua_gethook(thread)))
    installOnThread(thread, *installed, false, lua_gethookcount(thread));
}

void setScriptHook(lua_State* thread, int mask, int count) {
  const bool withProfiler =
      hookInstalled && isHookDispatcher(lua_gethook(thread)) && maskCarriesProfiler(lua_gethookmask(thread));
  installOnThread(thread, {mask & (kHookMaskLimit - 1), false}, withProfiler, count);
}

ScriptHookSetting scriptHookOf(lua_State* thread) {
  const lua_Hook hook = lua_gethook(thread);
  const int count = lua_gethookcount(thread);
  if (hook == nullptr) return {false, 0, count};
  // Without a count of the script's own, a count on the thread is one the
  // sampler asked for: the script set none.
  if (const std::optional<DispatcherVariant> installed = variantOf(hook))
    return {installed->external, installed->scriptMask, (installed->scriptMask & kHookCountBit) != 0 ? count : 0};
  return {true, lua_gethookmask(thread), count};
}

void storeScriptHookFunction(lua_State* L, lua_State* thread, int index) {
  const int absolute = index > 0 ? index : lua_gettop(L) + index + 1;
  pushScriptHookTable(L);
  lua_pushlightuserdata(L, thread);
  lua_pushvalue(L, absolute);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void pushScriptHookFunction(lua_State* L, lua_State* thread) {
  pushScriptHookTable(L);
  lua_pushlightuserdata(L, thread);
  lua_rawget(L, -2);
  lua_remove(L, -2);
}
