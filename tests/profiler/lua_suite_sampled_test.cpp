// Files of Lua 5.1's own test suite that exercise what a sampling tick can
// disturb pass inside the host while the sampling profiler ticks at 5 kHz:
// file operations that a signal interrupts (files.lua), coroutines and
// closures (closure.lua), the debug library's hooks, which share the runtime's
// one hook with the sampler's count events (db.lua), and the collector
// (gc.lua).
#include <gtest/gtest.h>

#include <string>

#include "host_runner.h"
#include "lua_suite.h"
#include "report_rows.h"

namespace {

class SampledLuaSuite : public ::testing::TestWithParam<const char*> {};

TEST_P(SampledLuaSuite, PassesWhileSampling) {
  const HostRunResult run = RunLuaSuiteFile(GetParam(), 1, false, "'sample', 5000");
  ASSERT_EQ(run.exitStatus, 0) << run.errors << run.output.substr(0, 4000);
  ASSERT_NE(run.output.find("suite run 1 passed"), std::string::npos) << run.output.substr(0, 4000);
  // Samples were taken: the function that ran the file has a row, with a dash
  // for its calls.
  const std::vector<ReportRow> tree = ParseTree(run.output);
  const ReportRow* runner = FindChild(tree, "<unprofiled>", "@res/main.lua(2):runSuiteFile");
  ASSERT_NE(runner, nullptr) << Dump(tree, 60);
  EXPECT_GT(runner->totalSeconds, 0) << Dump(tree, 60);
}

INSTANTIATE_TEST_SUITE_P(Files, SampledLuaSuite, ::testing::Values("files.lua", "closure.lua", "db.lua", "gc.lua"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
