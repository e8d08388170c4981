#include "host/script_allocator.h"

#include <cstdio>
#include <cstdlib>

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
