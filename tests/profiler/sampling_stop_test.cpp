// The sampling profiler's start arguments, and what its stop leaves behind,
// through the real host: no timer, SIGPROF's disposition as before, no further
// samples, and a count hook the script set while sampling still counting.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_runner.h"
#include "report_rows.h"

namespace {

// The value printed after `prefix` up to the end of its line.
std::string ValueAfter(const std::string& output, const std::string& prefix) {
  const size_t at = output.find(prefix);
  if (at == std::string::npos) return "<missing " + prefix + ">";
  const size_t start = at + prefix.size();
  return output.substr(start, output.find('\n', start) - start);
}

TEST(Sampling, StartArgumentsAndWhatStopLeaves) {
  HostRunOptions options;
  options.timeoutSeconds = 60;
  const HostRunResult run = RunHost(ReadFile(TEST_FIXTURES "/sampled_stop.lua"), options);
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;

  EXPECT_NE(ValueAfter(run.output, "start bogus: ").find("invalid option 'bogus'"), std::string::npos) << run.output;
  EXPECT_NE(ValueAfter(run.output, "start number: ").find("invalid option '5'"), std::string::npos) << run.output;
  EXPECT_NE(ValueAfter(run.output, "start rate zero: ").find("rate out of range"), std::string::npos) << run.output;
  EXPECT_NE(ValueAfter(run.output, "start rate for exact: ").find("bad argument #2"), std::string::npos)
      << run.output;
  EXPECT_NE(ValueAfter(run.output, "start sample while exact: ").find("exact profiling is running"),
            std::string::npos)
      << run.output;

  // One POSIX timer while sampling, none before and after.
  EXPECT_EQ(ValueAfter(run.output, "timers before "), "0");
  EXPECT_EQ(ValueAfter(run.output, "timers during "), "1");
  EXPECT_EQ(ValueAfter(run.output, "timers after "), "0");
  // SIGPROF (27, bit 26 of the mask) has a handler while sampling only.
  const auto caught = [&](const char* stage) {
    const unsigned long long mask = std::strtoull(ValueAfter(run.output, std::string("SigCgt ") + stage + " ").c_str(),
                                                  nullptr, 16);
    return ((mask >> 26) & 1) != 0;
  };
  EXPECT_FALSE(caught("before"));
  EXPECT_TRUE(caught("during"));
  EXPECT_FALSE(caught("after"));
  const size_t runningTrue = run.output.find("running true\n");
  EXPECT_NE(runningTrue, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("running false\n", runningTrue), std::string::npos) << run.output;

  // busy took samples while sampling, and none after stop.
  const std::vector<ReportRow> during = ParseTree(run.output, run.output.find("tree during"));
  const std::vector<ReportRow> after = ParseTree(run.output, run.output.find("tree after"));
  const ReportRow* busyDuring = FindChild(during, "<unprofiled>", "@res/main.lua(27):busy");
  const ReportRow* busyAfter = FindChild(after, "<unprofiled>", "@res/main.lua(27):busy");
  ASSERT_NE(busyDuring, nullptr) << Dump(during);
  EXPECT_GT(busyDuring->totalSeconds, 0) << Dump(during);
  ASSERT_NE(busyAfter, nullptr) << Dump(after);
  EXPECT_EQ(busyAfter->totalSeconds, 0) << Dump(after);

  // The count hook the script set while sampling counted while sampling and
  // after stop (3 000 000 loop rounds at several instructions each, one count
  // per 1000), and stays the script's.
  int whileSampling = 0, afterStop = 0;
  ASSERT_EQ(std::sscanf(ValueAfter(run.output, "counted while sampling ").c_str(), "%d after stop %d",
                        &whileSampling, &afterStop),
            2)
      << run.output;
  EXPECT_GT(whileSampling, 9000);
  EXPECT_GT(afterStop, 9000);
  EXPECT_EQ(ValueAfter(run.output, "gethook "), "true '' 1000");
}

}  // namespace
