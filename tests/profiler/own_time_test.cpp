// The hook's own time stays out of the zones: a frame of three parts, one of
// them tens of thousands of small calls, is reported in the shares its parts
// take without the profiler. Through the real host, which runs
// fixtures/three_parts.lua: rounds of blocks of frames, each part alone with
// the hook off, then all three profiled, each block one update interval.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host_runner.h"
#include "report_rows.h"

namespace {

const char* const kParts[] = {"A", "B", "C"};

// Percentage points between a part's share profiled and alone. Without the
// hook's own time taken out, B's share is some 35 points too high; what is
// left is the scatter of the runtime's part of each hook call around its
// calibrated figure, a point or two under the load of a parallel test run.
constexpr double kTolerance = 3.0;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The total seconds of the first depth-`depth` row whose name ends with `end`;
// negative when there is none.
double TotalOf(const std::vector<ReportRow>& rows, int depth, const std::string& end) {
  for (const ReportRow& row : rows)
    if (row.depth == depth && EndsWith(row.name, end)) return row.totalSeconds;
  return -1;
}

struct Block {
  std::string kind;
  std::vector<ReportRow> rows;
};

std::vector<Block> Blocks(const std::string& output) {
  std::vector<Block> blocks;
  for (size_t at = output.find("block "); at != std::string::npos; at = output.find("\nblock ", at + 1)) {
    if (output[at] == '\n') ++at;
    blocks.push_back({output.substr(at + 6, 1), ParseTree(output, at)});
  }
  return blocks;
}

TEST(ProfilerOwnTime, SharesOfAFrameAreThoseWithoutTheProfiler) {
  // Two frames per block, the second measured, so that every part is measured
  // alone and profiled within milliseconds of each other, whatever the
  // machine's other load does to its speed meanwhile, and the measured frame
  // does nothing else (the first one prints the report and switches the
  // profiler); B takes 200 us alone, so that every figure stays below 1 ms,
  // where the report gives three digits.
  constexpr int kFramesPerBlock = 2, kRounds = 300, kMicrosecondsOfB = 200;
  HostRunOptions options;
  options.arguments = {std::to_string(kFramesPerBlock), std::to_string(kRounds), std::to_string(kMicrosecondsOfB)};
  options.copies["res/frame_parts.lua"] = TEST_FIXTURES "/frame_parts.lua";
  options.timeoutSeconds = 240;
  const HostRunResult run = RunHost(ReadFile(TEST_FIXTURES "/three_parts.lua"), options);
  ASSERT_EQ(run.exitStatus, 0) << run.output << run.errors;
  const std::vector<Block> blocks = Blocks(run.output);
  ASSERT_EQ(blocks.size(), size_t(kRounds * 5)) << run.output.substr(0, 4000);

  // Per round: each part alone (the block's LuaUpdate time less that of the
  // empty block) and profiled (the part's zone), as shares of the three. A
  // round where another process took the processor for long enough to put a
  // part timed alone into milliseconds, or one whose round reads a part at
  // zero, is left out.
  std::map<std::string, std::vector<double>> aloneShares, profiledShares;
  int disturbed = 0;
  for (int round = 0; round < kRounds; ++round) {
    const Block* block = &blocks[size_t(round) * 5];
    ASSERT_EQ(block[0].kind + block[1].kind + block[2].kind + block[3].kind + block[4].kind, "EABCP");
    const double empty = TotalOf(block[0].rows, 1, "LuaUpdate");
    std::map<std::string, double> alone, profiled;
    double aloneSum = 0, profiledSum = 0;
    bool inMilliseconds = false, unmeasured = false;
    for (int part = 0; part < 3; ++part) {
      const std::string name = kParts[part];
      const double aloneTotal = TotalOf(block[1 + part].rows, 1, "LuaUpdate");
      alone[name] = aloneTotal - empty;
      profiled[name] = TotalOf(block[4].rows, 2, ":part" + name);
      ASSERT_GE(profiled[name], 0) << Dump(block[4].rows);
      // A part that reads no time at all: the round's residual came out far
      // too large (a calibration run the machine interrupted).
      unmeasured = unmeasured || profiled[name] == 0;
      inMilliseconds = inMilliseconds || aloneTotal >= 1e-3;
      aloneSum += alone[name];
      profiledSum += profiled[name];
    }
    if (inMilliseconds || unmeasured) {
      ++disturbed;
      continue;
    }
    for (const char* name : kParts) {
      aloneShares[name].push_back(100 * alone[name] / aloneSum);
      profiledShares[name].push_back(100 * profiled[name] / profiledSum);
    }
  }

  std::printf("%d of %d rounds left out\n", disturbed, kRounds);
  ASSERT_LT(disturbed, kRounds / 4) << "rounds with a part timed alone in milliseconds or profiled at zero";
  for (const char* name : kParts) {
    const double alone = Median(aloneShares[name]), profiled = Median(profiledShares[name]);
    std::printf("part %s: %.1f %% alone, %.1f %% profiled (medians of %d rounds)\n", name, alone, profiled,
                kRounds - disturbed);
    EXPECT_NEAR(profiled, alone, kTolerance) << "part " << name;
  }
}

}  // namespace
