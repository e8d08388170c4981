#include "host/script_allocator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "profiler/allocation_counter.h"
#include "profiler/lua_call_record.h"
#include "profiler/script_profiler.h"

void* ScriptAllocate(void*, void* block, size_t oldSize, size_t newSize) {
  if (newSize == 0) {
    if (block != nullptr && oldSize == kLuaPrototypeSize) forgetPrototype(block);
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, newSize);
}

void* CountingScriptAllocate(void* userData, void* block, size_t oldSize, size_t newSize) {
  void* result = ScriptAllocate(userData, block, oldSize, newSize);
  // A request that failed allocated nothing; Lua raises its memory error.
  if (result != nullptr) scriptAllocations.resized(oldSize, newSize);
  return result;
}

namespace {

// What luaL_newstate's panic function does: say why, then let the runtime
// end the process.
int Panic(lua_State* L) {
  std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", lua_tostring(L, -1));
  return 0;
}

}  // namespace

lua_State* NewScriptState() {
  lua_State* L = lua_newstate(ScriptAllocate, nullptr);
  if (L != nullptr) lua_atpanic(L, Panic);
  return L;
}

bool UsesScriptAllocator(lua_State* L) {
  const lua_Alloc allocator = lua_getallocf(L, nullptr);
  return allocator == ScriptAllocate || allocator == CountingScriptAllocate;
}

bool SetMemoryCounting(lua_State* L, bool on) {
  if (!UsesScriptAllocator(L)) return false;
  // Lua calls its allocator only from within its own functions, never across
  // this call, so the swap cannot split an allocation.
  lua_setallocf(L, on ? CountingScriptAllocate : ScriptAllocate, nullptr);
  return true;
}

bool CountsMemory(lua_State* L) { return lua_getallocf(L, nullptr) == CountingScriptAllocate; }

bool MemoryCountingRequested() {
  const char* value = std::getenv("STROBE_PROFILE_MEMORY");
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}
