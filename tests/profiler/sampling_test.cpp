// The sampling mode of the script profiler, through the real host: shares of a
// frame against the parts timed alone, functions in coroutines and under
// pcall, ticks in a host function and in the buffer swap, and the rows
// against the exact mode's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host_runner.h"
#include "report_rows.h"

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The call trees printed after each "block" line.
std::vector<std::vector<ReportRow>> BlockTrees(const std::string& output) {
  std::vector<std::vector<ReportRow>> trees;
  for (size_t at = output.find("block\n"); at != std::string::npos; at = output.find("\nblock\n", at + 1))
    trees.push_back(ParseTree(output, at));
  return trees;
}

// The summed total seconds, over the trees, of the rows whose name ends with
// `end` and whose parent's name ends with `parentEnd`.
double SummedTotal(const std::vector<std::vector<ReportRow>>& trees, const std::string& parentEnd,
                   const std::string& end) {
  double sum = 0;
  for (const std::vector<ReportRow>& rows : trees) {
    std::vector<const ReportRow*> path;
    for (const ReportRow& row : rows) {
      path.resize(static_cast<size_t>(row.depth));
      const std::string parent = path.empty() || path.back() == nullptr ? "" : path.back()->name;
      if (EndsWith(row.name, end) && EndsWith(parent, parentEnd)) sum += row.totalSeconds;
      path.push_back(&row);
    }
  }
  return sum;
}

// The report line of the first row named `name` in the output.
std::string RowLine(const std::string& output, const std::string& name) {
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() != 79) continue;
    const std::string field = line.substr(0, 40);
    const size_t first = field.find_first_not_of(' ');
    if (first != std::string::npos && field.compare(first, name.size(), name) == 0 &&
        field.find_first_not_of(' ', first + name.size()) == std::string::npos)
      return line;
  }
  return {};
}

TEST(Sampling, SharesOfAFrameAreThoseOfItsPartsTimedAlone) {
  HostRunOptions options;
  options.arguments = {"10", "50", "1000"};
  options.copies["res/frame_parts.lua"] = TEST_FIXTURES "/frame_parts.lua";
  options.timeoutSeconds = 120;
  const HostRunResult run = RunHost(ReadFile(TEST_FIXTURES "/sampled_parts.lua"), options);
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  double alone[3] = {0, 0, 0};
  const size_t at = run.output.find("alone ");
  ASSERT_NE(at, std::string::npos) << run.output.substr(0, 2000);
  ASSERT_EQ(std::sscanf(run.output.c_str() + at, "alone %lf %lf %lf", &alone[0], &alone[1], &alone[2]), 3);
  const std::vector<std::vector<ReportRow>> trees = BlockTrees(run.output);
  ASSERT_EQ(trees.size(), 10u) << run.output.substr(0, 4000);

  const char* const kParts[] = {":partA", ":partB", ":partC"};
  double sampled[3], aloneSum = 0, sampledSum = 0;
  for (int part = 0; part < 3; ++part) {
    sampled[part] = SummedTotal(trees, "LuaUpdate", kParts[part]);
    aloneSum += alone[part];
    sampledSum += sampled[part];
  }
  ASSERT_GT(sampledSum, 0) << Dump(trees[0]);
  for (int part = 0; part < 3; ++part) {
    const double aloneShare = 100 * alone[part] / aloneSum, sampledShare = 100 * sampled[part] / sampledSum;
    std::printf("part %s: %.1f %% alone, %.1f %% sampled\n", kParts[part] + 5, aloneShare, sampledShare);
    EXPECT_NEAR(sampledShare, aloneShare, 3.0) << kParts[part] << "\n" << Dump(trees[0]);
  }
  // The parts are estimates: their calls are not counted.
  const std::string partRow = RowLine(run.output, "@./res/frame_parts.lua(12):partA");
  ASSERT_FALSE(partRow.empty()) << Dump(trees[0]);
  EXPECT_EQ(partRow.substr(40, 7), "      -") << partRow;
  EXPECT_NE(RowLine(run.output, "LuaUpdate").substr(40, 7), "      -");
}

class SampledPaths : public ::testing::Test {
 protected:
  static HostRunResult Run(const char* mode) {
    HostRunOptions options;
    options.arguments = {mode, "4", "25"};
    options.timeoutSeconds = 120;
    return RunHost(ReadFile(TEST_FIXTURES "/sampled_paths.lua"), options);
  }
  static void SetUpTestSuite() {
    sampled_ = new HostRunResult(Run("sample"));
    exact_ = new HostRunResult(Run("exact"));
  }
  static void TearDownTestSuite() {
    delete sampled_;
    delete exact_;
  }
  static inline HostRunResult* sampled_ = nullptr;
  static inline HostRunResult* exact_ = nullptr;
};

TEST_F(SampledPaths, WorkInACoroutineAndUnderPcallHasItsShare) {
  ASSERT_EQ(sampled_->exitStatus, 0) << sampled_->output << sampled_->errors;
  const std::vector<std::vector<ReportRow>> trees = BlockTrees(sampled_->output);
  ASSERT_EQ(trees.size(), 4u) << sampled_->output.substr(0, 4000);
  // The same work three ways: called directly, from a closure that pcall
  // runs, and from a coroutine's body through coroutine.wrap's function.
  const double direct = SummedTotal(trees, "LuaUpdate", ":directWork");
  const double underPcall = SummedTotal(trees, "C:pcall", ":pcallWork");
  const double inCoroutine = SummedTotal(trees, "C:steps", ":coroutineWork");
  const double sum = direct + underPcall + inCoroutine;
  ASSERT_GT(sum, 0) << Dump(trees[0]);
  for (double part : {direct, underPcall, inCoroutine})
    EXPECT_NEAR(100 * part / sum, 100.0 / 3, 8.0) << Dump(trees[0]);
}

TEST_F(SampledPaths, TicksInAHostFunctionAndTheSwapAreTheirs) {
  ASSERT_EQ(sampled_->exitStatus, 0) << sampled_->output << sampled_->errors;
  const std::vector<std::vector<ReportRow>> trees = BlockTrees(sampled_->output);
  ASSERT_EQ(trees.size(), 4u) << sampled_->output.substr(0, 4000);
  // Decoding and uploading the image happen inside LoadImage: its zone under
  // its caller takes nearly all of the caller's time, and the caller's own
  // line after the call gets none of it.
  const double caller = SummedTotal(trees, "LuaUpdate", ":slowHostCall");
  const double host = SummedTotal(trees, ":slowHostCall", "C:LoadImage");
  ASSERT_GT(caller, 0) << Dump(trees[0]);
  EXPECT_GT(host, 0.9 * caller) << Dump(trees[0]);
  // The swap is measured exactly; its ticks do not go to the first function
  // of the next frame, which takes a few microseconds (a tick or two may, the
  // ones that land in it).
  const double swap = SummedTotal(trees, "", "SwapBuffers");
  const double first = SummedTotal(trees, "LuaUpdate", ":firstInFrame");
  EXPECT_GT(swap, 0) << Dump(trees[0]);
  EXPECT_LT(first, 0.25 * swap) << Dump(trees[0]);
}

TEST_F(SampledPaths, RowsAreThoseOfTheExactMode) {
  ASSERT_EQ(sampled_->exitStatus, 0) << sampled_->output << sampled_->errors;
  ASSERT_EQ(exact_->exitStatus, 0) << exact_->output << exact_->errors;
  // Every sampled row (name and parent's name) is a row of the exact tree.
  std::set<std::pair<std::string, std::string>> exactRows;
  for (const std::vector<ReportRow>& rows : BlockTrees(exact_->output)) {
    std::vector<const ReportRow*> path;
    for (const ReportRow& row : rows) {
      path.resize(static_cast<size_t>(row.depth));
      exactRows.insert({path.empty() || path.back() == nullptr ? "" : path.back()->name, row.name});
      path.push_back(&row);
    }
  }
  int sampledScriptRows = 0;
  for (const std::vector<ReportRow>& rows : BlockTrees(sampled_->output)) {
    std::vector<const ReportRow*> path;
    for (const ReportRow& row : rows) {
      path.resize(static_cast<size_t>(row.depth));
      const std::string parent = path.empty() || path.back() == nullptr ? "" : path.back()->name;
      EXPECT_TRUE(exactRows.count({parent, row.name})) << parent << " > " << row.name;
      sampledScriptRows += row.name.rfind("@res/main.lua(", 0) == 0 ? 1 : 0;
      path.push_back(&row);
    }
  }
  EXPECT_GT(sampledScriptRows, 0);
}

}  // namespace
