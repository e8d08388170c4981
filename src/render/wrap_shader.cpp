/*
 * Lua entry points for shaders; w_LoadShader returns the handle, or 0 without a window or once all
 * 10 records are taken.
 */
#include "render/wrap_shader.h"

#include <string>

#include "host/script_args.h"
#include "render/shader_program.h"

int w_LoadShader(lua_State* L) {
  ScriptArgs args(L);
  const std::string path(args.string(1));
  lua_pushinteger(L, LoadShader(path.c_str()));
  return 1;
}

int w_SetShader(lua_State* L) {
  ScriptArgs args(L);
  const int32_t handle = args.int32(1);
  SetShader(handle);
  return 0;
}

// The parameter calls set the uniform on the program in use, so the script must select the handle
// with SetShader first.
int w_SetShaderParami(lua_State* L) {
  ScriptArgs args(L);
  const int32_t handle = args.int32(1);
  const std::string name(args.string(2));
  const int32_t value = args.int32(3);
  SetShaderParami(handle, name.c_str(), value);
  return 0;
}

int w_SetShaderParamf(lua_State* L) {
  ScriptArgs args(L);
  const int32_t handle = args.int32(1);
  const std::string name(args.string(2));
  const float value = static_cast<float>(args.number(3));
  SetShaderParamf(handle, name.c_str(), value);
  return 0;
}
