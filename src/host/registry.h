#pragma once
// The global functions the host gives every script, in registration order.
#include <cstddef>

extern "C" {
#include <lua.h>
}

struct GlobalFunction {
  const char* name;
  lua_CFunction function;
  // How many arguments the binding reads, at positions 1 to arity; the editor
  // definitions declare as many parameters.
  int arity;
};

extern const GlobalFunction kGlobalFunctions[];
extern const size_t kGlobalFunctionCount;

// Stores each function as an ordinary global, in table order.
void RegisterGlobalFunctions(lua_State* L);
