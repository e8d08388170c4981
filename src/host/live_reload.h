#pragma once
// Live coding: with STROBE_WATCH=1 the host watches res/main.lua, the Lua
// files the script loads from the working directory (dofile, loadfile,
// require) and the image and shader files it loads, and between two frames
// loads again what was saved: images into the same textures, shaders into
// the same handles, and the main chunk into the same script state.
extern "C" {
#include <lua.h>
}

// STROBE_WATCH is set to something other than "" or "0".
bool LiveReloadRequested();

// Starts watching. Call after the main script was loaded and before it runs:
// dofile, loadfile and the Lua module searcher are replaced by versions that
// watch the files they load.
void StartLiveReload(lua_State* L);

// Reloads what was saved since the last call: images and shaders first, then,
// when any watched Lua file was saved, the main chunk. Does nothing unless
// StartLiveReload ran.
void ReloadSavedFiles(lua_State* L);
