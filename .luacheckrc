-- luacheck standard for strobe programs: Lua 5.1 plus the host's globals.
-- Run `luacheck res` in a program's folder.
stds.strobe = {
  -- The callbacks the host calls: a script defines them.
  globals = { "initialize", "update", "MusicEnd", "reload" },
  -- The host's functions: reading them is fine, assigning one is most likely a typo.
  read_globals = {
    "OpenWindow", "DrawBox", "DrawBoxWithColor", "DrawLine", "GetKey", "GetMouse",
    "PlayMusic", "GetSpectrum", "LoadImage", "SetAdditiveBlend", "LoadShader",
    "SetShader", "SetShaderParami", "SetShaderParamf", "BindRenderTarget",
    "UnbindRenderTarget", "DrawRenderTarget", "MakeRenderTarget",
    "DrawRenderTargets", "ShowProfiling", "LoadFont", "DrawText", "SetVolume",
    -- Set by require "profiler".
    profiler = {
      fields = {
        "update", "clear", "output", "damping", "start", "stop", "is_running",
        "tree_string", "flat_string", "memory", "memory_tree_string", "memory_flat_string", "memory_output",
        "capture", "output_folded", "_COPYRIGHT", "_DESCRIPTION", "_NAME", "_VERSION",
      },
    },
  },
}
std = "lua51+strobe"
-- initialize(args) and update(time, dt) receive these whether they use them or
-- not, and draw functions commonly take the same (time, dt) pair.
ignore = { "212/args", "212/time", "212/dt" }
-- The editor definitions declare the globals on purpose.
exclude_files = { "editor/" }
