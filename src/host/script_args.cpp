#include "host/script_args.h"

std::string_view ScriptArgs::string(int position) const {
  size_t length = 0;
  if (const char* text = lua_tolstring(L_, checked(position), &length)) return {text, length};
  return {"", 0};
}
