// Folded stacks from a call tree with known times: one line per node with its
// self time, names that cannot break a line, and figures that add up to the
// tree's total.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "profiler/folded_stacks.h"
#include "profiler_fixture.h"

namespace {

using FoldedStacks = ProfilerTest;

TEST_F(FoldedStacks, OneLinePerNodeWithItsSelfTimeInMicroseconds) {
  // Static: the fixture's manager resets the caches of its zones when it goes.
  static ZoneSite odd{"@res/a;b.lua(3):f\nx\r"};
  manager.enterZone(a);  // A: 30 self
  advance(30);
  manager.enterZone(b);  // A;B: 20 self
  advance(12);
  spend(c, 7);           // A;B;C: 7
  advance(8);
  manager.leaveZone();
  manager.leaveZone();
  advance(4);            // outside every zone
  spend(odd, 2500);
  spend(b, 1);           // B at the top: its own node
  manager.update();

  // One tick is one microsecond; the root's self time is what no zone took.
  const std::string expected =
      "<unprofiled> 4\n"
      "A 30\n"
      "A;B 20\n"
      "A;B;C 7\n"
      "@res/a,b.lua(3):f x  2500\n"
      "B 1\n";
  EXPECT_EQ(foldedStacksText(manager, FakeClock::rate), expected);
}

TEST_F(FoldedStacks, FiguresAddUpToTheTreesTotalWithinRounding) {
  FakeClock::rate = 3000000;  // a third of a microsecond per tick: figures round
  for (int frame = 0; frame < 5; ++frame) {
    manager.enterZone(a);
    advance(1000 + 7 * frame);
    spend(b, 301);
    spend(c, 1);  // under half a microsecond: no line
    manager.enterZone(d);
    spend(b, 1999);
    manager.leaveZone();
    manager.leaveZone();
    advance(50);
    manager.update();
  }
  const std::string text = foldedStacksText(manager, FakeClock::rate);
  std::istringstream lines(text);
  std::string line;
  double sum = 0;
  int count = 0;
  while (std::getline(lines, line)) {
    const size_t blank = line.rfind(' ');
    ASSERT_NE(blank, std::string::npos) << line;
    sum += std::stod(line.substr(blank + 1));
    ++count;
  }
  EXPECT_EQ(text.find("C "), std::string::npos) << text;
  const double total = double(totalTime(manager.rootNode.data)) / 3.0;  // microseconds
  EXPECT_NEAR(sum, total, 0.5 * (manager.nodeCount)) << text;
  EXPECT_EQ(count, 4) << text;  // root, A, A;B, A;D;B (A;D spends nothing itself)
}

}  // namespace
