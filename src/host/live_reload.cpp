#include "host/live_reload.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "host/file_watch.h"
#include "host/script_runtime.h"
#include "render/asset_reload.h"

namespace fs = std::filesystem;

namespace {

struct LiveReload {
  FileWatch watch;
  std::set<std::string> scripts;  // res/main.lua and the Lua files it loaded
  std::set<std::string> assets;   // image and shader files
  std::map<std::string, std::set<std::string>> modules;  // Lua file -> module names loaded from it
};

std::unique_ptr<LiveReload> live;

// The path of a file in the working directory, relative to it and without
// "." or ".." steps; empty for a file elsewhere.
std::string WorkingDirectoryPath(const char* path) {
  std::error_code error;
  fs::path file = fs::path(path);
  if (file.is_absolute()) file = file.lexically_relative(fs::current_path(error));
  file = file.lexically_normal();
  if (file.empty() || *file.begin() == "..") return {};
  return file.string();
}

// Watches a Lua file the script loads; returns its path as watched, empty
// when it is not in the working directory.
std::string WatchScript(const char* path) {
  if (path == nullptr) return {};  // standard input
  std::string file = WorkingDirectoryPath(path);
  if (file.empty() || !live->watch.add(file)) return {};
  live->scripts.insert(file);
  return file;
}

// The file Lua's searcher loads module `name` from: the first readable one of
// the search path's templates, the name's dots made directory separators.
std::string FindModuleFile(const std::string& searchPath, std::string name) {
  for (char& c : name)
    if (c == '.') c = '/';
  size_t start = 0;
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(';', start);
    if (end == std::string::npos) end = searchPath.size();
    std::string candidate = searchPath.substr(start, end - start);
    start = end + 1;
    if (candidate.empty()) continue;
    for (size_t mark = candidate.find('?'); mark != std::string::npos; mark = candidate.find('?', mark + name.size()))
      candidate.replace(mark, 1, name);
    if (FILE* file = std::fopen(candidate.c_str(), "r")) {
      std::fclose(file);
      return candidate;
    }
  }
  return {};
}

int WatchingDofile(lua_State* L) {
  const char* path = luaL_optstring(L, 1, nullptr);
  WatchScript(path);
  const int top = lua_gettop(L);
  if (luaL_loadfile(L, path) != 0) lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - top;
}

int WatchingLoadfile(lua_State* L) {
  const char* path = luaL_optstring(L, 1, nullptr);
  WatchScript(path);
  if (luaL_loadfile(L, path) == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

// Upvalues: Lua's own file searcher and the package table. The file is
// watched before the searcher compiles it, so a module that fails to load is
// watched too and tried again when it is saved.
int WatchingModuleSearcher(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  {
    // Scoped: Lua's searcher raises an error for a file that does not
    // compile, and an error jumps over the destructors of this frame.
    lua_getfield(L, lua_upvalueindex(2), "path");
    const char* searchPath = lua_tostring(L, -1);
    const std::string file = FindModuleFile(searchPath != nullptr ? searchPath : "", name);
    lua_pop(L, 1);
    const std::string watched = file.empty() ? std::string() : WatchScript(file.c_str());
    if (!watched.empty()) live->modules[watched].insert(name);
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  return 1;
}

void ReplaceModuleSearcher(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, "package");
  lua_getfield(L, -1, "loaders");
  lua_rawgeti(L, -1, 2);  // the searcher of Lua files on package.path
  lua_pushvalue(L, -3);
  lua_pushcclosure(L, WatchingModuleSearcher, 2);
  lua_rawseti(L, -2, 2);
  lua_pop(L, 2);
}

// Drops package.loaded entries of the modules loaded from `file`, so the
// main chunk's require loads them afresh.
void ForgetModulesOf(lua_State* L, const std::string& file) {
  const auto modules = live->modules.find(file);
  if (modules == live->modules.end()) return;
  lua_getfield(L, LUA_GLOBALSINDEX, "package");
  lua_getfield(L, -1, "loaded");
  for (const std::string& name : modules->second) {
    lua_pushnil(L);
    lua_setfield(L, -2, name.c_str());
  }
  lua_pop(L, 2);
}

// Pushes a shallow copy of the global table.
void PushGlobalsCopy(lua_State* L) {
  lua_newtable(L);
  lua_pushnil(L);
  while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, -4);
  }
}

// Makes the globals what the copy on top of the stack holds, and pops it.
void RestoreGlobals(lua_State* L) {
  const int copy = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
    lua_pop(L, 1);
    lua_pushvalue(L, -1);
    lua_rawget(L, copy);
    const bool added = lua_isnil(L, -1);
    lua_pop(L, 1);
    if (added) {
      // Clearing a field that exists is allowed while traversing.
      lua_pushvalue(L, -1);
      lua_pushnil(L);
      lua_rawset(L, LUA_GLOBALSINDEX);
    }
  }
  lua_pushnil(L);
  while (lua_next(L, copy) != 0) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
  }
  lua_pop(L, 1);
}

// Runs the main chunk again in the same state. A chunk that does not load
// changes nothing; one that raises an error has the globals it assigned put
// back, so the old functions keep running. After a good run, reload().
void RerunMainScript(lua_State* L) {
  if (luaL_loadfile(L, kMainScriptPath) != 0) {
    ReportScriptError(L);
    return;
  }
  PushGlobalsCopy(L);
  lua_insert(L, -2);
  if (!CallProtected(L, 0, 0)) {
    RestoreGlobals(L);
    return;
  }
  lua_pop(L, 1);
  lua_getfield(L, LUA_GLOBALSINDEX, "reload");
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  CallProtected(L, 0, 0);
}

}  // namespace

bool LiveReloadRequested() {
  const char* value = std::getenv("STROBE_WATCH");
  return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

void StartLiveReload(lua_State* L) {
  live = std::make_unique<LiveReload>();
  WatchScript(kMainScriptPath);
  lua_pushcfunction(L, WatchingDofile);
  lua_setfield(L, LUA_GLOBALSINDEX, "dofile");
  lua_pushcfunction(L, WatchingLoadfile);
  lua_setfield(L, LUA_GLOBALSINDEX, "loadfile");
  ReplaceModuleSearcher(L);
  WatchAssetFiles([](const std::string& path) {
    if (live->watch.add(path)) live->assets.insert(path);
  });
}

void ReloadSavedFiles(lua_State* L) {
  if (!live) return;
  bool scriptSaved = false;
  for (const std::string& path : live->watch.takeSaved()) {
    if (live->assets.count(path) != 0) ReloadAssetFile(path);
    if (live->scripts.count(path) != 0) {
      ForgetModulesOf(L, path);
      scriptSaved = true;
    }
  }
  if (scriptSaved) RerunMainScript(L);
}
