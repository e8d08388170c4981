/*
 * The registry is a table of rows, each giving a Lua global name, the C function behind it, and
 * how many arguments it reads. RegisterGlobalFunctions walks the rows in order and stores each
 * function under its name in the global table.
 */
#include "host/registry.h"

#include "audio/wrap_music.h"
#include "profiler/wrap_profiler.h"
#include "render/wrap_render.h"
#include "render/wrap_render_target.h"
#include "render/wrap_shader.h"
#include "text/wrap_text.h"
#include "window/wrap_window.h"

// Registration order is part of the script API: keep rows in this order.
const GlobalFunction kGlobalFunctions[] = {
    {"OpenWindow", w_OpenWindow, 2},
    {"DrawBox", w_DrawBox, 6},
    {"DrawBoxWithColor", w_DrawBoxWithColor, 10},
    {"DrawLine", w_DrawLine, 13},
    {"GetKey", w_GetKey, 1},
    {"GetMouse", w_GetMouse, 0},
    {"PlayMusic", w_PlayMusic, 1},
    {"GetSpectrum", w_GetSpectrum, 0},
    {"LoadImage", w_LoadImage, 1},
    {"SetAdditiveBlend", w_SetAdditiveBlend, 1},
    {"LoadShader", w_LoadShader, 1},
    {"SetShader", w_SetShader, 1},
    {"SetShaderParami", w_SetShaderParami, 3},
    {"SetShaderParamf", w_SetShaderParamf, 3},
    {"BindRenderTarget", w_BindRenderTarget, 2},
    {"UnbindRenderTarget", w_UnbindRenderTarget, 1},
    {"DrawRenderTarget", w_DrawRenderTarget, 2},
    {"MakeRenderTarget", w_MakeRenderTarget, 3},
    {"DrawRenderTargets", w_DrawRenderTargets, 8},
    {"ShowProfiling", w_ShowProfiling, 1},
    {"LoadFont", w_LoadFont, 2},
    {"DrawText", w_DrawText, 10},
    {"SetVolume", w_SetVolume, 1},
};

// The count comes from the array's size, so adding a row updates it.
const size_t kGlobalFunctionCount = sizeof(kGlobalFunctions) / sizeof(kGlobalFunctions[0]);

void RegisterGlobalFunctions(lua_State* L) {
  for (const GlobalFunction& row : kGlobalFunctions) {
    // Zero upvalues, so this is the same as pushing a plain C function.
    lua_pushcclosure(L, row.function, 0);
    // A global already holding this name is overwritten.
    lua_setfield(L, LUA_GLOBALSINDEX, row.name);
  }
}
