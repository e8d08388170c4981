// The script state's two allocators: switching memory counting on and off on
// a live state, what is counted, and states that do not use the host's
// allocator.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "host/script_allocator.h"
#include "profiler/allocation_counter.h"

namespace {

// Builds and drops a string of `bytes` distinct from any made before.
void MakeString(lua_State* L, int bytes) {
  static int made = 0;
  const std::string chunk = "local s = string.rep('y', " + std::to_string(bytes) + ") .. " +
                            std::to_string(++made) + "; s = nil";
  ASSERT_EQ(luaL_dostring(L, chunk.c_str()), 0) << lua_tostring(L, -1);
}

TEST(ScriptAllocator, CountsOnlyWhileSwitchedOnAndKeepsTheStateSound) {
  lua_State* L = NewScriptState();
  ASSERT_NE(L, nullptr);
  luaL_openlibs(L);
  EXPECT_TRUE(UsesScriptAllocator(L));
  EXPECT_FALSE(CountsMemory(L));

  uint64_t before = scriptAllocations.total();
  MakeString(L, 200000);
  EXPECT_EQ(scriptAllocations.total(), before) << "counted while off";

  ASSERT_TRUE(SetMemoryCounting(L, true));
  EXPECT_TRUE(CountsMemory(L));
  EXPECT_TRUE(UsesScriptAllocator(L));
  before = scriptAllocations.total();
  MakeString(L, 200000);
  EXPECT_GE(scriptAllocations.total() - before, 200000u);

  // Blocks made while counting are freed after switching back, and the
  // other way round, by the collector and by lua_close.
  ASSERT_TRUE(SetMemoryCounting(L, false));
  EXPECT_FALSE(CountsMemory(L));
  before = scriptAllocations.total();
  MakeString(L, 200000);
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(scriptAllocations.total(), before);
  ASSERT_TRUE(SetMemoryCounting(L, true));
  lua_close(L);
}

TEST(ScriptAllocator, AStateMadeElsewhereKeepsItsAllocator) {
  lua_State* L = luaL_newstate();
  void* userData = nullptr;
  const lua_Alloc own = lua_getallocf(L, &userData);
  EXPECT_FALSE(UsesScriptAllocator(L));
  EXPECT_FALSE(SetMemoryCounting(L, true));
  EXPECT_FALSE(CountsMemory(L));
  EXPECT_EQ(lua_getallocf(L, nullptr), own);
  lua_close(L);
}

TEST(ScriptAllocator, EnvironmentVariableAsksForCounting) {
  struct Case {
    const char* value;  // null: unset
    bool requested;
  };
  const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}};
  for (const Case& test : cases) {
    if (test.value == nullptr) {
      unsetenv("STROBE_PROFILE_MEMORY");
    } else {
      setenv("STROBE_PROFILE_MEMORY", test.value, 1);
    }
    EXPECT_EQ(MemoryCountingRequested(), test.requested) << (test.value ? test.value : "unset");
  }
  unsetenv("STROBE_PROFILE_MEMORY");
}

}  // namespace
