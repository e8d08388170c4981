/*
 * Lua entry points for render targets: each reads its script arguments by position as 32-bit
 * integers and hands them to the render-target functions; only w_MakeRenderTarget returns a value,
 * the handle it got.
 */
#include "render/wrap_render_target.h"

#include "host/script_args.h"
#include "render/render_target.h"

int w_BindRenderTarget(lua_State* L) {
  ScriptArgs args(L);
  const int32_t handle = args.int32(1);
  const int32_t index = args.int32(2);
  BindRenderTarget(handle, index);
  return 0;
}

int w_UnbindRenderTarget(lua_State* L) {
  ScriptArgs args(L);
  const int32_t handle = args.int32(1);
  UnbindRenderTarget(handle);
  return 0;
}

int w_DrawRenderTarget(lua_State* L) {
  ScriptArgs args(L);
  const int32_t handle = args.int32(1);
  const int32_t index = args.int32(2);
  DrawRenderTarget(handle, index);
  return 0;
}

int w_MakeRenderTarget(lua_State* L) {
  ScriptArgs args(L);
  const int32_t width = args.int32(1);
  const int32_t height = args.int32(2);
  const int32_t textureCount = args.int32(3);
  lua_pushinteger(L, MakeRenderTarget(width, height, textureCount));
  return 1;
}

int w_DrawRenderTargets(lua_State* L) {
  ScriptArgs args(L);
  // Four units, each filled from a pair of arguments: unit 0 from arguments 1 and 2, unit 3 from 7
  // and 8.
  TargetTexture units[4];
  for (int unit = 0; unit < 4; ++unit) {
    units[unit].handle = args.int32(2 * unit + 1);
    units[unit].index = args.int32(2 * unit + 2);
  }
  DrawRenderTargets(units);
  return 0;
}
