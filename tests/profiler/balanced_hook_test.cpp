// The script hook keeps the call tree balanced through the real host, however
// a profiled call ends: a tail call, an error caught by pcall or by the host, a
// coroutine switch, stop. Each scenario runs a few hundred frames; the tree
// must not grow or sink between frame 100 and frame 300.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_runner.h"
#include "report_rows.h"

namespace {

struct Scenario {
  const char* name;
  // Lines 3 to 12 of the script (exactly ten lines): what `trouble()` does,
  // defined as globals so that zone names carry their line numbers.
  const char* definitions;
  // Parent and child rows that must be in the frame-300 tree, besides the
  // common ones; "" ends the list.
  const char* expectedRows[6][2];
};

// `trouble()` runs first in every frame's update, then `after()`; a trouble
// that raises runs only in odd frames, so that `after()` runs after it in the
// next frame. The reports of frames 50, 100 and 300 are printed; frame 50's
// only makes sure the nodes of the printing calls exist in the later ones.
std::string ScenarioScript(const Scenario& scenario) {
  return std::string(
             "local profiler = require 'profiler'\n"  // 1
             "OpenWindow(64, 64)\n") +                // 2
         scenario.definitions +                       // 3-12
         "function after() DrawBox(1, 1, 2, 2, 0, 0) end\n"  // 13
         "local frames = 0\n"
         "function initialize() profiler.start() end\n"
         "function update()\n"
         "  frames = frames + 1\n"
         "  if frames % 2 == 1 or not failsInOddFramesOnly then trouble() end\n"
         "  after()\n"
         "  if frames == 50 or frames == 100 or frames == 300 then\n"
         "    profiler.start()\n"
         "    profiler.update()\n"
         "    io.write(profiler.tree_string(), '\\n')\n"
         "    if frames == 300 then os.exit(0) end\n"
         "  end\n"
         "end\n";
}

const char* const kAfter = "@res/main.lua(13):after";

const Scenario kScenarios[] = {
    {"TailCall",
     "function T() return leaf() end\n"                                          // 3
     "function leaf() work() makeUnnamed()() lastInLeaf() return 1 end\n"        // 4
     "function work() return 2 end\n"                                             // 5
     "function makeUnnamed() return function() work() end end\n"                  // 6
     "function lastInLeaf() return 3 end\n"                                       // 7
     "function trouble() T() end\n"                                               // 8
     "\n\n\n\n",
     {{"@res/main.lua(8):trouble", "@res/main.lua(3):T"},
      {"@res/main.lua(3):T", "@res/main.lua(4):leaf"},
      {"@res/main.lua(4):leaf", "@res/main.lua(5):work"},
      // The unnamed function's return must not leave leaf's zone.
      {"@res/main.lua(4):leaf", "@res/main.lua(7):lastInLeaf"},
      {"", ""}}},
    {"PcallOfAFunctionThatErrors",
     "function failing() inner() end\n"                                           // 3
     "function inner() local t = nil; return t.field end\n"                       // 4
     "function trouble() pcall(failing) pcall(error, 'x') end\n"                  // 5
     "\n\n\n\n\n\n\n",
     {{"@res/main.lua(5):trouble", "C:pcall"},
      {"C:pcall", "@res/main.lua(4):inner"},
      {"", ""}}},
    {"UncaughtErrorInUpdate",
     "failsInOddFramesOnly = true\n"                                                 // 3
     "function failing() inner() end\n"                                           // 4
     "function inner() error('boom') end\n"                                       // 5
     "function trouble() failing() end\n"                                         // 6
     "\n\n\n\n\n\n",
     {{"@res/main.lua(6):trouble", "@res/main.lua(4):failing"},
      {"@res/main.lua(4):failing", "@res/main.lua(5):inner"},
      {"@res/main.lua(5):inner", "C:error"},
      {"", ""}}},
    {"CoroutineThatYieldsEveryFrame",
     "function work() return 1 end\n"                                             // 3
     "function body() while true do work() coroutine.yield() work() end end\n"    // 4
     "local co\n"                                                                 // 5
     "function trouble()\n"                                                       // 6
     "  co = co or coroutine.create(body)\n"                                      // 7
     "  coroutine.resume(co)\n"                                                   // 8
     "end\n"                                                                      // 9
     "\n\n\n",
     // The coroutine's zones sit under the resume that ran them.
     {{"@res/main.lua(6):trouble", "C:resume"},
      {"C:resume", "@res/main.lua(3):work"},
      {"C:resume", "C:yield"},
      {"", ""}}},
    {"StopAndStartInAlternateFrames",
     "local on = true\n"                                                          // 3
     "function toggle()\n"                                                        // 4
     "  if on then profiler.stop() else profiler.start() end\n"                   // 5
     "  on = not on\n"                                                            // 6
     "end\n"                                                                      // 7
     "function trouble() toggle() end\n"                                          // 8
     "\n\n\n\n",
     {{"@res/main.lua(8):trouble", "@res/main.lua(4):toggle"},
      {"@res/main.lua(4):toggle", "C:stop"},
      {"", ""}}},
    {"StopFromAThreadWithoutTheHook",
     // Made before start, so the hook was never set on it.
     "local stopper = coroutine.create(function() while true do\n"                // 3
     "  profiler.stop() coroutine.yield() end end)\n"                             // 4
     "local count = 0\n"                                                          // 5
     "function trouble()\n"                                                       // 6
     "  count = count + 1\n"                                                      // 7
     "  if count % 2 == 0 then coroutine.resume(stopper) else profiler.start() end\n"  // 8
     "end\n"                                                                      // 9
     "\n\n\n",
     {{"@res/main.lua(6):trouble", "C:resume"},
      {"", ""}}},
    {"ClearInOddFrames",
     // Drops the tree while the zones of trouble and clear are entered.
     "local count = 0\n"                                                          // 3
     "function trouble()\n"                                                       // 4
     "  count = count + 1\n"                                                      // 5
     "  if count % 2 == 1 then profiler.clear() end\n"                            // 6
     "end\n"                                                                      // 7
     "\n\n\n\n\n",
     {{"LuaUpdate", "@res/main.lua(4):trouble"},
      {"", ""}}},
};

class BalancedHook : public ::testing::TestWithParam<Scenario> {};

TEST_P(BalancedHook, TreeKeepsItsShapeFrameAfterFrame) {
  const Scenario& scenario = GetParam();
  const HostRunResult run = RunHost(ScenarioScript(scenario));
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  const std::vector<std::vector<ReportRow>> trees = ParseTrees(run.output);
  ASSERT_EQ(trees.size(), 3u) << run.output.substr(0, 4000);
  const std::vector<ReportRow>& at100 = trees[1];
  const std::vector<ReportRow>& at300 = trees[2];

  EXPECT_EQ(at100.size(), at300.size()) << "rows at frame 100 and at frame 300";
  EXPECT_TRUE(at100 == at300) << "frame 100:\n" << Dump(at100, 40) << "frame 300:\n" << Dump(at300, 40);
  for (const char* name : {"LuaUpdate", "SwapBuffers"}) {
    const ReportRow* row = FindChild(at300, "<unprofiled>", name);
    ASSERT_NE(row, nullptr) << name << " at depth 1\n" << Dump(at300, 40);
  }
  const ReportRow* after = FindChild(at300, "LuaUpdate", kAfter);
  ASSERT_NE(after, nullptr) << Dump(at300, 40);
  EXPECT_EQ(after->depth, 2);
  EXPECT_NE(FindChild(at300, kAfter, "C:DrawBox"), nullptr) << Dump(at300, 40);
  for (const auto& [parent, child] : scenario.expectedRows) {
    if (*parent == '\0') break;
    EXPECT_NE(FindChild(at300, parent, child), nullptr) << parent << " > " << child << "\n" << Dump(at300, 40);
  }
}

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

INSTANTIATE_TEST_SUITE_P(Scenarios, BalancedHook, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
