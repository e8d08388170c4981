// Memory counting through the real host: bytes a script allocates inside its
// profiled functions, self and with their children, switched by the
// environment or by profiler.memory, and nothing counted while it is off.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "host_runner.h"
#include "report_rows.h"

namespace {

constexpr double kMegabyte = 1048576.0;

// Five rounds of calls, one profiler update after each with a damping of 0,
// so each report shows one round. `switchOn` runs before the rounds, and
// `afterRounds` after them and their report, followed by one more round and
// its report.
std::string MainScript(const std::string& switchOn, const std::string& afterRounds) {
  return "local profiler = require 'profiler'\n"
         "local pieces = {}\n"
         "for i = 1, 400000 do pieces[i] = tostring(i) end\n"
         "local source = table.concat(pieces) -- 2.3 MB that never repeats itself\n"
         "pieces = nil\n"
         "local bytesInAMegabyte = 1048576\n"
         "function megabyte(at) return #source:sub(at, at + bytesInAMegabyte - 1) end\n"
         "function nothing(x) local s = 0 for i = 1, 1000 do s = s + i * x end return s end\n"
         "function twoMegabytes(at) megabyte(at) megabyte(at + 1) return 0 end\n"
         "function tables1000() for i = 1, 1000 do local t = {} end end\n"
         "function tables2000() for i = 1, 2000 do local t = {} end end\n"
         "function round(n)\n"
         "  megabyte(3 * n)\n"
         "  nothing(n)\n"
         "  twoMegabytes(3 * n + 1)\n"
         "  tables1000()\n"
         "  tables2000()\n"
         "  profiler.update()\n"
         "end\n"
         "function initialize()\n"
         // The string table shrinks by half a collection at a time after the
         // pieces went; settle it first, so that no shrinking lands in a round.
         "  for i = 1, 25 do collectgarbage() end\n" +
         switchOn +
         "\n"
         "  profiler.damping(0)\n"
         "  profiler.start()\n"
         "  for n = 1, 5 do round(n) end\n"
         "  io.write(profiler.memory_tree_string(), '\\n')\n"
         "  io.write('counting: ', tostring(profiler.memory()), '\\n')\n" +
         afterRounds +
         "\n"
         "  round(6)\n"
         "  io.write(profiler.memory_tree_string(), '\\n')\n"
         "  os.exit(0)\n"
         "end\n";
}

// The report name of a script function of the main script: chunk, line, name.
std::string FunctionName(const std::string& script, const std::string& name) {
  const size_t at = script.find("function " + name + "(");
  int line = 1;
  for (size_t i = 0; i < at; ++i) line += script[i] == '\n' ? 1 : 0;
  return "@res/main.lua(" + std::to_string(line) + "):" + name;
}

struct MemoryRun {
  std::string script;
  HostRunResult result;
  std::vector<std::vector<ReportRow>> trees;

  std::string name(const std::string& function) const { return FunctionName(script, function); }
  // The row of `function` below `parent` in the report `tree`.
  const ReportRow& row(size_t tree, const std::string& parent, const std::string& function) const {
    static const ReportRow missing{-1, "", 0};
    const ReportRow* found = FindChild(trees.at(tree), parent, function);
    EXPECT_NE(found, nullptr) << parent << " > " << function << "\n" << Dump(trees.at(tree));
    return found != nullptr ? *found : missing;
  }
};

MemoryRun RunCounting(const std::string& switchOn, const std::string& afterRounds,
              std::vector<std::pair<std::string, std::string>> environment = {}) {
  MemoryRun run;
  run.script = MainScript(switchOn, afterRounds);
  HostRunOptions options;
  options.environment = std::move(environment);
  run.result = RunHost(run.script, options);
  run.trees = ParseTrees(run.result.output);
  return run;
}

void ExpectAbout(double bytes, double expected, const std::string& what) {
  EXPECT_LT(std::fabs(bytes - expected), 0.02 * expected) << what << ": " << bytes << " bytes, not " << expected;
}

// The figures of one round with counting on, in report `tree`.
void ExpectRoundCounted(const MemoryRun& run, size_t tree) {
  const std::string root = run.name("round");
  const ReportRow& megabyte = run.row(tree, root, run.name("megabyte"));
  ExpectAbout(megabyte.totalBytes, kMegabyte, "megabyte with its children");
  EXPECT_LT(megabyte.selfBytes, 1024.0) << "the string is made by string.sub, its child";
  ExpectAbout(run.row(tree, run.name("megabyte"), "C:sub").selfBytes, kMegabyte, "C:sub");

  const ReportRow& two = run.row(tree, root, run.name("twoMegabytes"));
  ExpectAbout(two.totalBytes, 2 * kMegabyte, "twoMegabytes with its children");
  EXPECT_LT(two.selfBytes, 1024.0);
  const ReportRow& inner = run.row(tree, run.name("twoMegabytes"), run.name("megabyte"));
  EXPECT_EQ(inner.calls, 2.0);
  ExpectAbout(inner.totalBytes, 2 * kMegabyte, "two calls of megabyte");

  const ReportRow& nothing = run.row(tree, root, run.name("nothing"));
  EXPECT_EQ(nothing.totalBytes, 0.0);

  // Tables are made by the function itself: self bytes, in proportion.
  const ReportRow& thousand = run.row(tree, root, run.name("tables1000"));
  const ReportRow& twoThousand = run.row(tree, root, run.name("tables2000"));
  EXPECT_GT(thousand.selfBytes, 1000 * 32.0);
  EXPECT_EQ(thousand.selfBytes, thousand.totalBytes);
  ExpectAbout(twoThousand.selfBytes, 2 * thousand.selfBytes, "2000 tables against 1000");
}

void ExpectNothingCounted(const std::vector<ReportRow>& tree) {
  ASSERT_FALSE(tree.empty());
  for (const ReportRow& row : tree) {
    EXPECT_EQ(row.selfBytes, 0.0) << row.name;
    EXPECT_EQ(row.totalBytes, 0.0) << row.name;
  }
}

TEST(MemoryProfiling, EnvironmentVariableCountsFromTheStart) {
  const MemoryRun run = RunCounting("", "", {{"STROBE_PROFILE_MEMORY", "1"}});
  ASSERT_EQ(run.trees.size(), 2u) << run.result.output << run.result.errors;
  EXPECT_NE(run.result.output.find("counting: true"), std::string::npos);
  ExpectRoundCounted(run, 0);
  ExpectRoundCounted(run, 1);
}

TEST(MemoryProfiling, OffByDefaultAndWithTheVariableAtZeroOrEmpty) {
  const std::vector<std::pair<std::string, std::string>> settings[] = {
      {}, {{"STROBE_PROFILE_MEMORY", "0"}}, {{"STROBE_PROFILE_MEMORY", ""}}};
  for (const auto& environment : settings) {
    const MemoryRun run = RunCounting("", "", environment);
    ASSERT_EQ(run.trees.size(), 2u) << run.result.output << run.result.errors;
    EXPECT_NE(run.result.output.find("counting: false"), std::string::npos);
    ExpectNothingCounted(run.trees[0]);
    // The rounds' zones are there, with times, but no bytes.
    EXPECT_NE(FindChild(run.trees[0], run.name("round"), run.name("megabyte")), nullptr);
  }
}

TEST(MemoryProfiling, ModuleSwitchesCountingOnAndOff) {
  const MemoryRun run = RunCounting("  io.write('switched on: ', tostring(profiler.memory(true)), '\\n')",
                            "  io.write('switched off: ', tostring(profiler.memory(false)), '\\n')\n"
                            "  profiler.update()");
  ASSERT_EQ(run.trees.size(), 2u) << run.result.output << run.result.errors;
  EXPECT_NE(run.result.output.find("switched on: true"), std::string::npos);
  EXPECT_NE(run.result.output.find("counting: true"), std::string::npos);
  EXPECT_NE(run.result.output.find("switched off: false"), std::string::npos);
  ExpectRoundCounted(run, 0);
  // The round after the switch (and an update): counted nothing.
  ExpectNothingCounted(run.trees[1]);
}

}  // namespace
