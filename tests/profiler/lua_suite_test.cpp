// Lua 5.1's own test files that pass under the plain interpreter pass inside
// the host with the profiler running, and the profile stays a true call tree:
// the debug library's hook tests (db.lua) no longer switch the profiler off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host_runner.h"
#include "lua_suite.h"
#include "report_rows.h"

namespace {

// Left out: constructs.lua (over ten seconds on its own), attrib.lua (needs
// C libraries that are not there), api.lua and checktable.lua (without the C
// test library they run nothing), big.lua, calls.lua, main.lua and all.lua
// (see the suite's README).
const char* const kFiles[] = {"closure.lua", "code.lua",   "db.lua", "errors.lua",  "events.lua",
                              "files.lua",   "gc.lua",     "literals.lua", "locals.lua", "math.lua",
                              "nextvar.lua", "pm.lua",     "sort.lua", "strings.lua", "vararg.lua"};

// The share of the profiled time in each row's total time, by row.
std::vector<double> TotalShares(const std::string& output) {
  std::vector<double> shares;
  std::istringstream lines(output.substr(output.find('\n', output.find("call tree ")) + 1));
  for (std::string line; std::getline(lines, line) && line.size() == 79;) {
    const size_t percent = line.rfind('%');
    const size_t start = line.find_last_of(' ', percent);
    shares.push_back(std::strtod(line.substr(start + 1, percent - start - 1).c_str(), nullptr));
  }
  return shares;
}

class LuaSuite : public ::testing::TestWithParam<const char*> {};

TEST_P(LuaSuite, PassesWithTheProfilerOnAndFillsTheTree) {
  const std::string file = GetParam();
  const HostRunResult run = RunLuaSuiteFile(file);
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  ASSERT_NE(run.output.find("suite run 1 passed"), std::string::npos) << run.output.substr(0, 4000);
  const std::vector<ReportRow> tree = ParseTree(run.output);
  ASSERT_FALSE(tree.empty()) << run.output.substr(0, 4000);

  // What the file called is recorded below the function that ran it, besides
  // the loading.
  int fileRows = 0;
  for (const ReportRow& row : tree)
    fileRows += row.depth >= 2 && row.name != "C:loadfile" && row.name != "C:assert" ? 1 : 0;
  EXPECT_GT(fileRows, 0) << Dump(tree, 80);
  // The hook functions call nothing: their zones are leaves.
  for (size_t i = 0; i + 1 < tree.size(); ++i) {
    if (tree[i].name == "C:sethook" || tree[i].name == "C:gethook") {
      EXPECT_LE(tree[i + 1].depth, tree[i].depth) << tree[i].name << " has children\n" << Dump(tree, 120);
    }
  }
}

TEST(LuaSuiteDebugLibrary, NoZoneBelowTheFileTakesAlmostAllTheTime) {
  const HostRunResult run = RunLuaSuiteFile("db.lua");
  ASSERT_NE(run.output.find("suite run 1 passed"), std::string::npos) << run.output.substr(0, 4000);
  const std::vector<ReportRow> tree = ParseTree(run.output);
  const std::vector<double> shares = TotalShares(run.output);
  ASSERT_EQ(shares.size(), tree.size());
  int ownRows = 0;
  int recursionDepth = -1;
  for (size_t i = 0; i < tree.size(); ++i) {
    ownRows += tree[i].name.rfind("@suite/db.lua(", 0) == 0 ? 1 : 0;
    // Depth 1 is runSuiteFile, which holds the whole file. foo at line 370
    // is a 30 000-deep tail recursion whose last call asks debug.getinfo for
    // every level: quadratic work that takes some 90% of the file on its own.
    // Its rows, one below the other (their names cut by the indentation), are
    // passed over.
    if (recursionDepth >= 0 && tree[i].depth <= recursionDepth) recursionDepth = -1;
    if (recursionDepth < 0 && tree[i].name == "@suite/db.lua(370):foo") recursionDepth = tree[i].depth;
    if (tree[i].depth >= 2 && recursionDepth < 0) {
      EXPECT_LT(shares[i], 95.0) << tree[i].name << "\n" << Dump(tree, 120);
    }
    // A sethook whose zone is never left takes the rest of the run.
    if (tree[i].name == "C:sethook" || tree[i].name == "C:gethook") {
      EXPECT_LT(shares[i], 5.0) << tree[i].name << "\n" << Dump(tree, 120);
    }
  }
  EXPECT_GE(ownRows, 10) << Dump(tree, 120);
}

std::string TestName(const ::testing::TestParamInfo<const char*>& info) {
  const std::string name = info.param;
  return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Files, LuaSuite, ::testing::ValuesIn(kFiles), TestName);

// The same files with every allocation counted (gc.lua's collector checks
// among them).
class LuaSuiteCountingMemory : public ::testing::TestWithParam<const char*> {};

TEST_P(LuaSuiteCountingMemory, PassesAndChargesTheFileWithItsAllocations) {
  const HostRunResult run = RunLuaSuiteFile(GetParam(), 1, true);
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  ASSERT_NE(run.output.find("suite run 1 passed"), std::string::npos) << run.output.substr(0, 4000);
  const std::vector<ReportRow> tree = ParseTree(run.output);
  const ReportRow* file = FindChild(tree, "<unprofiled>", "@res/main.lua(2):runSuiteFile");
  ASSERT_NE(file, nullptr) << Dump(tree, 40);
  EXPECT_GT(file->totalBytes, 10000.0) << Dump(tree, 40);
  EXPECT_GE(file->totalBytes, file->selfBytes);
}

INSTANTIATE_TEST_SUITE_P(Files, LuaSuiteCountingMemory, ::testing::ValuesIn(kFiles), TestName);

}  // namespace
