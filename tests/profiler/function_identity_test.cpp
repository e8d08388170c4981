// Function identity through the real host: closures of one function share a
// zone, a collected function never lends its zone to a new one, and code
// loaded again and again keeps its rows and names when the collector frees
// its prototypes and the next ones take their memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_runner.h"
#include "report_rows.h"

namespace {

// Prints the call tree at frames 50, 100 and 300 and ends (frame 50's report
// makes the nodes of the printing calls exist in the later ones). With damping
// 0 and no other update, each report's calls are those since the one before.
std::string FramesScript(const std::string& definitions, const std::string& eachFrame) {
  return "local profiler = require 'profiler'\n"
         "OpenWindow(64, 64)\n" +
         definitions +
         "local frames = 0\n"
         "function initialize() profiler.damping(0) profiler.start() end\n"
         "function update()\n"
         "  frames = frames + 1\n" +
         eachFrame +
         "  if frames == 50 or frames == 100 or frames == 300 then\n"
         "    profiler.update()\n"
         "    io.write(profiler.tree_string(), '\\n')\n"
         "    if frames == 300 then os.exit(0) end\n"
         "  end\n"
         "end\n";
}

std::vector<std::vector<ReportRow>> RunFrames(const std::string& script) {
  const HostRunResult run = RunHost(script);
  EXPECT_EQ(run.exitStatus, 0) << run.output << run.errors;
  EXPECT_EQ(run.output.find("Error"), std::string::npos) << run.output;
  return ParseTrees(run.output);
}

// Frames counted in the call tree printed first and second.
const double kFramesInReport[] = {50.0, 50.0, 200.0};

// Closures of the functions on lines 4 and 7 are made in turn, each called
// once and collected before the next is made, so a new closure can take the
// memory of the one before.
TEST(FunctionIdentity, CollectedClosuresLendNothingToTheNext) {
  const std::vector<std::vector<ReportRow>> trees = RunFrames(FramesScript(
      "local function four()\n"     // 3
      "  return function() end\n"   // 4
      "end\n"                       // 5
      "local function seven()\n"    // 6
      "  return function() end\n"   // 7
      "end\n",                      // 8
      "  for i = 1, 6 do\n"
      "    local f = i % 2 == 1 and four() or seven()\n"
      "    f()\n"
      "    f = nil\n"
      "    collectgarbage()\n"
      "  end\n"));
  ASSERT_EQ(trees.size(), 3u);
  for (size_t report = 0; report < trees.size(); ++report) {
    const std::vector<ReportRow>& rows = trees[report];
    const double frames = kFramesInReport[report];
    for (const char* name : {"@res/main.lua(4):f", "@res/main.lua(7):f"}) {
      const ReportRow* row = FindChild(rows, "LuaUpdate", name);
      ASSERT_NE(row, nullptr) << name << "\n" << Dump(rows);
      EXPECT_EQ(row->calls, 3.0 * frames) << name << "\n" << Dump(rows);
    }
  }
}

TEST(FunctionIdentity, ClosureMadeEveryFrameKeepsTheSameRows) {
  const std::vector<std::vector<ReportRow>> trees = RunFrames(FramesScript(
      "local function make(n)\n"
      "  return function() return n end\n"  // 4
      "end\n",
      "  local fresh = make(frames)\n"
      "  fresh()\n"
      "  if frames % 10 == 0 then collectgarbage() end\n"));
  ASSERT_EQ(trees.size(), 3u);
  EXPECT_TRUE(trees[1] == trees[2]) << "frame 100:\n" << Dump(trees[1]) << "frame 300:\n" << Dump(trees[2]);
  const ReportRow* fresh = FindChild(trees[2], "LuaUpdate", "@res/main.lua(4):fresh");
  ASSERT_NE(fresh, nullptr) << Dump(trees[2]);
  EXPECT_EQ(fresh->calls, kFramesInReport[2]);
}

// Two chunks loaded again every time and collected in between, so their
// prototypes are freed and the next ones are made at the same addresses. In
// "=named" the third instruction of the function calls a global by name; in
// "=unnamed" the instruction at the same place calls the result of a call,
// which the runtime cannot name. Whatever was learnt about the call at that
// place in one prototype must not carry over to the other.
TEST(FunctionIdentity, PrototypesLoadedAgainKeepTheirRowsAndNames) {
  const std::vector<std::vector<ReportRow>> trees = RunFrames(FramesScript(
      "function target() end\n"                                         // 3
      "function make() return target end\n"                             // 4
      "local named = 'return function() local x = 1 target() end'\n"
      "local unnamed = '\\n\\nreturn function() make()() end'\n",
      "  for i = 1, 6 do\n"
      "    local code, chunkName = named, '=named'\n"
      "    if i % 2 == 0 then code, chunkName = unnamed, '=unnamed' end\n"
      "    local chunk = loadstring(code, chunkName)\n"
      "    local run = chunk()\n"
      "    run()\n"
      "    chunk, run = nil, nil\n"
      "    collectgarbage()\n"
      "  end\n"));
  ASSERT_EQ(trees.size(), 3u);
  for (size_t report = 0; report < trees.size(); ++report) {
    const std::vector<ReportRow>& rows = trees[report];
    const double each = 3.0 * kFramesInReport[report];
    const ReportRow* run1 = FindChild(rows, "LuaUpdate", "=named(1):run");
    const ReportRow* run3 = FindChild(rows, "LuaUpdate", "=unnamed(3):run");
    ASSERT_NE(run1, nullptr) << Dump(rows);
    ASSERT_NE(run3, nullptr) << Dump(rows);
    EXPECT_EQ(run1->calls, each);
    EXPECT_EQ(run3->calls, each);
    const ReportRow* target = FindChild(rows, "=named(1):run", "@res/main.lua(3):target");
    ASSERT_NE(target, nullptr) << Dump(rows);
    EXPECT_EQ(target->calls, each);
    EXPECT_EQ(FindChild(rows, "=unnamed(3):run", "@res/main.lua(3):target"), nullptr) << Dump(rows);
    const ReportRow* make = FindChild(rows, "=unnamed(3):run", "@res/main.lua(4):make");
    ASSERT_NE(make, nullptr) << Dump(rows);
    EXPECT_EQ(make->calls, each);
    // The chunks themselves are called by name but are main chunks.
    const ReportRow* chunk = FindChild(rows, "LuaUpdate", "<unknown>");
    ASSERT_NE(chunk, nullptr) << Dump(rows);
  }
}

}  // namespace
