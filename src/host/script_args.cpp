/*
 * Views an argument's text, or a never-null empty view otherwise.
 */
#include "host/script_args.h"

std::string_view ScriptArgs::StringAt(lua_State* L, int position) {
  size_t length = 0;
  if (const char* text = lua_tolstring(L, position, &length)) return {text, length};
  return {"", 0};
}
