// The editor files (the language-server definitions in editor/ and the
// luacheck standard in .luacheckrc) name exactly what the host gives scripts:
// every registered global with the number of arguments its binding reads (the
// registry's arity, checked against the positions the binding reads), the
// callbacks, and every field of the profiler module.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "host/registry.h"
#include "host/script_args.h"
#include "host_runner.h"
#include "profiler/wrap_profiler.h"

namespace {

// Scripts define these functions and the host calls them; the definitions declare them and
// .luacheckrc lists them as settable globals, but the host does not set them itself.
const std::set<std::string> kCallbacks = {"initialize", "update", "MusicEnd", "reload"};

// Gathers what the annotation lines above one function stub give, plus the stub's own parameters;
// ReadDefinitions fills one while reading and stores it when the stub arrives.
struct Declaration {
  std::vector<std::string> parameters;  // from the parameter list
  std::vector<std::string> paramTags;   // from the ---@param lines above it
  bool documented = false;              // a plain --- line above it
};

// Every stub by its full name (dotted for module members) and every ---@field name found in one
// definitions file.
struct Definitions {
  std::map<std::string, Declaration> functions;
  std::set<std::string> fields;  // ---@field names
};

// Splits on commas and trims spaces at both ends, so "a, b" gives a and b; an empty list gives no
// names, and "a,,b" leaves out the empty one.
std::vector<std::string> SplitParameters(const std::string& list) {
  std::vector<std::string> names;
  std::stringstream in(list);
  std::string name;
  while (std::getline(in, name, ',')) {
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// Reads the `function Name(a, b) end` stubs with the annotation lines above them.
Definitions ReadDefinitions(const std::string& path) {
  Definitions result;
  // Only stubs on one line with an empty body match; the name may hold dots, as in profiler.start.
  const std::regex stub(R"(^function ([A-Za-z_][A-Za-z_0-9.]*)\((.*)\) end$)");
  // The optional ? after the name marks an optional parameter and is not part of the name taken.
  const std::regex param(R"(^---@param (\w+)\??\s.*)");
  const std::regex field(R"(^---@field (\w+)\s.*)");
  std::stringstream in(ReadFile(path));
  std::string line;
  Declaration pending;
  std::smatch match;
  // pending gathers the annotations of the next stub. ---@param and plain --- lines add to it,
  // other ---@ lines such as a return tag leave it alone, and any other line (blank or code) drops
  // it, so doc text must sit directly above its stub.
  while (std::getline(in, line)) {
    if (std::regex_match(line, match, stub)) {
      pending.parameters = SplitParameters(match[2]);
      // A second stub of the same name replaces the first.
      result.functions[match[1]] = pending;
      pending = {};
    } else if (std::regex_match(line, match, param)) {
      pending.paramTags.push_back(match[1]);
    } else if (std::regex_match(line, match, field)) {
      // Fields go straight into the result and leave pending as it is.
      result.fields.insert(match[1]);
    } else if (line.rfind("---", 0) == 0 && line.rfind("---@", 0) != 0) {
      pending.documented = true;
    } else if (line.rfind("---@", 0) != 0) {
      pending = {};
    }
  }
  return result;
}

// The positions a binding reads (bit n for position n), called on a fresh
// state with `passed` nils.
uint32_t PositionsRead(lua_CFunction binding, int passed) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  uint32_t read = 0;
  // The stack may have no room for `passed` values; the test then fails instead of pushing past
  // it.
  if (lua_checkstack(L, passed)) {
    for (int i = 0; i < passed; ++i) lua_pushnil(L);
    // While this points at read, ScriptArgs marks each position the binding reads; clearing it
    // afterwards stops later reads elsewhere from writing to this local.
    ScriptArgs::readPositions = &read;
    binding(L);
    ScriptArgs::readPositions = nullptr;
  } else {
    ADD_FAILURE() << "no room for " << passed << " arguments";
  }
  // Whatever the binding pushed goes away with the state.
  lua_close(L);
  return read;
}

// Bits 1 to `arity`.
uint32_t FirstPositions(int arity) { return ((1u << arity) - 1) << 1; }

std::set<std::string> RegisteredNames() {
  std::set<std::string> names;
  // The names come from the host's registry, kGlobalFunctionCount rows.
  for (size_t i = 0; i < kGlobalFunctionCount; ++i) names.insert(kGlobalFunctions[i].name);
  return names;
}

// The keys of the table the profiler module's loader returns.
std::set<std::string> ProfilerModuleKeys() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_pushcfunction(L, luaopen_ProfilerLua);
  // The loader is called with no arguments and leaves one value, the module table, at -1.
  lua_call(L, 0, 1);
  std::set<std::string> keys;
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    // Only the key is left, at -1, for lua_next. The type check keeps lua_tostring off non-string
    // keys, which it would convert in place and so break the walk.
    lua_pop(L, 1);
    if (lua_type(L, -1) == LUA_TSTRING) keys.insert(lua_tostring(L, -1));
  }
  lua_close(L);
  return keys;
}

std::set<std::string> Globals(const Definitions& definitions) {
  std::set<std::string> names;
  for (const auto& [name, declaration] : definitions.functions)
    if (name.find('.') == std::string::npos) names.insert(name);
  return names;
}

TEST(EditorDefinitions, DeclareExactlyTheRegisteredGlobalsAndTheCallbacks) {
  const Definitions definitions = ReadDefinitions(SourcePath("editor/strobe.lua"));
  std::set<std::string> expected = RegisteredNames();
  // A fixed count, so adding or dropping a binding fails here until the definitions and this
  // number are changed to match.
  ASSERT_EQ(expected.size(), 23u);
  expected.insert(kCallbacks.begin(), kCallbacks.end());
  EXPECT_EQ(Globals(definitions), expected);
}

// The registry's arity is what each binding reads, position by position, and
// what the definitions declare.
TEST(EditorDefinitions, EachGlobalTakesAsManyArgumentsAsItsBindingReads) {
  const Definitions definitions = ReadDefinitions(SourcePath("editor/strobe.lua"));
  for (size_t i = 0; i < kGlobalFunctionCount; ++i) {
    const GlobalFunction& row = kGlobalFunctions[i];
    SCOPED_TRACE(row.name);
    const auto found = definitions.functions.find(row.name);
    ASSERT_NE(found, definitions.functions.end());
    const Declaration& declaration = found->second;
    // The stub must declare as many parameters as the registry's arity.
    EXPECT_EQ(static_cast<int>(declaration.parameters.size()), row.arity);
    // With arity 2 the expected mask is ((1 << 2) - 1) << 1 = 6, which is bits 1 and 2; bit 0
    // stands for no Lua argument.
    EXPECT_EQ(PositionsRead(row.function, row.arity), FirstPositions(row.arity))
        << "reads other positions than 1 to " << row.arity;
    // Extra arguments are not read.
    EXPECT_EQ(PositionsRead(row.function, row.arity + 3), FirstPositions(row.arity));
    // Parameter names and ---@param names must match one for one, in order.
    EXPECT_EQ(declaration.paramTags, declaration.parameters) << "one ---@param per parameter, in order";
    EXPECT_TRUE(declaration.documented) << "no one-line doc";
  }
}

TEST(EditorDefinitions, CallbacksHaveTheArgumentsTheHostPasses) {
  const Definitions definitions = ReadDefinitions(SourcePath("editor/strobe.lua"));
  const std::map<std::string, std::vector<std::string>> expected = {
      {"initialize", {"args"}}, {"update", {"time", "dt"}}, {"MusicEnd", {}}, {"reload", {}}};
  for (const auto& [name, parameters] : expected) {
    SCOPED_TRACE(name);
    // count on a map is 0 or 1, so this asserts that the callback is declared once.
    ASSERT_EQ(definitions.functions.count(name), 1u);
    // update, for example, must be declared exactly as update(time, dt).
    EXPECT_EQ(definitions.functions.at(name).parameters, parameters);
    EXPECT_EQ(definitions.functions.at(name).paramTags, parameters);
    EXPECT_TRUE(definitions.functions.at(name).documented);
  }
}

TEST(EditorDefinitions, ProfilerModuleFieldsMatchTheModule) {
  const Definitions definitions = ReadDefinitions(SourcePath("editor/profiler.lua"));
  std::set<std::string> declared = definitions.fields;
  for (const auto& [name, declaration] : definitions.functions) {
    // Every stub in this file must be a module member; cutting off the 9 characters of "profiler."
    // leaves the key.
    ASSERT_EQ(name.rfind("profiler.", 0), 0u) << name;
    declared.insert(name.substr(9));
    EXPECT_TRUE(declaration.documented) << name;
    EXPECT_EQ(declaration.paramTags, declaration.parameters) << name;
  }
  const std::set<std::string> keys = ProfilerModuleKeys();
  // A fixed count, so a change to the module shows up here before the comparison.
  ASSERT_EQ(keys.size(), 19u);  // 15 functions and 4 strings
  EXPECT_EQ(declared, keys);
}

TEST(EditorDefinitions, AreValidLua) {
  for (const char* file : {"editor/strobe.lua", "editor/profiler.lua", ".luacheckrc"}) {
    lua_State* L = luaL_newstate();
    // luaL_loadfile only compiles the file, so a syntax error fails here without anything being
    // run; on failure the message is at the top of the stack.
    EXPECT_EQ(luaL_loadfile(L, SourcePath(file).c_str()), 0) << lua_tostring(L, -1);
    lua_close(L);
  }
}

// The globals the real host adds to a fresh state's are the declared ones.
TEST(EditorDefinitions, TheRunningHostHasTheDeclaredGlobals) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  std::string standard;
  lua_pushnil(L);
  // LUA_GLOBALSINDEX is the globals table in the Lua 5.1 API; each name is written into the text
  // of a Lua table literal listing the standard library's globals.
  while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
    lua_pop(L, 1);
    standard += "[\"" + std::string(lua_tostring(L, -1)) + "\"]=true,";
  }
  lua_close(L);

  HostRunOptions options;
  options.environment = {{"SDL_AUDIODRIVER", "dummy"}};
  // The script runs in the real host and prints each global that a fresh state with the standard
  // libraries lacks, as "global name type".
  const HostRunResult run = RunHost("local standard = {" + standard + R"(}
for name, value in pairs(_G) do
  if not standard[name] then print("global " .. name .. " " .. type(value)) end
end
)", options);
  std::set<std::string> hostGlobals;
  std::stringstream in(run.output);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("global ", 0) != 0) continue;
    // Every host global must be a function; the type is the last word of the line.
    EXPECT_EQ(line.substr(line.rfind(' ') + 1), "function") << line;
    // 7 is the length of "global ", so the name is what lies between it and the last space.
    hostGlobals.insert(line.substr(7, line.rfind(' ') - 7));
  }
  std::set<std::string> declared = Globals(ReadDefinitions(SourcePath("editor/strobe.lua")));
  // Scripts define the callbacks, so the host itself must not set them.
  for (const std::string& callback : kCallbacks) declared.erase(callback);
  EXPECT_EQ(hostGlobals, declared) << run.output;
}

// The luacheck standard: .luacheckrc is Lua that fills `stds.strobe`.
struct LuacheckStandard {
  // globals are names scripts may set, readGlobals names they may only read, and profilerFields
  // the members luacheck accepts on the profiler global.
  std::set<std::string> globals, readGlobals, profilerFields;
};

std::set<std::string> StringsIn(lua_State* L, int index) {
  std::set<std::string> strings;
  // The index is made absolute before the nil key is pushed, because the push would shift a
  // negative index: with 3 values on the stack, -1 becomes 3.
  index = lua_gettop(L) + 1 + index;
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    // Only string values are gathered, as in a list of names; keyed entries whose values are
    // tables, such as the profiler entry, are left out.
    if (lua_type(L, -1) == LUA_TSTRING) strings.insert(lua_tostring(L, -1));
    lua_pop(L, 1);
  }
  return strings;
}

LuacheckStandard ReadLuacheckStandard() {
  LuacheckStandard standard;
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  // stds must exist before the file runs, since the file fills stds.strobe.
  lua_newtable(L);
  lua_setglobal(L, "stds");
  if (luaL_dofile(L, SourcePath(".luacheckrc").c_str()) != 0) {
    ADD_FAILURE() << lua_tostring(L, -1);
    lua_close(L);
    return standard;
  }
  lua_getglobal(L, "stds");
  lua_getfield(L, -1, "strobe");
  lua_getfield(L, -1, "globals");
  standard.globals = StringsIn(L, -1);
  // Popping globals puts strobe back at -1 for the read_globals lookup.
  lua_pop(L, 1);
  lua_getfield(L, -1, "read_globals");
  standard.readGlobals = StringsIn(L, -1);
  // profiler is looked up inside read_globals, where it sits as a keyed entry beside the plain
  // names.
  lua_getfield(L, -1, "profiler");
  lua_getfield(L, -1, "fields");
  standard.profilerFields = StringsIn(L, -1);
  // Closing the state also drops the tables still on the stack.
  lua_close(L);
  return standard;
}

TEST(LuacheckStandard, KnowsTheRegisteredGlobalsTheCallbacksAndTheProfilerModule) {
  const LuacheckStandard standard = ReadLuacheckStandard();
  // Registered names must be read-only, so scripts get a warning for assigning them; the callbacks
  // must be the only settable globals.
  EXPECT_EQ(standard.readGlobals, RegisteredNames());
  EXPECT_EQ(standard.globals, kCallbacks);
  EXPECT_EQ(standard.profilerFields, ProfilerModuleKeys());
}

}  // namespace
