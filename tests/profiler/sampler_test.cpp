// The sampler's Lua-free core on a private profiler with a fake clock:
// charging a sample's path below a fixed zone, and handing notes from the
// signal side to the hook side.
#include "profiler/sampler.h"

#include <gtest/gtest.h>

#include <string>

#include "profiler_fixture.h"
#include "report_rows.h"

namespace {

class SamplerTest : public ProfilerTest {
 protected:
  void SetUp() override {
    ProfilerTest::SetUp();
    manager.damping = 0;  // each update shows its interval alone
  }
};

// The row of `name` at `depth` followed by the calls field, as the report
// writes it.
std::string RowStart(int depth, const std::string& name, const std::string& calls) {
  std::string field = std::string(2 * size_t(depth), ' ') + name;
  field.resize(40, ' ');
  return "\n" + field + " " + std::string(6 - calls.size(), ' ') + calls;
}

TEST_F(SamplerTest, ASampleGoesToItsPathAndOutOfTheAnchorsSelfTime) {
  manager.update();
  manager.enterZone(a);  // the fixed zone the script runs under
  ZoneSite* const path[] = {&b, &c};
  chargeSample(manager, manager.currentNode, path, 2, 300);
  ZoneSite* const shorter[] = {&b};
  chargeSample(manager, manager.currentNode, shorter, 1, 100);
  advance(1000);
  manager.leaveZone();
  manager.update();

  const std::vector<ReportRow> rows = ParseTree(treeReportText(manager));
  const ReportRow* zoneA = FindChild(rows, "<unprofiled>", "A");
  const ReportRow* zoneB = FindChild(rows, "A", "B");
  const ReportRow* zoneC = FindChild(rows, "B", "C");
  ASSERT_TRUE(zoneA && zoneB && zoneC) << Dump(rows);
  // A keeps its measured total; its self time is what the samples left.
  EXPECT_NEAR(zoneA->totalSeconds, 1000e-6, 1e-9);
  EXPECT_NEAR(zoneA->selfSeconds, 600e-6, 1e-9);
  EXPECT_NEAR(zoneB->selfSeconds, 100e-6, 1e-9);
  EXPECT_NEAR(zoneB->totalSeconds, 400e-6, 1e-9);
  EXPECT_NEAR(zoneC->totalSeconds, 300e-6, 1e-9);
  // Estimated rows count no calls and show a dash; the fixed zone counts.
  const std::string report = treeReportText(manager);
  EXPECT_NE(report.find(RowStart(3, "C", "-")), std::string::npos) << report;
  EXPECT_NE(report.find(RowStart(2, "B", "-")), std::string::npos) << report;
  EXPECT_NE(report.find(RowStart(1, "A", "1.0")), std::string::npos) << report;
  const std::string list = flatReportText(manager);
  EXPECT_NE(list.find(RowStart(0, "C", "-")), std::string::npos) << list;
  EXPECT_NE(list.find(RowStart(0, "A", "1.0")), std::string::npos) << list;
  EXPECT_TRUE(b.zone.estimated);
  EXPECT_FALSE(a.zone.estimated);
  manager.clear();
  EXPECT_FALSE(b.zone.estimated);
}

TEST_F(SamplerTest, SamplesBeyondTheMeasuredTimeLeaveTheAnchorNoSelfTime) {
  manager.update();
  manager.enterZone(a);
  ZoneSite* const path[] = {&b};
  chargeSample(manager, manager.currentNode, path, 1, 500);
  advance(200);
  manager.leaveZone();
  manager.update();
  const std::vector<ReportRow> rows = ParseTree(treeReportText(manager));
  const ReportRow* zoneA = FindChild(rows, "<unprofiled>", "A");
  ASSERT_NE(zoneA, nullptr) << Dump(rows);
  EXPECT_EQ(zoneA->selfSeconds, 0);
  EXPECT_NEAR(zoneA->totalSeconds, 500e-6, 1e-9);
}

TEST_F(SamplerTest, AnEmptyPathChargesNothing) {
  manager.update();
  manager.enterZone(a);
  ProfileNode* anchor = manager.currentNode;
  const uint32_t nodes = manager.nodeCount;
  chargeSample(manager, anchor, nullptr, 0, 500);
  EXPECT_EQ(anchor->pendingTicks, 0u);
  EXPECT_EQ(manager.nodeCount, nodes);
  manager.leaveZone();
}

SampleNote Note(int depth, uint32_t ticks = 1) { return {nullptr, nullptr, depth, nullptr, ticks}; }

TEST(SampleSlot, HandsOverNotesAndAddsTicksOfTheSamePlace) {
  SampleSlot slot;
  SampleNote taken{};
  EXPECT_FALSE(slot.take(taken));

  struct Case {
    const char* what;
    int firstDepth, secondDepth;
    uint32_t expectedTicks;
  };
  const Case cases[] = {
      {"same place: ticks add up", 3, 3, 2},
      {"another place: the newer note replaces the older", 3, 4, 1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(slot.offer(Note(c.firstDepth))) << c.what;
    ASSERT_TRUE(slot.offer(Note(c.secondDepth))) << c.what;
    ASSERT_TRUE(slot.take(taken)) << c.what;
    EXPECT_EQ(taken.depth, c.secondDepth) << c.what;
    EXPECT_EQ(taken.ticks, c.expectedTicks) << c.what;
    EXPECT_FALSE(slot.take(taken)) << c.what << ": a note is taken once";
  }
  ASSERT_TRUE(slot.offer(Note(1)));
  slot.discard();
  EXPECT_FALSE(slot.pending());
  EXPECT_FALSE(slot.take(taken));
}

}  // namespace
