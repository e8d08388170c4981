// Running the same test file of Lua's suite twice in one profiled state gives
// the same call tree: the second run's closures are new function values, but
// the same functions, and must not add rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua_suite.h"
#include "report_rows.h"

namespace {

TEST(LuaSuiteRerun, SecondRunOfAFileAddsNoRows) {
  const HostRunResult run = RunLuaSuiteFile("db.lua", 2);
  ASSERT_NE(run.output.find("suite run 2 passed"), std::string::npos) << run.output.substr(0, 4000);
  const std::vector<std::vector<ReportRow>> trees = ParseTrees(run.output);
  ASSERT_EQ(trees.size(), 2u);
  EXPECT_EQ(trees[1].size(), trees[0].size()) << "first run:\n" << Dump(trees[0], 60) << "second run:\n"
                                              << Dump(trees[1], 60);
}

}  // namespace
