// The bookkeeping of the hook the profiler shares with the script: which
// client gets which event, the mask the runtime is given, and debug.sethook's
// mask text both ways.
#include <gtest/gtest.h>

#include <string>

#include "profiler/shared_hook.h"

namespace {

constexpr int C = kHookCallBit, R = kHookReturnBit, L = kHookLineBit, N = kHookCountBit;

struct RouteCase {
  int event;
  int scriptMask;
  int runtimeMask;
  bool profiling;
  bool toProfiler;
  bool toScript;
};

const RouteCase kRoutes[] = {
    // A thread with the profiler and no script hook.
    {kHookCallEvent, 0, C | R, true, true, false},
    {kHookReturnEvent, 0, C | R, true, true, false},
    {kHookTailReturnEvent, 0, C | R, true, true, false},
    // Both clients want calls.
    {kHookCallEvent, C, C | R, true, true, true},
    {kHookTailReturnEvent, R, C | R, true, true, true},
    // Events only the script asked for.
    {kHookLineEvent, L, C | R | L, true, false, true},
    {kHookCountEvent, N, C | R | N, true, false, true},
    {kHookCountEvent, N | L, C | R | L | N, true, false, true},
    // A thread the profiler is not on: calls alone would unbalance the zones.
    {kHookCallEvent, C, C, true, false, true},
    {kHookReturnEvent, R, R, true, false, true},
    // The profiler stopped: its leftover events go nowhere.
    {kHookCallEvent, 0, C | R, false, false, false},
    {kHookReturnEvent, L, C | R | L, false, false, false},
    {kHookCallEvent, C | L, C | R | L, false, false, true},
};

TEST(SharedHook, EachEventGoesToTheClientsThatAskedForIt) {
  for (const RouteCase& c : kRoutes) {
    SCOPED_TRACE(std::string("event ") + nameOfHookEvent(c.event) + " script " + std::to_string(c.scriptMask) +
                 " runtime " + std::to_string(c.runtimeMask) + (c.profiling ? " profiling" : ""));
    EXPECT_EQ(eventGoesToProfiler(c.event, c.runtimeMask, c.profiling), c.toProfiler);
    EXPECT_EQ(eventGoesToScript(c.event, c.scriptMask), c.toScript);
  }
}

TEST(SharedHook, RuntimeMaskIsTheUnionAndLeftoversAreStale) {
  EXPECT_EQ(sharedHookMask(0, false), 0);
  EXPECT_EQ(sharedHookMask(L | N, false), L | N);
  EXPECT_EQ(sharedHookMask(L | N, true), C | R | L | N);
  EXPECT_EQ(sharedHookMask(C, true), C | R);

  EXPECT_TRUE(runtimeMaskIsStale(L, C | R | L, false));
  EXPECT_TRUE(runtimeMaskIsStale(0, C | R, false));
  EXPECT_FALSE(runtimeMaskIsStale(L, L, false));
  EXPECT_FALSE(runtimeMaskIsStale(L, C | R | L, true));
}

TEST(SharedHook, MaskTextBothWays) {
  const struct {
    const char* text;
    int count;
    int mask;
    const char* shown;  // what gethook shows for the mask
  } cases[] = {
      {"", 0, 0, ""},          {"c", 0, C, "c"},           {"rc", 0, C | R, "cr"},
      {"lrc", 0, C | R | L, "crl"}, {"", 1, N, ""},       {"l", 4000, L | N, "l"},
      {"xyz", -1, 0, ""},      {"call", 0, C | L, "cl"},  // any 'c', 'r', 'l' counts
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scriptMaskFromText(c.text, c.count), c.mask) << c.text << " " << c.count;
    EXPECT_EQ(textOfScriptMask(c.mask), c.shown) << c.mask;
  }
}

TEST(SharedHook, EventNamesAreTheDebugLibrarys) {
  EXPECT_STREQ(nameOfHookEvent(kHookCallEvent), "call");
  EXPECT_STREQ(nameOfHookEvent(kHookReturnEvent), "return");
  EXPECT_STREQ(nameOfHookEvent(kHookLineEvent), "line");
  EXPECT_STREQ(nameOfHookEvent(kHookCountEvent), "count");
  EXPECT_STREQ(nameOfHookEvent(kHookTailReturnEvent), "tail return");
  EXPECT_EQ(nameOfHookEvent(5), nullptr);
  EXPECT_EQ(nameOfHookEvent(-1), nullptr);
}

}  // namespace
