#pragma once
// The script state's allocator: plain realloc and free, and every freed block
// the size of a prototype reported to the profiler, whose call-site records
// are keyed by prototype address and must not outlive the prototype.
#include <cstddef>

extern "C" {
#include <lua.h>
}

void* ScriptAllocate(void* userData, void* block, size_t oldSize, size_t newSize);

// A new script state using ScriptAllocate, with the runtime's usual panic
// message; null when memory runs out.
lua_State* NewScriptState();
