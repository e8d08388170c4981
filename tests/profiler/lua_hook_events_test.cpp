// The events of the Lua 5.1 runtime that the script hook's bookkeeping rests
// on, recorded by a plain hook in a plain script state: where a tail call's
// events come, what a lost tail call looks like, and which threads have the
// hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

// One event as "call 2 leaf", "return 1 -" or "tailreturn 0"; returns also
// note the call index lua_getstack gives for level 1 (0: a lost tail call).
std::vector<std::string> events;

void RecordEvent(lua_State* L, lua_Debug* ar) {
  const int level = ar->i_ci;
  const int event = ar->event;
  if (event == LUA_HOOKTAILRET) {
    events.push_back("tailreturn " + std::to_string(level));
    return;
  }
  lua_getinfo(L, "n", ar);
  std::string text = event == LUA_HOOKCALL ? "call" : event == LUA_HOOKRET ? "return" : "tailreturn";
  text += " " + std::to_string(level) + " " + (ar->name != nullptr ? ar->name : "-");
  if (event == LUA_HOOKRET) {
    lua_Debug caller;
    text += lua_getstack(L, 1, &caller) != 0 ? " caller " + std::to_string(caller.i_ci) : " no caller";
  }
  events.push_back(text);
}

class LuaHookEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    L_ = luaL_newstate();
    luaL_openlibs(L_);
    events.clear();
  }
  void TearDown() override { lua_close(L_); }

  // Runs the chunk with the hook set on the main thread, after `setUp`.
  void Run(const char* setUp, const char* chunk) {
    ASSERT_EQ(luaL_dostring(L_, setUp), 0) << lua_tostring(L_, -1);
    lua_sethook(L_, RecordEvent, LUA_MASKCALL | LUA_MASKRET, 0);
    const int failed = luaL_dostring(L_, chunk);
    lua_sethook(L_, nullptr, 0, 0);
    ASSERT_EQ(failed, 0) << lua_tostring(L_, -1);
  }

  lua_State* L_ = nullptr;
};

TEST_F(LuaHookEvents, TailCallIsReportedOneLevelDeeperAndReturnsWithoutAName) {
  Run("function leaf() return 1 end function T() return leaf() end", "T()");
  const std::vector<std::string> expected = {
      "call 1 -",                  // the chunk
      "call 2 T",
      "call 3 leaf",               // replaces T's frame at level 2
      "return 2 - caller 0",       // leaf returns at T's level, with a lost tail call below it
      "tailreturn 0",              // one per lost call, with no call index
      "return 1 - no caller",      // the chunk
  };
  EXPECT_EQ(events, expected);
}

TEST_F(LuaHookEvents, AnErrorUnwindsFramesWithoutReturnEvents) {
  Run("function inner() error('x') end function outer() inner() end", "pcall(outer)");
  const std::vector<std::string> expected = {
      "call 1 -", "call 2 pcall", "call 3 -", "call 4 inner", "call 5 error",
      "return 2 pcall caller 1",  // pcall returns; outer, inner and error never do
      "return 1 - no caller",
  };
  EXPECT_EQ(events, expected);
}

TEST_F(LuaHookEvents, CoroutinesMadeAfterTheHookInheritIt) {
  Run("before = coroutine.create(function() coroutine.yield() end)",
      "local after = coroutine.create(function() coroutine.yield() end)\n"
      "coroutine.resume(before) coroutine.resume(after) coroutine.resume(after)");
  // Only the second coroutine reports events, at levels of its own: its
  // function at 1, yield at 2; yield's return comes when it is resumed.
  const std::vector<std::string> expected = {
      "call 1 -",
      "call 2 create", "return 2 create caller 1",
      "call 2 resume", "return 2 resume caller 1",
      "call 2 resume", "call 1 -", "call 2 yield", "return 2 resume caller 1",
      "call 2 resume", "return 2 yield caller 1", "return 1 - no caller", "return 2 resume caller 1",
      "return 1 - no caller",
  };
  EXPECT_EQ(events, expected);
}

}  // namespace
