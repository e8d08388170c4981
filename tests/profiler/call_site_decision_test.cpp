// Which calls get a zone, decided from call-site records (a state made with the
// host's allocator) and by asking the runtime on every call (a plain
// luaL_newstate state), against what a plain hook's lua_getinfo "n" names, for
// a table of call sites. Real script states, the real hook and module.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "host/script_allocator.h"
#include "profiler/lua_call_record.h"
#include "profiler/script_profiler.h"
#include "profiler/wrap_profiler.h"
#include "report_rows.h"

namespace {

struct Case {
  const char* name;
  const char* chunkName;  // short: report rows cut names at 40 characters
  // Defines the global `body`, which is run profiled. The chunk is named
  // after the case: names persist with the function's chunk and lines.
  const char* chunk;
  // Zone names that must be in the tree, and prefixes of names that must
  // not; "(line):name" stands for a function of the chunk.
  std::vector<std::string> named;
  std::vector<std::string> unnamed;
};

const Case kCases[] = {
    {"LocalAndUpvalue", "=local",
     "local function f() end\n"
     "function body()\n"
     "  local g = function() end\n"
     "  g() f()\n"
     "end\n",
     {"(3):g", "(1):f"},
     {}},
    {"GlobalFieldAndMethod", "=global",
     "function g() end\n"
     "t = { f = function() end }\n"
     "obj = {} function obj:m() end\n"
     "function body() g() t.f() obj:m() t['f']() end\n",
     {"(1):g", "(2):f", "(3):m"},
     {}},
    {"ForIterators", "=for",
     "local function step(s, c) if c < 3 then return c + 1 end end\n"
     "function body() for k in pairs({1, 2}) do end for i in ipairs({1}) do end for i in step, nil, 0 do end end\n",
     {"C:(for generator)", "(1):(for generator)", "C:pairs", "C:ipairs"},
     {}},
    {"FunctionsRunByHostFunctions", "=byhost",
     "function inner() end\n"
     "function f() inner() end\n"
     "local function less(a, b) inner() return a < b end\n"
     "function body() pcall(f) table.sort({3, 1, 2}, less) end\n",
     {"C:pcall", "(1):inner", "C:sort"},
     {"(2):", "(3):"}},
    {"ResultOfACallAndTwoCallsOnOneLine", "=result",
     "function make()\n"
     "  return function() end\n"
     "end\n"
     "function g() end\n"
     "function body() make()() g() end\n",
     {"(1):make", "(4):g"},
     {"(2):"}},
    {"TailCall", "=tail",
     "function leaf() end\n"
     "function T() return leaf() end\n"
     "function body() T() T() end\n",
     {"(2):T", "(1):leaf"},
     {}},
    {"MetamethodsAndCoroutines", "=meta",
     "local mt = { __index = function(t, k) return k end, __add = function() return 1 end }\n"
     "function body() local o = setmetatable({}, mt) local x = o.y local z = o + 1\n"
     "  local co = coroutine.wrap(function() coroutine.yield() end) co() co()\n"
     "end\n",
     {"C:setmetatable", "C:wrap", "C:co", "C:yield"},
     {"(1):", "(3):"}},
    {"CallsFarIntoALongFunction", "=long",
     "function f() end\n"
     "local source = { 'return function() local s = 0' }\n"
     "for i = 1, 500 do source[#source + 1] = 's = s + 1' end\n"
     "source[#source + 1] = 'f() select(1, f)() end'\n"
     "body = assert(loadstring(table.concat(source, ' '), '=longfn'))()\n",
     {"(1):f", "=longfn(1):body"},
     {}},
};

// One name per call as the profiler would write it, from a plain hook.
std::map<std::string, int> plainNames;

void CountNamedCall(lua_State* L, lua_Debug* ar) {
  if (ar->event != LUA_HOOKCALL) return;
  lua_getinfo(L, "nS", ar);
  if (ar->name == nullptr) return;
  std::string name;
  if (ar->what[0] == 'C') {
    name = std::string("C:") + ar->name;
  } else if (ar->what[0] == 'L') {
    name = std::string(ar->source) + "(" + std::to_string(ar->linedefined) + "):" + ar->name;
  } else {
    name = "<unknown>";
  }
  ++plainNames[name];
}

int HookOn(lua_State* L) {
  lua_sethook(L, CountNamedCall, LUA_MASKCALL, 0);
  return 0;
}
int HookOff(lua_State* L) {
  lua_sethook(L, nullptr, 0, 0);
  return 0;
}

std::string ChunkName(const Case& c) { return c.chunkName; }

std::string ZoneName(const Case& c, const std::string& name) { return name[0] == '(' ? ChunkName(c) + name : name; }

void LoadCase(lua_State* L, const Case& c) {
  luaL_openlibs(L);
  AddProfilerModuleLoader(L);
  ASSERT_EQ(luaL_loadbuffer(L, c.chunk, std::strlen(c.chunk), ChunkName(c).c_str()), 0) << lua_tostring(L, -1);
  ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
}

std::map<std::string, int> NamedCallsOfPlainHook(const Case& c) {
  plainNames.clear();
  lua_State* L = luaL_newstate();
  LoadCase(L, c);
  lua_register(L, "hookOn", HookOn);
  lua_register(L, "hookOff", HookOff);
  EXPECT_EQ(luaL_dostring(L, "hookOn() body() hookOff()"), 0) << lua_tostring(L, -1);
  lua_close(L);
  plainNames.erase("C:hookOff");
  return plainNames;
}

struct ProfiledRun {
  std::vector<ReportRow> rows;
  uint64_t nameQueries = 0;
};

ProfiledRun RunProfiled(lua_State* L, const Case& c, int repeats = 1) {
  ProfiledRun run;
  LoadCase(L, c);
  const uint64_t queriesBefore = hookNameQueries;
  const std::string harness = "local profiler = require 'profiler'\n"
                              "profiler.damping(0) profiler.clear() profiler.start()\n"
                              "for i = 1, " + std::to_string(repeats) + " do body() end\n"
                              "profiler.stop() profiler.update()\n"
                              "return profiler.tree_string()\n";
  EXPECT_EQ(luaL_dostring(L, harness.c_str()), 0) << lua_tostring(L, -1);
  run.nameQueries = hookNameQueries - queriesBefore;
  run.rows = ParseTree(lua_tostring(L, -1));
  lua_close(L);
  return run;
}

// Calls per zone name, over all of the tree's rows, without the harness's.
std::map<std::string, int> CallsByName(const std::vector<ReportRow>& rows) {
  std::map<std::string, int> calls;
  for (const ReportRow& row : rows) {
    if (row.depth == 0 || row.name == "C:start" || row.name == "C:stop") continue;
    calls[row.name] += static_cast<int>(row.calls);
  }
  return calls;
}

TEST(CallSiteDecision, CallRecordsOfThisRuntimeHaveTheExpectedLayout) { EXPECT_TRUE(callRecordLayoutMatches()); }

class CallSiteDecisions : public ::testing::TestWithParam<Case> {};

TEST_P(CallSiteDecisions, SameZonesAsTheRuntimesNameForEveryCall) {
  const Case& c = GetParam();
  const std::map<std::string, int> expected = NamedCallsOfPlainHook(c);
  const ProfiledRun bySite = RunProfiled(NewScriptState(), c);
  const ProfiledRun byQuery = RunProfiled(luaL_newstate(), c);
  ASSERT_FALSE(bySite.rows.empty());

  const std::map<std::string, int> bySiteCalls = CallsByName(bySite.rows);
  EXPECT_EQ(bySiteCalls, expected) << Dump(bySite.rows);
  EXPECT_EQ(CallsByName(byQuery.rows), expected) << Dump(byQuery.rows);
  // The same tree, row by row.
  ASSERT_EQ(bySite.rows.size(), byQuery.rows.size()) << Dump(bySite.rows) << "\n" << Dump(byQuery.rows);
  for (size_t i = 0; i < bySite.rows.size(); ++i) {
    EXPECT_EQ(bySite.rows[i], byQuery.rows[i]) << i;
    EXPECT_EQ(bySite.rows[i].calls, byQuery.rows[i].calls) << bySite.rows[i].name;
  }
  for (const std::string& name : c.named)
    EXPECT_EQ(bySiteCalls.count(ZoneName(c, name)), 1u) << ZoneName(c, name) << "\n" << Dump(bySite.rows);
  for (const std::string& prefix : c.unnamed)
    for (const auto& [name, calls] : bySiteCalls) EXPECT_NE(name.rfind(ZoneName(c, prefix), 0), 0u) << name;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Sites, CallSiteDecisions, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The runtime is asked once per call site on a state made with the host's
// allocator, and on every call otherwise.
TEST(CallSiteDecision, NameQueriesPerSiteOrPerCall) {
  const Case loop = {"Loop", "=loop",
                     "local function f() end\n"
                     "function body() for i = 1, 100 do f() end end\n",
                     {},
                     {}};
  const ProfiledRun bySite = RunProfiled(NewScriptState(), loop, 3);
  const ProfiledRun byQuery = RunProfiled(luaL_newstate(), loop, 3);
  const std::map<std::string, int> calls = CallsByName(bySite.rows);
  ASSERT_EQ(calls.count("=loop(1):f"), 1u) << Dump(bySite.rows);
  EXPECT_EQ(calls.at("=loop(1):f"), 300);
  EXPECT_LE(bySite.nameQueries, 10u);
  EXPECT_GE(byQuery.nameQueries, 303u);
}

}  // namespace
