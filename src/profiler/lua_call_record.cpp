/*
 * Checks the mirrored Lua 5.1.5 record layout against the runtime before anything trusts it. A
 * fixed script runs on a private state under a call hook that reads each call both through
 * readCallRecord and lua_getinfo and marks any mismatch, while a recording allocator logs every
 * freed block. Once the state is closed, the log must show the watched prototype freed as one
 * block of kLuaPrototypeSize bytes.
 */
#include "profiler/lua_call_record.h"

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace {

// What the check saw, gathered by its hook and its allocator.
struct LayoutCheck {
  bool failed = false;
  int scriptCallees = 0;
  int hostCallees = 0;
  int callersCompared = 0;
  const void* watchedPrototype = nullptr;  // the prototype of `leaf` below
  std::vector<std::pair<const void*, size_t>> freedBlocks;
};
// The hook and the allocator reach the results through this pointer, which points at a live
// LayoutCheck only while callRecordLayoutMatches runs.
LayoutCheck* check = nullptr;

void* RecordingAllocate(void*, void* block, size_t oldSize, size_t newSize) {
  if (newSize == 0) {
    // Frees record the size the runtime passes, which is how the prototype's size is later
    // confirmed.
    if (block != nullptr) check->freedBlocks.emplace_back(block, oldSize);
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, newSize);
}

bool SameText(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

// Compares, for one call event, the mirrored records with lua_getinfo. Every
// pointer is checked against the thread's own bounds before it is followed.
void CompareCall(lua_State* L, lua_Debug* ar) {
  using namespace lua_layout;
  // Record 0 is the base record, with no record before it to read a caller from.
  if (ar->event != LUA_HOOKCALL || ar->i_ci == 0) return;
  const State* state = reinterpret_cast<const State*>(L);
  const CallInfo* callee = state->base_ci + ar->i_ci;
  // "f" pushes the called function, whose address and C function must match what the mirrored func
  // slot holds.
  lua_getinfo(L, "Sf", ar);
  const void* function = lua_topointer(L, -1);
  const lua_CFunction hostFunction = lua_tocfunction(L, -1);
  lua_pop(L, 1);
  // The call event's record must be the thread's current one, and its func slot must lie inside
  // the stack before it is followed.
  if (callee != state->ci || callee->func < state->stack || callee->func > state->stack_last ||
      callee->func->tt != LUA_TFUNCTION || callee->func->value.gc != function) {
    check->failed = true;
    return;
  }
  const ClosureHeader* closure = closureOf(callee->func);
  if (ar->what[0] == 'C') {
    if (closure->isC == 0 || static_cast<const CClosure*>(closure)->f != hostFunction) check->failed = true;
    ++check->hostCallees;
  } else {
    const Proto* prototype = static_cast<const LClosure*>(closure)->p;
    if (closure->isC != 0 || !SameText(prototype->source->text(), ar->source) ||
        prototype->linedefined != ar->linedefined || prototype->lastlinedefined != ar->lastlinedefined) {
      check->failed = true;
      return;
    }
    ++check->scriptCallees;
    if (ar->linedefined == 2) check->watchedPrototype = prototype;
  }

  // The caller's prototype and current line, from the record and from the
  // debug interface (no tail calls below, so level 1 is the record before).
  const CallRecord record = readCallRecord(L, ar->i_ci);
  lua_Debug caller;
  const bool hasScriptCaller =
      lua_getstack(L, 1, &caller) != 0 && lua_getinfo(L, "Sl", &caller) != 0 && caller.what[0] != 'C';
  // The record must have a caller exactly when the debug interface sees a script caller, and
  // exactly one callee field must be set.
  if (hasScriptCaller != (record.callerPrototype != nullptr) ||
      (record.calleePrototype != nullptr) == (record.calleeHostFunction != nullptr)) {
    check->failed = true;
    return;
  }
  if (!hasScriptCaller) return;
  const Proto* prototype = static_cast<const Proto*>(record.callerPrototype);
  // The caller's pc must index its code, and the line info at it must equal the line the debug
  // interface reports.
  if (caller.i_ci != ar->i_ci - 1 || record.callerPc < 0 || record.callerPc >= prototype->sizecode ||
      prototype->sizelineinfo != prototype->sizecode || prototype->lineinfo[record.callerPc] != caller.currentline ||
      !SameText(prototype->source->text(), caller.source) || prototype->linedefined != caller.linedefined) {
    check->failed = true;
    return;
  }
  ++check->callersCompared;
}

// Calls from script to script, script to host (string.len) and host to script (pcall, the sort
// comparator) make both caller kinds appear.
const char* const kCheckScript =
    "local t = {}\n"
    "local function leaf(a) return a end\n"  // line 2: the watched prototype
    "function t.field(a)\n"
    "  local x = 1\n"
    "  x = x + 1\n"
    "  x = leaf(x) + string.len('ab')\n"
    "  return x\n"
    "end\n"
    "for i = 1, 3 do t.field(i) end\n"
    "pcall(t.field, 1)\n"
    "table.sort({3, 1, 2}, function(a, b) return leaf(a) < leaf(b) end)\n";

}  // namespace

bool callRecordLayoutMatches() {
  LayoutCheck seen;
  check = &seen;
  lua_State* L = lua_newstate(RecordingAllocate, nullptr);
  bool ran = false;
  if (L != nullptr) {
    luaL_openlibs(L);
    if (luaL_loadstring(L, kCheckScript) == 0) {
      // The hook goes on after loading, so only the script's own calls are compared, and comes off
      // before the state is closed.
      lua_sethook(L, CompareCall, LUA_MASKCALL, 0);
      ran = lua_pcall(L, 0, 0, 0) == 0;
      lua_sethook(L, nullptr, 0, 0);
    }
    // Closing frees every object, the watched prototype among them, through RecordingAllocate.
    lua_close(L);
  }
  // The runtime frees a prototype as one block of its own size.
  bool prototypeFreedWhole = false;
  for (const auto& [block, size] : seen.freedBlocks)
    if (block == seen.watchedPrototype && size == kLuaPrototypeSize) prototypeFreedWhole = true;
  check = nullptr;
  // The minimum counts make a run that compared too few calls of any kind count as a mismatch.
  return ran && !seen.failed && seen.scriptCallees >= 10 && seen.hostCallees >= 3 && seen.callersCompared >= 10 &&
         prototypeFreedWhole;
}
