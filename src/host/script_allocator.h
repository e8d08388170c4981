#pragma once
// The script state's allocator: plain realloc and free, and every freed block
// the size of a prototype reported to the profiler, whose call-site records
// are keyed by prototype address and must not outlive the prototype.
//
// With memory counting on, the state runs a second allocator that does the same
// and also counts the bytes allocated (see profiler/allocation_counter.h). The
// two are swapped with lua_setallocf, so with counting off an allocation costs
// what it always did; both hand blocks to the same realloc and free, so a block
// from one may be freed by the other.
#include <cstddef>

extern "C" {
#include <lua.h>
}

void* ScriptAllocate(void* userData, void* block, size_t oldSize, size_t newSize);
void* CountingScriptAllocate(void* userData, void* block, size_t oldSize, size_t newSize);

// A new script state using ScriptAllocate, with the runtime's usual panic
// message; null when memory runs out.
lua_State* NewScriptState();

// Whether the state allocates through one of the two above.
bool UsesScriptAllocator(lua_State* L);

// Switches memory counting on or off for the whole state (every thread of
// it). Only a state that uses the host's allocators can count; for any other
// the call does nothing and returns false.
bool SetMemoryCounting(lua_State* L, bool on);
bool CountsMemory(lua_State* L);

// The environment variable STROBE_PROFILE_MEMORY is set to something other
// than "" or "0": the host's script state counts from the start.
bool MemoryCountingRequested();
