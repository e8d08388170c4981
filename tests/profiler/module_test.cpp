// The script module "profiler" in a plain script state: its table, damping and
// the argument errors of output and damping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "profiler/profile_manager.h"
#include "profiler/wrap_profiler.h"

namespace {

// Each test gets a fresh script state with the standard libraries and the profiler's loader, so
// `require` can find the module. The damping lives in the shared `profileManager` and outlives the
// state, so the fixture saves it and puts it back.
class ProfilerModule : public ::testing::Test {
 protected:
  void SetUp() override {
    L_ = luaL_newstate();
    luaL_openlibs(L_);
    AddProfilerModuleLoader(L_);
    // The snapshot is taken before the test body runs. A damping set by one test therefore cannot
    // leak into a later test that reads the default.
    savedDamping_ = profileManager.damping;
  }
  void TearDown() override {
    // The state is closed first. Restoring the damping does not depend on it.
    lua_close(L_);
    profileManager.damping = savedDamping_;
  }

  // Runs a chunk and returns its first result as text: "" for none, the type
  // name for a value that has no text, "error: ..." when the chunk fails.
  std::string Eval(const std::string& chunk) {
    // Results are found relative to this height. `lua_settop` below cuts back to it, so each call
    // leaves the stack as it found it.
    const int top = lua_gettop(L_);
    std::string result;
    // `luaL_dostring` asks for all results. On failure it leaves only the error value on top.
    if (luaL_dostring(L_, chunk.c_str()) != 0) {
      result = std::string("error: ") + lua_tostring(L_, -1);
    } else if (lua_gettop(L_) > top) {
      // `lua_tostring` gives text for strings and numbers and null for other values, which are
      // then shown by type name. For example, `return true` yields "boolean", while a chunk that
      // returns nothing leaves the stack at `top` and yields "".
      const char* text = lua_tostring(L_, top + 1);
      result = text != nullptr ? text : luaL_typename(L_, top + 1);
    }
    lua_settop(L_, top);
    return result;
  }

  lua_State* L_ = nullptr;
  float savedDamping_ = 0.0f;
};

TEST_F(ProfilerModule, RegistersItsFunctionsInOrder) {
  const std::vector<std::string> expected = {"update",      "clear",       "output",        "damping",
                                             "start",       "stop",        "is_running",    "tree_string",
                                             "flat_string", "capture",     "output_folded", "memory",
                                             "memory_tree_string", "memory_flat_string", "memory_output"};
  std::vector<std::string> names;
  // The table ends with a row whose name is null, so this counts the registered functions without
  // a size.
  for (const luaL_Reg* row = kProfilerModuleFunctions; row->name != nullptr; ++row) names.push_back(row->name);
  EXPECT_EQ(names, expected);

  const std::vector<lua_CFunction> functions = {ProfilerLua_update,     ProfilerLua_clear, ProfilerLua_output,
                                                ProfilerLua_damping,    ProfilerLua_start, ProfilerLua_stop,
                                                ProfilerLua_is_running, ProfilerLua_tree_string,
                                                ProfilerLua_flat_string, ProfilerLua_capture,
                                                ProfilerLua_output_folded, ProfilerLua_memory,
                                                ProfilerLua_memory_tree_string, ProfilerLua_memory_flat_string,
                                                ProfilerLua_memory_output};
  // The names and the function pointers are checked against each other by position, so a reordered
  // table fails here even if every name is present.
  for (size_t i = 0; i < functions.size(); ++i) EXPECT_EQ(kProfilerModuleFunctions[i].func, functions[i]) << names[i];
}

TEST_F(ProfilerModule, RequireGivesTheTableWithItsFieldsAndTheGlobal) {
  // `tostring(nil)` is the text "nil". This shows the loader alone sets no global.
  EXPECT_EQ(Eval("return tostring(profiler)"), "nil") << "nothing is opened before the script asks";
  // The order of `pairs` is unspecified, so the keys are sorted before they are joined and
  // compared.
  EXPECT_EQ(Eval("local p = require 'profiler'\n"
                 "assert(p == profiler and p == package.loaded.profiler)\n"
                 "local keys = {}\n"
                 "for k, v in pairs(p) do keys[#keys + 1] = k .. '=' .. type(v) end\n"
                 "table.sort(keys)\n"
                 "return table.concat(keys, ' ')"),
            "_COPYRIGHT=string _DESCRIPTION=string _NAME=string _VERSION=string capture=function clear=function "
            "damping=function flat_string=function is_running=function memory=function "
            "memory_flat_string=function memory_output=function memory_tree_string=function output=function "
            "output_folded=function start=function stop=function tree_string=function update=function");
  EXPECT_EQ(Eval("return profiler._DESCRIPTION"),
            "A hierarchical zone profiler that shows where the time of a program goes.");
  EXPECT_EQ(Eval("return profiler._NAME .. ' ' .. profiler._VERSION"), "Zone Profiler 1.0");
  EXPECT_NE(Eval("return profiler._COPYRIGHT").find("Copyright"), std::string::npos);
}

TEST_F(ProfilerModule, DampingReadsBackInSinglePrecision) {
  ASSERT_EQ(Eval("require 'profiler'"), "");
  // The damping is held as a float. The default 0.9f widens to the double 0.89999997615814209,
  // which differs from the script's 0.9.
  EXPECT_EQ(Eval("return tostring(profiler.damping() == 0.9)"), "false");
  EXPECT_EQ(Eval("return string.format('%.17g', profiler.damping())"), "0.89999997615814209");
  // A setter that returns nothing leaves the stack at `top`, so `Eval` gives "".
  EXPECT_EQ(Eval("return profiler.damping(0.3)"), "") << "setting returns nothing";
  EXPECT_EQ(Eval("return string.format('%.17g', profiler.damping())"), "0.30000001192092896");
  EXPECT_FLOAT_EQ(profileManager.damping, 0.3f);
  // `'0.5'` converts as a number here, as the standard number check allows.
  EXPECT_EQ(Eval("return profiler.damping('0.5')"), "") << "a numeric string is a number";
  EXPECT_FLOAT_EQ(profileManager.damping, 0.5f);
  // Any count but one reads the damping and sets nothing.
  EXPECT_EQ(Eval("return profiler.damping(0.1, 0.2)"), "0.5");
}

TEST_F(ProfilerModule, WrongArgumentTypesRaiseTheUsualArgumentError) {
  ASSERT_EQ(Eval("require 'profiler'"), "");
  struct Case {
    const char* call;
    const char* message;
  };
  const Case cases[] = {
      {"profiler.output({})", "bad argument #1 to 'output' (string expected, got table)"},
      {"profiler.output(nil)", "bad argument #1 to 'output' (string expected, got nil)"},
      {"profiler.output(true)", "bad argument #1 to 'output' (string expected, got boolean)"},
      {"profiler.damping('fast')", "bad argument #1 to 'damping' (number expected, got string)"},
      {"profiler.damping(nil)", "bad argument #1 to 'damping' (number expected, got nil)"},
      {"profiler.damping({})", "bad argument #1 to 'damping' (number expected, got table)"},
  };
  for (const Case& c : cases) {
    // `pcall` turns the raised error into the value `e`. Its text starts with the chunk position,
    // and the check below drops everything up to the first ": ".
    const std::string raised = Eval(std::string("local ok, e = pcall(function() ") + c.call + " end) return e");
    // The message follows the caller's position, as for any host function.
    EXPECT_EQ(raised.substr(raised.find(": ") + 2), c.message) << c.call;
  }
}

}  // namespace

namespace {

// A state the host did not make gets the shared hook's debug functions when
// the module is opened, so a script hook survives start and stop there too.
TEST_F(ProfilerModule, OpeningTheModuleSharesTheScriptHookInThatState) {
  // The line hook is set before `start`, and `gethook` must still report it while the profiler
  // runs. The counter must also keep rising during profiling, and the hook must still be there
  // after `stop`. The final `debug.sethook()` clears it before the state closes.
  EXPECT_EQ(Eval("local plainSethook = debug.sethook\n"
                 "local p = require 'profiler'\n"
                 "assert(debug.sethook ~= plainSethook, 'debug.sethook replaced')\n"
                 "local n = 0\n"
                 "function counter() n = n + 1 end\n"
                 "debug.sethook(counter, 'l')\n"
                 "p.start()\n"
                 "local f, mask, count = debug.gethook()\n"
                 "assert(f == counter and mask == 'l' and count == 0, tostring(f) .. mask)\n"
                 "local before = n\n"
                 "local x = 1\n"
                 "assert(n > before, 'line events while profiling')\n"
                 "p.stop()\n"
                 "assert(debug.gethook() == counter)\n"
                 "debug.sethook()\n"
                 "return 'ok'"),
            "ok");
}

}  // namespace
