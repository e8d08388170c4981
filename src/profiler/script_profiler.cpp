#include "profiler/script_profiler.h"

#include <cstdio>
#include <functional>

#include "host/script_allocator.h"
#include "profiler/call_site_cache.h"
#include "profiler/hook_calibration.h"
#include "profiler/lua_call_record.h"
#include "profiler/trace_recorder.h"

ScriptFunctionTable scriptFunctionTable;
bool hookInstalled = false;
uint64_t hookNameQueries = 0;

size_t FunctionIdentityHash::operator()(const FunctionIdentity& identity) const {
  size_t h = std::hash<std::string>()(identity.source);
  h ^= std::hash<const void*>()(reinterpret_cast<const void*>(identity.hostFunction)) + 0x9e3779b97f4a7c15u + (h << 6);
  h ^= std::hash<int>()(identity.lineDefined) + 0x9e3779b97f4a7c15u + (h << 6);
  h ^= std::hash<int>()(identity.lastLineDefined) + 0x9e3779b97f4a7c15u + (h << 6);
  return h;
}

namespace {

CallSiteCache callSites;

// Formats into a string of exactly the formatted length.
std::string ScriptFunctionName(const char* source, int line, const char* name) {
  const int length = std::snprintf(nullptr, 0, "%s(%d):%s", source, line, name);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, "%s(%d):%s", source, line, name);
  return text;
}

// Names the entry after the call event `ar`, which holds the call's name.
void NameEntry(ScriptFunctionEntry& entry, lua_State* L, lua_Debug* ar) {
  lua_getinfo(L, "S", ar);
  switch (ar->what[0]) {
    case 'C':
      entry.name = std::string("C:") + ar->name;
      break;
    case 'L':
      entry.name = ScriptFunctionName(ar->source, ar->linedefined, ar->name);
      break;
    default:
      entry.name = "<unknown>";
      break;
  }
  entry.site.zone.name = entry.name.c_str();
}

bool AskName(lua_State* L, lua_Debug* ar) {
  ++hookNameQueries;
  lua_getinfo(L, "n", ar);
  return ar->name != nullptr;
}

// The identity of the function the call event is for, from the debug interface.
FunctionIdentity IdentityOf(lua_State* L, lua_Debug* ar) {
  lua_getinfo(L, "Sf", ar);
  FunctionIdentity identity;
  if (ar->what[0] == 'C') {
    identity.hostFunction = lua_tocfunction(L, -1);
  } else {
    identity.source = ar->source;
    identity.lineDefined = ar->linedefined;
    identity.lastLineDefined = ar->lastlinedefined;
  }
  lua_pop(L, 1);
  return identity;
}

// Host functions found last, by C function, so that a call of one needs no
// hashing of an identity.
struct RecentHostFunction {
  lua_CFunction function;
  ScriptFunctionEntry* entry;
};
RecentHostFunction recentHostFunctions[64];

ScriptFunctionEntry& HostFunctionEntry(lua_CFunction function) {
  RecentHostFunction& recent = recentHostFunctions[(reinterpret_cast<uintptr_t>(function) >> 4) & 63];
  if (recent.function != function) {
    FunctionIdentity identity;
    identity.hostFunction = function;
    recent = {function, &scriptFunctionTable[identity]};
  }
  return *recent.entry;
}

// Whether calls on this state can be decided from their call records.
bool DecidesBySite(lua_State* L) {
  static const bool layoutMatches = callRecordLayoutMatches();
  return layoutMatches && UsesScriptAllocator(L);
}

// The entry for a named call, or null for a call the runtime cannot name;
// the name is asked once per call site.
ScriptFunctionEntry* NamedCallBySite(lua_State* L, lua_Debug* ar) {
  const CallRecord call = readCallRecord(L, ar->i_ci);
  if (call.callerPrototype == nullptr) return nullptr;
  bool asked = false;
  SiteDecision& decision = callSites.recordFor(call.callerPrototype).site(call.callerPc);
  if (decision == SiteDecision::Unknown) {
    decision = AskName(L, ar) ? SiteDecision::Named : SiteDecision::Unnamed;
    asked = true;
  }
  if (decision == SiteDecision::Unnamed) return nullptr;

  ScriptFunctionEntry* entry;
  if (call.calleePrototype != nullptr) {
    PrototypeRecord& callee = callSites.recordFor(call.calleePrototype);
    if (callee.function == nullptr) callee.function = &scriptFunctionTable[IdentityOf(L, ar)];
    entry = callee.function;
  } else {
    entry = &HostFunctionEntry(call.calleeHostFunction);
  }
  // Only the first named call of a function needs the name itself.
  if (entry->site.zone.name == nullptr) {
    if (!asked) AskName(L, ar);
    NameEntry(*entry, L, ar);
  }
  return entry;
}

// The same decision with a name query on every call.
ScriptFunctionEntry* NamedCallByQuery(lua_State* L, lua_Debug* ar) {
  if (!AskName(L, ar)) return nullptr;
  return &zoneForFunction(L, ar, IdentityOf(L, ar));
}

}  // namespace

namespace {

FunctionIdentity IdentityOfPrototype(const lua_layout::Proto* prototype) {
  FunctionIdentity identity;
  identity.source = prototype->source->text();
  identity.lineDefined = prototype->linedefined;
  identity.lastLineDefined = prototype->lastlinedefined;
  return identity;
}

// The key under which a table or the globals hold `function`, one table deep;
// empty when none does. Leaves L's stack as it found it.
std::string FieldNameOf(lua_State* L, lua_CFunction function, int table, bool descend) {
  if (lua_checkstack(L, 4) == 0) return {};
  std::string found;
  lua_pushnil(L);
  while (found.empty() && lua_next(L, table) != 0) {
    if (lua_type(L, -2) == LUA_TSTRING) {
      if (lua_tocfunction(L, -1) == function) {
        found = lua_tostring(L, -2);
      } else if (descend && lua_istable(L, -1)) {
        found = FieldNameOf(L, function, lua_gettop(L), false);
      }
    }
    lua_pop(L, 1);
  }
  if (!found.empty()) lua_pop(L, 1);  // the key lua_next left
  return found;
}

}  // namespace

ScriptFunctionEntry* sampledFrameEntry(lua_State* thread, int callIndex) {
  using namespace lua_layout;
  const State* state = reinterpret_cast<const State*>(thread);
  const CallInfo* call = state->base_ci + callIndex;
  const ClosureHeader* closure = closureOf(call->func);
  if (closure == nullptr) return nullptr;
  ScriptFunctionEntry* entry;
  if (closure->isC != 0) {
    entry = &HostFunctionEntry(static_cast<const CClosure*>(closure)->f);
  } else {
    const Proto* prototype = static_cast<const LClosure*>(closure)->p;
    if (DecidesBySite(thread)) {
      PrototypeRecord& record = callSites.recordFor(prototype);
      if (record.function == nullptr) record.function = &scriptFunctionTable[IdentityOfPrototype(prototype)];
      entry = record.function;
    } else {
      entry = &scriptFunctionTable[IdentityOfPrototype(prototype)];
    }
  }
  if (entry->site.zone.name == nullptr && !entry->nameSought) {
    // Where the runtime gives no name whatever the call site (a caller that is
    // no script function, a tail call), nothing is asked: a later sample from
    // a named call can still name the function.
    const CallRecord record = readCallRecord(thread, callIndex);
    if (record.callerPrototype != nullptr) {
      entry->nameSought = true;
      // The stack level of the record: lua_getstack counts a script frame's
      // lost tail calls as levels of their own.
      int level = 0;
      for (const CallInfo* above = state->ci; above > call; --above) {
        const ClosureHeader* function = closureOf(above->func);
        level += 1 + (function != nullptr && function->isC == 0 ? above->tailcalls : 0);
      }
      lua_Debug ar;
      if (lua_getstack(thread, level, &ar) != 0 && ar.i_ci == callIndex && lua_getinfo(thread, "n", &ar) != 0 &&
          ar.name != nullptr)
        NameEntry(*entry, thread, &ar);
    }
  }
  return entry->site.zone.name != nullptr ? entry : nullptr;
}

ScriptFunctionEntry* sampledHostFunctionEntry(lua_State* L, lua_CFunction function) {
  ScriptFunctionEntry& entry = HostFunctionEntry(function);
  if (entry.site.zone.name == nullptr && !entry.nameSought) {
    entry.nameSought = true;
    const std::string name = FieldNameOf(L, function, LUA_GLOBALSINDEX, true);
    if (!name.empty()) {
      entry.name = "C:" + name;
      entry.site.zone.name = entry.name.c_str();
    }
  }
  return entry.site.zone.name != nullptr ? &entry : nullptr;
}

ScriptFunctionEntry& zoneForFunction(lua_State* L, lua_Debug* ar, const FunctionIdentity& identity) {
  ScriptFunctionEntry& entry = scriptFunctionTable[identity];
  // The name is fixed at the first call; later names of the same function do
  // not change it.
  if (entry.site.zone.name == nullptr) NameEntry(entry, L, ar);
  return entry;
}

void forgetPrototype(const void* address) { callSites.forget(address); }

void scriptHook(lua_State* L, lua_Debug* ar) {
  HookZoneStack& zones = *activeHookZones;
  HookOwnTime ownTime(zones.manager().clock);  // the hook's time is no zone's
  // Every event comes on the thread that runs now: a capture's zones go on its track.
  if (TraceRecorder* recorder = zones.manager().recorder) recorder->switchThread(L);
  if (ar->i_ci == 0) return;
  if (ar->event == LUA_HOOKCALL) {
    ScriptFunctionEntry* entry = DecidesBySite(L) ? NamedCallBySite(L, ar) : NamedCallByQuery(L, ar);
    if (entry == nullptr) {
      zones.passedOver(L, ar->i_ci);
    } else {
      zones.entered(L, ar->i_ci, entry->site);
    }
  } else if (ar->event == LUA_HOOKRET) {
    zones.returned(L, ar->i_ci);
  }
  // LUA_HOOKTAILRET: the return before it already left the tail call's zones.
}
