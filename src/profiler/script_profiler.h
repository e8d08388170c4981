#pragma once
// Script-function profiling: a call/return hook that makes every named script
// function (and every host function a script calls by name) a zone of its own.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "profiler/hook_zone_stack.h"
#include "profiler/profile_manager.h"

extern "C" {
#include <lua.h>
}

// What makes two function values one profiled function: a host function is
// its C function; a script function is its prototype's chunk name and the
// lines it spans, so every closure of it, and the same code loaded again,
// is one function, and a collected function leaves nothing to a new one.
struct FunctionIdentity {
  lua_CFunction hostFunction = nullptr;  // null for script functions
  std::string source;
  int lineDefined = 0;
  int lastLineDefined = 0;

  bool operator==(const FunctionIdentity& other) const {
    return hostFunction == other.hostFunction && lineDefined == other.lineDefined &&
           lastLineDefined == other.lastLineDefined && source == other.source;
  }
};

struct FunctionIdentityHash {
  size_t operator()(const FunctionIdentity& identity) const;
};

// One per profiled function. The call tree holds the addresses of
// `site.zone` and `site.cache`, so an entry must never move.
struct ScriptFunctionEntry {
  ZoneSite site;
  std::string name;  // site.zone.name points here once set
  bool nameSought = false;  // the sampler asked for its name once already
};

// unordered_map is node-based: its elements keep their addresses across
// rehashing. Entries are never removed.
using ScriptFunctionTable = std::unordered_map<FunctionIdentity, ScriptFunctionEntry, FunctionIdentityHash>;

extern ScriptFunctionTable scriptFunctionTable;

// Whether scriptHook is installed; one flag for the whole process.
extern bool hookInstalled;

// Name queries (lua_getinfo "n") the hook has made; calls decided from their
// call site's record make none.
extern uint64_t hookNameQueries;

// The entry of the function whose call event `ar` describes, made on first
// sight and named at its first named call: "C:<name>" for host functions,
// "<chunk>(<line>):<name>" for script functions, "<unknown>" for a main
// chunk. `ar` must hold the call's name (lua_getinfo "n").
ScriptFunctionEntry& zoneForFunction(lua_State* L, lua_Debug* ar, const FunctionIdentity& identity);

// The block at `address` is being freed by a state made with the host's
// allocator; if it was a prototype, nothing learnt about it is kept.
void forgetPrototype(const void* address);

// For the sampler: the entry of the function that runs in call record
// `callIndex` (lua_Debug::i_ci, not 0) of `thread`; null while the function
// has no name. Only a function's first sample from a script call site asks
// the runtime for the name, so samples read a function's bytecode for its name
// at most once. Needs callRecordLayoutMatches().
ScriptFunctionEntry* sampledFrameEntry(lua_State* thread, int callIndex);

// For the sampler: the entry of a host function that ran at the tick but has
// returned since, so that its call can no longer be asked for a name. Named
// after the global (or library table field) that holds it, looked up once
// with L's stack; null when it has no name.
ScriptFunctionEntry* sampledHostFunctionEntry(lua_State* L, lua_CFunction function);

// Called by the shared hook's dispatcher for call and return events while the
// profiler runs. A call the runtime can name enters the function's zone; a
// return leaves the zones of its frame (see HookZoneStack). The base level and
// tail returns are passed over. Feeds activeHookZones.
//
// Whether a call is named is decided per call site (calling prototype and
// instruction), asking the runtime once per site, when the state was made
// with the host's allocator (which reports freed prototypes) and the
// runtime's call records have the expected layout; otherwise every call asks.
void scriptHook(lua_State* L, lua_Debug* ar);
