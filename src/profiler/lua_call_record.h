#pragma once
// Reading a call straight from Lua 5.1.5's own call records, without the debug
// interface: which prototype and instruction made the call, and which function
// it called.
//
// The runtime's name for a call (lua_getinfo "n") depends only on the calling
// prototype and the position of the calling instruction, unless the caller is
// not a script function (or the callee's record carries lost tail calls), when
// there is none. Reading those two from the call record costs a few loads,
// while the name query re-reads the caller's bytecode from its start.
//
// The structs below repeat the leading fields of the runtime's own records as
// laid out by Lua 5.1.5 (lstate.h, lobject.h). callRecordLayoutMatches checks
// them against the debug interface on a private state before they are trusted.
#include <cstddef>
#include <cstdint>

extern "C" {
#include <lua.h>
}

namespace lua_layout {

struct GCObject;

struct TValue {
  union {
    GCObject* gc;
    void* p;
    lua_Number n;
    int b;
  } value;
  int tt;
};

struct TString {
  union {
    double alignment;
    void* pointerAlignment;
    long longAlignment;
    struct {
      GCObject* next;
      unsigned char tt, marked, reserved;
      unsigned int hash;
      size_t len;
    } tsv;
  };
  const char* text() const { return reinterpret_cast<const char*>(this + 1); }
};

struct Proto {
  GCObject* next;
  unsigned char tt, marked;
  TValue* k;
  const uint32_t* code;
  Proto** p;
  int* lineinfo;
  void* locvars;
  TString** upvalues;
  TString* source;
  int sizeupvalues, sizek, sizecode, sizelineinfo, sizep, sizelocvars;
  int linedefined, lastlinedefined;
  GCObject* gclist;
  unsigned char nups, numparams, is_vararg, maxstacksize;
};

struct ClosureHeader {
  GCObject* next;
  unsigned char tt, marked, isC, nupvalues;
  GCObject* gclist;
  void* env;
};

struct CClosure : ClosureHeader {
  lua_CFunction f;
  TValue upvalue[1];
};

struct LClosure : ClosureHeader {
  Proto* p;
};

struct CallInfo {
  TValue* base;
  TValue* func;
  TValue* top;
  const uint32_t* savedpc;
  int nresults;
  int tailcalls;
};

// The leading fields of a thread, up to its call-record array.
struct State {
  GCObject* next;
  unsigned char tt, marked, status;
  TValue* top;
  TValue* base;
  void* l_G;
  CallInfo* ci;
  const uint32_t* savedpc;
  TValue* stack_last;
  TValue* stack;
  CallInfo* end_ci;
  CallInfo* base_ci;
};

inline const ClosureHeader* closureOf(const TValue* value) {
  return value->tt == LUA_TFUNCTION ? reinterpret_cast<const ClosureHeader*>(value->value.gc) : nullptr;
}

}  // namespace lua_layout

// Bytes the runtime allocates for one prototype: a freed block of this size
// may have been a prototype.
constexpr size_t kLuaPrototypeSize = sizeof(lua_layout::Proto);

// One call as the runtime recorded it, read at its call event.
struct CallRecord {
  // The calling prototype and the index of the calling instruction; null
  // when the runtime gives the call no name whatever the instruction.
  const void* callerPrototype;
  int callerPc;
  // Exactly one of the two is set: the called script function's prototype
  // or the called host function.
  const void* calleePrototype;
  lua_CFunction calleeHostFunction;
};

// The call whose record has index `callIndex` (lua_Debug::i_ci, not 0) on
// thread L. Valid only where callRecordLayoutMatches() holds.
inline CallRecord readCallRecord(lua_State* L, int callIndex) {
  using namespace lua_layout;
  const CallInfo* callee = reinterpret_cast<const State*>(L)->base_ci + callIndex;
  const CallInfo* caller = callee - 1;
  CallRecord record{nullptr, 0, nullptr, nullptr};
  const ClosureHeader* calleeClosure = closureOf(callee->func);
  const bool calleeIsScript = calleeClosure->isC == 0;
  if (calleeIsScript) {
    record.calleePrototype = static_cast<const LClosure*>(calleeClosure)->p;
  } else {
    record.calleeHostFunction = static_cast<const CClosure*>(calleeClosure)->f;
  }
  const ClosureHeader* callerClosure = closureOf(caller->func);
  if (callerClosure == nullptr || callerClosure->isC != 0) return record;
  if (calleeIsScript && callee->tailcalls > 0) return record;
  const Proto* prototype = static_cast<const LClosure*>(callerClosure)->p;
  record.callerPrototype = prototype;
  // savedpc points past the calling instruction.
  record.callerPc = static_cast<int>(caller->savedpc - prototype->code) - 1;
  return record;
}

// Whether readCallRecord and kLuaPrototypeSize agree with the runtime this
// program is linked with: checked once, on a private state, against what
// lua_getinfo reports for the same calls and against the allocator's view of
// a freed prototype.
bool callRecordLayoutMatches();
